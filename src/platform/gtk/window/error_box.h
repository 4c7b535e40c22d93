// The program's own box for a fault that does not stop it (a sound that cannot play): titled
// "Minute Alarm", non-modal, answered with OK, Enter, Space or Escape.
#pragma once

#include <string>

namespace minute_alarm::gtk {

// Shows the box, unless one is still open: faults meanwhile never pile up boxes. The GTK main
// thread only.
void ShowErrorBox(const std::string& message);

// Why the program cannot run here, before it has a window: modal, returning once answered.
void ShowStartUpRefusal(const char* why);

}  // namespace minute_alarm::gtk
