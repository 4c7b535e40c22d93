/*
 * Runs the program's timers on SetTimer, with TimerTrampoline as the callback. Each timer's
 * procedure, start count, period and delivered ticks are kept in programTimers under the id that
 * SetTimer returned. On each tick the trampoline asks NextTickStep, from the microseconds elapsed
 * since the start, how long to wait and whether this tick is delivered. It re-arms the same id
 * with that wait, then calls the procedure. Killing a timer removes its entry, so a tick already
 * queued finds nothing and returns.
 */
#include "platform/win32/tick_timers.h"

#include <windows.h>

#include <algorithm>
#include <map>

#include "platform/tick_schedule.h"

namespace minute_alarm::win32 {

namespace {

struct ProgramTimer {
  TimerProcedure procedure;
  std::int64_t startCount;
  std::int64_t periodMicroseconds;
  std::int64_t ticksDelivered;
};

// Keyed by the id SetTimer returned, which for a null window is one the system chose rather than
// the id asked for.
std::map<UINT_PTR, ProgramTimer> programTimers;

std::int64_t PerformanceCount() {
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  return count.QuadPart;
}

std::int64_t MicrosecondsSince(std::int64_t startCount) {
  static const std::int64_t frequency = [] {
    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    return value.QuadPart;
  }();
  return MicrosecondsFromCounts(PerformanceCount() - startCount, frequency);
}

void CALLBACK TimerTrampoline(HWND window, UINT message, UINT_PTR id, DWORD systemTime) {
  const auto found = programTimers.find(id);
  if (found == programTimers.end()) {
    return;  // killed while this tick was queued
  }
  ProgramTimer& timer = found->second;
  const TickStep step = NextTickStep(MicrosecondsSince(timer.startCount), timer.periodMicroseconds,
                                     timer.ticksDelivered);
  timer.ticksDelivered = step.ticksDelivered;
  // Re-armed before the call, so a KillTimer inside the procedure has the last word.
  if (SetTimer(window, id, step.waitMilliseconds, TimerTrampoline) == 0) {
    // When re-arming fails, the timer is killed and forgotten and TimerStopped is called, so no
    // further tick is expected for this id.
    KillTimer(window, id);
    programTimers.erase(found);
    TimerStopped();
    return;
  }
  if (step.deliver) {
    timer.procedure(reinterpret_cast<WindowHandle>(window), message, id, systemTime);
  }
}

}  // namespace

std::uintptr_t BridgeSetTimer(WindowHandle window, std::uintptr_t id, std::uint32_t milliseconds,
                              TimerProcedure procedure) {
  const std::int64_t start = PerformanceCount();
  const UINT_PTR timerId =
      SetTimer(reinterpret_cast<HWND>(window), id, milliseconds, TimerTrampoline);
  if (timerId != 0) {
    // The period is at least USER_TIMER_MINIMUM ms, so 1000 ms gives 1,000,000 µs. An id already
    // mapped is overwritten, which restarts its count at 0.
    programTimers[timerId] = ProgramTimer{
        procedure, start, std::int64_t{std::max<UINT>(milliseconds, USER_TIMER_MINIMUM)} * 1000, 0};
  }
  return timerId;
}

int BridgeKillTimer(WindowHandle window, std::uintptr_t id) {
  const BOOL killed = KillTimer(reinterpret_cast<HWND>(window), id);
  // Erased even when KillTimer fails, so the trampoline ignores any tick still queued for the id.
  programTimers.erase(id);
  return killed;
}

void KillAllTimers() {
  for (const auto& [id, timer] : programTimers) {
    KillTimer(nullptr, id);
  }
  programTimers.clear();
}

}  // namespace minute_alarm::win32
