#include "platform/win32/mci.h"

// mmsystem.h needs windows.h before it.
#include <mmsystem.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/form1.h"
#include "cycle/number_text.h"
#include "platform/fault_notices.h"
#include "platform/win32/text.h"

namespace minute_alarm::win32 {

namespace {

std::mutex noticesMutex;
FaultNotices notices;  // guarded by noticesMutex

DWORD WINAPI ShowFaults(LPVOID first) {
  std::optional<std::u16string> text =
      *std::unique_ptr<std::u16string>(static_cast<std::u16string*>(first));
  while (text) {
    // No owner: a window of the GUI thread would tie the two threads' input together. And no
    // claim to the foreground: the game in front keeps it, the box waits behind.
    MessageBoxW(nullptr, Wide(*text).c_str(), Wide(kProgramName).c_str(), MB_OK);
    const std::lock_guard lock(noticesMutex);
    text = notices.Answered();
  }
  return 0;
}

void Tell(const std::u16string& fault) {
  std::optional<std::u16string> text;
  {
    const std::lock_guard lock(noticesMutex);
    text = notices.Fault(fault);
  }
  if (!text) {
    return;
  }
  auto* first = new std::u16string(*text);
  HANDLE thread = CreateThread(nullptr, 0, ShowFaults, first, 0, nullptr);
  if (thread == nullptr) {
    ShowFaults(first);  // here, then: the count waits for the answer, but it is said
    return;
  }
  CloseHandle(thread);
}

std::u16string SystemWords(DWORD error) {
  wchar_t* words = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
  std::u16string text = length > 0 ? FromWide({words, length}) : u"error " + TextFromNumber(error);
  LocalFree(words);
  while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u'.')) {
    text.pop_back();
  }
  return text;
}

// The fault in words the user can act on; the MCI's own only where they add something.
std::u16string FaultText(MCIERROR error, std::u16string_view file, DWORD fileError) {
  const std::size_t slash = file.find_last_of(u'\\');
  const std::u16string name(file.substr(slash + 1));
  const std::u16string folder(file.substr(0, slash == std::u16string_view::npos ? 0 : slash));
  const std::u16string sound = u"The alarm sound \"" + name + u"\"";
  if (fileError == ERROR_FILE_NOT_FOUND || fileError == ERROR_PATH_NOT_FOUND ||
      error == MCIERR_FILE_NOT_FOUND) {
    return sound + u" was not found beside the program, in \"" + folder +
           u"\". Put an MP3 file of that name there.";
  }
  if (fileError != 0) {
    return sound + u" cannot be reached in \"" + folder + u"\": " + SystemWords(fileError) + u".";
  }
  wchar_t words[MAXERRORLENGTH] = {};
  const std::u16string mci = mciGetErrorStringW(error, words, MAXERRORLENGTH) != FALSE
                                 ? u" (Windows says: " + FromWide(words) + u")"
                                 : u" (MCI error " + TextFromNumber(error) + u")";
  switch (error) {
    case MCIERR_INVALID_FILE:
    case MCIERR_EXTENSION_NOT_FOUND:
    case MCIERR_UNSUPPORTED_FUNCTION:
    case MCIERR_CANNOT_LOAD_DRIVER:
      return sound +
             u" cannot be played: it is not a sound that Windows can play, or it is "
             u"damaged. Put a working MP3 file in its place.";
    case MCIERR_HARDWARE:
    case MCIERR_DEVICE_NOT_READY:
    case MCIERR_DEVICE_NOT_INSTALLED:
    case MCIERR_WAVE_OUTPUTSINUSE:
    case MCIERR_WAVE_OUTPUTSUNSUITABLE:
    case MCIERR_WAVE_OUTPUTUNSPECIFIED:
      return u"The alarm cannot sound: no sound output can play it" + mci +
             u". Check the computer's sound output; the next alarm tries again.";
    default:
      return sound + u" could not be played" + mci + u".";
  }
}

DWORD WINAPI EndIfStuck(LPVOID closed) {
  constexpr DWORD kEndWithinMs = 2000;
  if (WaitForSingleObject(closed, kEndWithinMs) == WAIT_TIMEOUT) {
    TerminateProcess(GetCurrentProcess(), kStuckExitCode);
  }
  return 0;
}

}  // namespace

bool ExecuteMci(std::u16string_view command, std::u16string_view file, DWORD fileError) {
  const MCIERROR error = mciSendStringW(Wide(command).c_str(), nullptr, 0, nullptr);
  if (error != 0) {
    Tell(FaultText(error, file, fileError));
  } else {
    const std::lock_guard lock(noticesMutex);
    notices.Succeeded();
  }
  return error == 0;
}

void CloseAllDevices() {
  // Without the watchdog the devices are still closed: a crash at every exit with a sound
  // open is worse than the rare player that never answers.
  HANDLE closed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE watchdog =
      closed != nullptr ? CreateThread(nullptr, 0, EndIfStuck, closed, 0, nullptr) : nullptr;
  mciSendStringW(L"close all", nullptr, 0, nullptr);
  if (watchdog != nullptr) {
    SetEvent(closed);
    WaitForSingleObject(watchdog, INFINITE);
    CloseHandle(watchdog);
  }
  if (closed != nullptr) {
    CloseHandle(closed);
  }
}

}  // namespace minute_alarm::win32
