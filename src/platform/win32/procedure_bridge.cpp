/*
 * Lets Windows call the program's plain-convention window procedures through one CALLBACK
 * trampoline. A single slot, programWindowProcedure, holds the last program procedure given to
 * BridgeSetWindowLong, and every window whose GWLP_WNDPROC is the trampoline reaches that
 * procedure. realProcedures records each value handed out through BridgeGetWindowLong, which is
 * how the set and call paths tell Windows' procedures from the program's. Reading back the
 * trampoline yields the program procedure, so a program can save, restore and chain without ever
 * seeing the trampoline.
 */
#include "platform/win32/procedure_bridge.h"

#include <windows.h>

#include <set>

namespace minute_alarm::win32 {

namespace {

// Null until a program procedure is first installed; until then the trampoline passes every
// message to DefWindowProcA.
WindowProcedure programWindowProcedure = nullptr;
std::set<std::intptr_t> realProcedures;  // handed out by GetWindowLongA

LRESULT CALLBACK WindowTrampoline(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (programWindowProcedure == nullptr) {
    return DefWindowProcA(window, message, wParam, lParam);
  }
  return programWindowProcedure(reinterpret_cast<WindowHandle>(window), message, wParam, lParam);
}

std::intptr_t TrampolineAddress() { return reinterpret_cast<std::intptr_t>(&WindowTrampoline); }

// What the program sees of a procedure that Windows holds.
std::intptr_t HandOut(std::intptr_t real) {
  if (real == TrampolineAddress()) {
    return reinterpret_cast<std::intptr_t>(programWindowProcedure);
  }
  realProcedures.insert(real);
  return real;
}

}  // namespace

std::intptr_t BridgeGetWindowLong(WindowHandle window, int index) {
  const std::intptr_t value = GetWindowLongPtrA(reinterpret_cast<HWND>(window), index);
  return index == GWLP_WNDPROC ? HandOut(value) : value;
}

std::intptr_t BridgeSetWindowLong(WindowHandle window, int index, std::intptr_t value) {
  auto* const handle = reinterpret_cast<HWND>(window);
  if (index != GWLP_WNDPROC) {
    return SetWindowLongPtrA(handle, index, value);
  }
  // Saved before the slot is overwritten, so swapping one program procedure for another returns
  // the old one rather than the new.
  const WindowProcedure previousProgramProcedure = programWindowProcedure;
  std::intptr_t installed = value;
  // Zero and any handed-out real value go in unchanged, so restoring a saved Windows procedure
  // leaves programWindowProcedure as it was.
  if (value != 0 && !realProcedures.contains(value)) {
    programWindowProcedure = reinterpret_cast<WindowProcedure>(value);
    installed = TrampolineAddress();
  }
  const std::intptr_t previous = SetWindowLongPtrA(handle, index, installed);
  if (previous == TrampolineAddress()) {
    return reinterpret_cast<std::intptr_t>(previousProgramProcedure);
  }
  return HandOut(previous);
}

std::intptr_t BridgeCallWindowProc(std::intptr_t procedure, WindowHandle window,
                                   std::uint32_t message, std::uintptr_t wParam,
                                   std::intptr_t lParam) {
  // A value never handed out is taken as a program function and called directly, since
  // CallWindowProcA would call it with the CALLBACK convention.
  if (procedure != 0 && !realProcedures.contains(procedure)) {
    return reinterpret_cast<WindowProcedure>(procedure)(window, message, wParam, lParam);
  }
  return CallWindowProcA(reinterpret_cast<WNDPROC>(procedure), reinterpret_cast<HWND>(window),
                         message, wParam, lParam);
}

}  // namespace minute_alarm::win32
