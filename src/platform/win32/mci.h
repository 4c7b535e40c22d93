// The multimedia command interface as the program uses it: command strings in UTF-16, and
// its faults in the program's own words.
#pragma once

#include <windows.h>

#include <string_view>

namespace minute_alarm::win32 {

// The exit code of a program whose sound devices would not close.
inline constexpr UINT kStuckExitCode = 3;

// Carries out one command string. A failure is told in words that name the file and say what
// to do, in a box on a thread of its own (the count goes on), as FaultNotices let it. `file` is
// the sound the command was made for; `fileError` why it has no short form, or 0.
bool ExecuteMci(std::u16string_view command, std::u16string_view file, DWORD fileError);

// Closes every device the program opened, as a device left open at exit takes its player
// down with the process (Wine's ends in a crash). A player left stuck by a sound server
// that went away may never answer (seen under Wine 10): after 2 s the process ends with
// kStuckExitCode instead.
void CloseAllDevices();

}  // namespace minute_alarm::win32
