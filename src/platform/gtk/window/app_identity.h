// How the desktop tells the program's windows, boxes included, from others: the icon, the
// X11 class, and on Wayland the application ID, which the desktop file is named for.
#pragma once

namespace minute_alarm::gtk {

// Once GTK has opened its display, before any window maps.
void IdentifyWindows();

}  // namespace minute_alarm::gtk
