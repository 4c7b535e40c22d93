// The seam served by the real Win32 calls.
#pragma once

#include <string>

#include "platform/platform.h"

namespace minute_alarm::win32 {

// Holds no window handles of its own, since windows come from TheMainWindow; its only state is the
// sound path last given to GetShortPathNameW and that call's outcome.
class Win32Platform final : public Platform {
 public:
  WindowHandle MainWindowHandle() override;
  bool IsWindow(WindowHandle window) override;
  bool SetTitle(std::u16string_view text) override;
  bool SetLabel1Caption(std::u16string_view text) override;
  bool GetPlayTimeText(std::u16string& text) override;
  bool SetPlayTimeText(std::u16string_view text) override;
  void ShowMessageBox(std::u16string_view text, std::u16string_view title) override;
  void CloseMainWindow() override;
  // Ends the process with ExitProcess and never returns.
  [[noreturn]] void ExitProgram(int code) override;

  std::intptr_t GetWindowLongA(WindowHandle window, int index) override;
  std::intptr_t SetWindowLongA(WindowHandle window, int index, std::intptr_t value) override;
  std::intptr_t CallWindowProcA(std::intptr_t procedure, WindowHandle window, std::uint32_t message,
                                std::uintptr_t wParam, std::intptr_t lParam) override;

  int RegisterHotKey(WindowHandle window, int id, std::uint32_t modifiers,
                     std::uint32_t keyCode) override;
  int UnregisterHotKey(WindowHandle window, int id) override;

  std::uintptr_t SetTimer(WindowHandle window, std::uintptr_t id, std::uint32_t milliseconds,
                          TimerProcedure procedure) override;
  int KillTimer(WindowHandle window, std::uintptr_t id) override;

  std::u16string ProgramDirectory() override;
  char16_t PathSeparator() override;
  // Besides making the system call, records the path and its outcome for the next mciExecute.
  std::uint32_t GetShortPathNameW(std::u16string_view longPath, char16_t* buffer,
                                  std::uint32_t length) override;

  // The fault text names the file recorded by the most recent GetShortPathNameW.
  bool mciExecute(std::u16string_view command) override;
  // The MCI opens its device at the play itself.
  void ExpectCommand(std::u16string_view /*command*/) override {}

 private:
  // The last path given a short form, and why it had none (0: it had).
  std::u16string soundFile_;
  // A system error code, or ERROR_BUFFER_OVERFLOW when the buffer was too short.
  unsigned long soundFileError_ = 0;
};

}  // namespace minute_alarm::win32
