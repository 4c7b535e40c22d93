// A scripted platform: logs each call, answers as the test chose, runs timers on the test's clock.
#pragma once

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/form1.h"
#include "app/form1_layout.h"
#include "app/module1.h"
#include "cycle/alarm_cycle.h"
#include "platform/platform.h"
#include "platform/utf_text.h"

namespace minute_alarm::testing {

// Thrown by ExitProgram in place of ending the process, so a test can catch the exit and check the
// log.
struct Exited {};
template <typename... T>
using Table = std::initializer_list<std::tuple<T...>>;
using Texts = std::vector<std::string>;
inline std::string U8(std::u16string_view text) { return Utf8FromUtf16(text); }

class Fake final : public Platform {
 public:
  // The one window handle; IsWindow holds only for it, and only while alive.
  static constexpr WindowHandle kWindow = 4660;
  static constexpr std::intptr_t kOwnResult = 77;  // the window's own procedure's answer

  std::set<int> takenIds;
  // rearmFails makes every due tick drop its timer and call TimerStopped instead of delivering.
  // alive turns false when Own handles WM_CLOSE.
  bool setTimerFails = false, killTimerFails = false, rearmFails = false, alive = true;
  std::u16string title{kForm1.title}, label1{kForm1.controls[kLabel1].text},
      playTime{kForm1.controls[kPlayTime].text}, dir = u"/opt/a", expected;
  // A path with no entry makes GetShortPathNameW write nothing and return 0.
  std::map<std::string, std::string> shortPaths;  // long path -> what the call writes (UTF-8)
  // Runs once, inside the next ShowMessageBox, and is cleared before it runs.
  std::function<void()> whileBoxOpen;
  // The window's procedure slot: it starts as Own, SetWindowLongA swaps it, and Send calls
  // whatever stands there.
  std::intptr_t procedure = reinterpret_cast<std::intptr_t>(&Own);
  Texts log;

  Fake() {
    // Module1's statics are reset so each test starts from the same state; current lets the static
    // Own reach this fake.
    Module1::savedWindowProc = Module1::timerId = Module1::secondCount = Module1::timerRunning = 0;
    Module1::fatalFailure = Module1::formClosed = false;
    std::fill(std::begin(Module1::hotKeyTable), std::end(Module1::hotKeyTable), HotKeyEntry{});
    InstallPlatform(current = this);
  }
  // Uninstalled so that nothing later reaches a destroyed fake.
  ~Fake() override { InstallPlatform(nullptr); }

  std::intptr_t Send(std::uint32_t message, std::uintptr_t wParam = 0,
                     std::uint32_t lParam = 0) const {
    return reinterpret_cast<WindowProcedure>(procedure)(kWindow, message, wParam, lParam);
  }
  void Press(int id, std::uint32_t keyCode) const { Send(kWmHotKey, id, keyCode << 16U); }
  void Advance(int milliseconds) {  // a tick may start or kill timers
    for (int ms = 0; ms < milliseconds; ++ms) {
      // Iterates over a copy because a tick may start or kill timers, and contains skips a timer
      // killed earlier in the same millisecond. A timer due at 1000 fires when now_ is 999, with
      // window 0 and time 1000, and is then due at 2000, whatever period it was set with.
      for (const auto& [id, due] : std::map(timers_)) {
        if (due.second == now_ + 1 && timers_.contains(id)) {
          timers_[id].second += 1000;  // refused, as a backend's system may: the timer is gone
          rearmFails ? (timers_.erase(id), TimerStopped()) : due.first(0, kWmTimer, id, now_ + 1);
        }
      }
      ++now_;
    }
  }
  // For example, Calls("SetTimer") gives entries such as SetTimer(4660,1,1000).
  Texts Calls(const std::string& prefix) const {
    Texts found;
    std::copy_if(log.begin(), log.end(), std::back_inserter(found),
                 [&](const std::string& call) { return call.starts_with(prefix); });
    return found;
  }

  WindowHandle MainWindowHandle() override { return alive ? kWindow : 0; }
  bool IsWindow(WindowHandle window) override { return alive && window == kWindow; }
  bool SetTitle(std::u16string_view text) override { return Set(title, text); }
  bool SetLabel1Caption(std::u16string_view text) override { return Set(label1, text); }
  bool SetPlayTimeText(std::u16string_view text) override { return Set(playTime, text); }
  // Copies playTime out through Set, so it reports false once the window is gone.
  bool GetPlayTimeText(std::u16string& text) override { return Set(text, playTime); }
  void ShowMessageBox(std::u16string_view text, std::u16string_view caption) override {
    log.push_back("Box(" + U8(text) + "|" + U8(caption) + ")");
    if (auto open = std::exchange(whileBoxOpen, nullptr)) {
      open();
    }
  }
  // Like SendMessageW, runs the close through whatever procedure stands in the slot.
  void CloseMainWindow() override { Log("CloseMainWindow"), Send(kWmClose); }
  void ExitProgram(int code) override { Log("ExitProgram", code), throw Exited{}; }
  std::intptr_t GetWindowLongA(WindowHandle window, int index) override {
    // Returns the procedure slot whatever the index.
    return Log("GetWindowLongA", window, index), procedure;
  }
  std::intptr_t SetWindowLongA(WindowHandle window, int index, std::intptr_t value) override {
    return Log("SetWindowLongA", window, index), std::exchange(procedure, value);
  }
  std::intptr_t CallWindowProcA(std::intptr_t proc, WindowHandle window, std::uint32_t message,
                                std::uintptr_t wParam, std::intptr_t lParam) override {
    Log("CallWindowProcA", window, message);
    // Calls any value directly, making no difference between real and program procedures.
    return reinterpret_cast<WindowProcedure>(proc)(window, message, wParam, lParam);
  }
  int RegisterHotKey(WindowHandle window, int id, std::uint32_t modifiers,
                     std::uint32_t keyCode) override {
    // An id in takenIds is refused with 0; any other id succeeds.
    return Log("RegisterHotKey", window, id, modifiers, keyCode), takenIds.contains(id) ? 0 : 1;
  }
  int UnregisterHotKey(WindowHandle window, int id) override {
    return Log("UnregisterHotKey", window, id), 1;
  }
  std::uintptr_t SetTimer(WindowHandle window, std::uintptr_t id, std::uint32_t milliseconds,
                          TimerProcedure timer) override {
    Log("SetTimer", window, id, milliseconds);
    // Ids count up from 501, ignoring the id asked for; the first timer set at now_ 0 for 1000 ms
    // is 501, due at 1000.
    return setTimerFails ? 0 : (timers_[nextTimer_] = {timer, now_ + milliseconds}, nextTimer_++);
  }
  int KillTimer(WindowHandle window, std::uintptr_t id) override {
    // Returns 1 when the id existed and 0 otherwise.
    return Log("KillTimer", window, id), killTimerFails ? 0 : static_cast<int>(timers_.erase(id));
  }
  std::u16string ProgramDirectory() override { return dir; }
  // The separator follows dir, so "/opt/a" gives '/'.
  char16_t PathSeparator() override { return dir[0] == u'/' ? u'/' : u'\\'; }
  std::uint32_t GetShortPathNameW(std::u16string_view path, char16_t* buffer,
                                  std::uint32_t length) override {
    Log("GetShortPathNameW", U8(path).c_str(), length);
    const auto written = shortPaths.find(U8(path));
    // Copies at most length units and no NUL, returning how many were written.
    return static_cast<std::uint32_t>(
        written != shortPaths.end() ? Utf16FromUtf8(written->second).copy(buffer, length) : 0);
  }
  bool mciExecute(std::u16string_view command) override {
    return Log("mciExecute", U8(command).c_str()), true;
  }
  void ExpectCommand(std::u16string_view command) override {
    expected = command;
    // An empty command is stored but not logged.
    if (!command.empty()) {
      Log("ExpectCommand", U8(command).c_str());
    }
  }

 private:
  // The window's own procedure: closing unloads the form and destroys the window.
  static std::intptr_t Own(WindowHandle window, std::uint32_t message, std::uintptr_t /*w*/,
                           std::intptr_t /*l*/) {
    current->Log("Own", message);
    // Only a close of a live window shuts down; any later close is only logged.
    if (message == kWmClose && current->IsWindow(window)) {
      // ShutDown runs while alive is still true, so its calls on the window succeed.
      ShutDown();
      current->alive = false;
      current->timers_.clear();  // a backend's timers end with the window
      current->Log("DestroyWindow");
    }
    return kOwnResult;
  }
  template <typename T>
  bool Set(T& field, std::u16string_view text) {
    // The field changes even after the window is gone; only the result shows it.
    field = text;
    return alive;
  }
  static std::string Text(const char* text) { return text; }
  static std::string Text(auto number) { return std::to_string(number); }
  template <typename... Args>
  void Log(const char* name, Args... args) {
    std::string call = name;
    [[maybe_unused]] char separator = '(';
    ((call += separator + Text(args), separator = ','), ...);
    log.push_back(sizeof...(args) > 0 ? call + ")" : call);
  }

  inline static Fake* current = nullptr;
  // Maps a timer id to its procedure and the millisecond at which it is next due.
  std::map<std::uintptr_t, std::pair<TimerProcedure, std::uint64_t>> timers_;
  std::uintptr_t nextTimer_ = 501;
  // The test's clock in milliseconds, moved only by Advance.
  std::uint64_t now_ = 0;
};

}  // namespace minute_alarm::testing
