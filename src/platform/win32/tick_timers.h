// The program's timers on SetTimer. Windows calls a TIMERPROC with the CALLBACK
// convention (__stdcall on 32-bit x86), so it calls a trampoline; the timer id maps to the
// program's procedure and the tick schedule. Each tick re-arms the same id for the time
// left to start + n * period, so the ticks keep in step with the performance counter
// rather than drifting by SetTimer's rounding.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace minute_alarm::win32 {

std::uintptr_t BridgeSetTimer(WindowHandle window, std::uintptr_t id, std::uint32_t milliseconds,
                              TimerProcedure procedure);
int BridgeKillTimer(WindowHandle window, std::uintptr_t id);
// With the window gone, a tick would have nothing to show.
void KillAllTimers();

}  // namespace minute_alarm::win32
