// The multimedia command interface as the program uses it: command strings in UTF-16, and
// its faults in the program's own box.
#pragma once

#include <windows.h>

#include <string_view>

namespace minute_alarm::win32 {

// Carries out one command string. A failure is shown, in the words of the MCI's own
// message, in a box titled with the program's name on a thread of its own, so the count
// goes on; while that box is open, further failures show nothing.
bool ExecuteMci(std::u16string_view command);

// Closes every device the program opened, as a device left open at exit takes its player
// down with the process (Wine's ends in a crash). A player left stuck by a sound server
// that went away may never answer (seen under Wine 10): after 2 s the process ends with
// `exitCode` instead.
void CloseAllDevices(UINT exitCode);

}  // namespace minute_alarm::win32
