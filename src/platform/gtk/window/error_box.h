// The program's own box for a fault that does not stop it (a sound that cannot play): titled
// "Minute Alarm", non-modal, answered with OK, Enter, Space or Escape; it does not take the
// focus from the program in front (a game, say) as it comes.
#pragma once

#include <functional>
#include <string>

namespace minute_alarm::gtk {

// Shows the box; `answered` runs once it is closed. The GTK main thread only.
void ShowErrorBox(const std::string& message, std::function<void()> answered);

// Why the program cannot run here, before it has a window: modal, returning once answered.
void ShowStartUpRefusal(const char* why);

}  // namespace minute_alarm::gtk
