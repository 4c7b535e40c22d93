#include "platform/win32/mci.h"

// mmsystem.h needs windows.h before it.
#include <mmsystem.h>

#include <atomic>
#include <memory>
#include <string>

#include "app/form1.h"
#include "platform/win32/text.h"

namespace minute_alarm::win32 {

namespace {

std::atomic<bool> boxOpen{false};

DWORD WINAPI ShowFault(LPVOID message) {
  const std::unique_ptr<std::wstring> text(static_cast<std::wstring*>(message));
  // No owner: a window of the GUI thread would tie the two threads' input together.
  MessageBoxW(nullptr, text->c_str(), Wide(kProgramName).c_str(), MB_OK | MB_SETFOREGROUND);
  boxOpen = false;
  return 0;
}

void Report(MCIERROR error) {
  if (boxOpen.exchange(true)) {
    return;
  }
  wchar_t words[MAXERRORLENGTH] = {};
  auto* message = new std::wstring(mciGetErrorStringW(error, words, MAXERRORLENGTH) != FALSE
                                       ? std::wstring(words)
                                       : L"The alarm sound could not be played (MCI error " +
                                             std::to_wstring(error) + L").");
  HANDLE thread = CreateThread(nullptr, 0, ShowFault, message, 0, nullptr);
  if (thread == nullptr) {
    ShowFault(message);  // here, then: the count waits for the answer, but it is said
    return;
  }
  CloseHandle(thread);
}

UINT exitCodeIfStuck = 0;

DWORD WINAPI EndIfStuck(LPVOID /*unused*/) {
  constexpr DWORD kEndWithinMs = 2000;
  Sleep(kEndWithinMs);
  TerminateProcess(GetCurrentProcess(), exitCodeIfStuck);
  return 0;
}

}  // namespace

bool ExecuteMci(std::u16string_view command) {
  const MCIERROR error = mciSendStringW(Wide(command).c_str(), nullptr, 0, nullptr);
  if (error != 0) {
    Report(error);
  }
  return error == 0;
}

void CloseAllDevices(UINT exitCode) {
  exitCodeIfStuck = exitCode;
  // Without the watchdog the devices are still closed: a crash at every exit with a sound
  // open is worse than the rare player that never answers.
  HANDLE watchdog = CreateThread(nullptr, 0, EndIfStuck, nullptr, 0, nullptr);
  mciSendStringW(L"close all", nullptr, 0, nullptr);
  if (watchdog != nullptr) {
    CloseHandle(watchdog);
  }
}

}  // namespace minute_alarm::win32
