/*
 * Maps each Platform call onto the GTK main window, a set of tick sources, portal or X11 hot keys,
 * and the MCI sound layer. Faults from sound and keys pass through one FaultNotices. Each error
 * box, once answered, asks it for the next text, so only one box is open at a time. Destroying the
 * window replaces the tick sources and quits the main loop.
 */
#include "platform/gtk/gtk_platform.h"

#include <cstdlib>

#include "platform/gtk/program_files.h"
#include "platform/gtk/sound/mci.h"
#include "platform/gtk/window/error_box.h"
#include "platform/utf_text.h"

namespace minute_alarm::gtk {

GtkPlatform::GtkPlatform(GMainLoop* loop, std::unique_ptr<PortalShortcuts> portal)
    : loop_(loop), window_([this] { OnWindowDestroyed(); }), portal_(std::move(portal)) {
  SetMciFaultReport([this](const std::string& fault) {
    // An empty fault string reports a play that went well and makes every fault worth telling
    // again; any other text is a new fault.
    fault.empty() ? notices_.Succeeded() : Tell(notices_.Fault(Utf16FromUtf8(fault)));
  });
  const auto deliver = [this](int id, std::intptr_t lParam) { DeliverHotKey(id, lParam); };
  if (portal_) {
    portal_->SetDelivery(deliver, [this](const std::string& why) {
      Tell(notices_.Fault(
          Utf16FromUtf8("Minute Alarm's keys F9, F10 and F11 are no longer available: " + why +
                        ". The count goes on; to have the keys again, start Minute Alarm again.")));
    });
  } else {
    hotKeys_ = std::make_unique<X11HotKeys>(deliver);
  }
}

void GtkPlatform::Tell(const std::optional<std::u16string>& fault) {
  if (fault) {
    // Answering the box calls Tell again with whatever waited, so queued faults come one after
    // another.
    ShowErrorBox(Utf8FromUtf16(*fault), [this] { Tell(notices_.Answered()); });
  }
}

void GtkPlatform::DeliverHotKey(int id, std::intptr_t lParam) {
  // As Windows posts WM_HOTKEY: through whatever procedure the window has now.
  CallWindowProcA(window_.Procedure(), window_.Handle(), kWmHotKey, static_cast<std::uintptr_t>(id),
                  lParam);
}

void GtkPlatform::OnWindowDestroyed() {
  // No window, no program: its timers end with it, and the loop returns.
  ticks_ = std::make_unique<TickSources>();
  if (g_main_loop_is_running(loop_)) {
    g_main_loop_quit(loop_);
  }
}

WindowHandle GtkPlatform::MainWindowHandle() { return window_.Handle(); }

bool GtkPlatform::IsWindow(WindowHandle window) { return window_.IsWindow(window); }

bool GtkPlatform::SetTitle(std::u16string_view text) { return window_.SetTitle(text); }

bool GtkPlatform::SetLabel1Caption(std::u16string_view text) {
  return window_.SetLabel1Caption(text);
}

bool GtkPlatform::GetPlayTimeText(std::u16string& text) { return window_.GetPlayTimeText(text); }

bool GtkPlatform::SetPlayTimeText(std::u16string_view text) {
  return window_.SetPlayTimeText(text);
}

void GtkPlatform::ShowMessageBox(std::u16string_view text, std::u16string_view title) {
  window_.ShowMessageBox(text, title);
}

void GtkPlatform::CloseMainWindow() { window_.Send(kWmClose, 0, 0); }

void GtkPlatform::ExitProgram(int code) {
  ShutDownMci();
  std::exit(code);
}

std::intptr_t GtkPlatform::GetWindowLongA(WindowHandle window, int index) {
  // Only the procedure slot (kGwlWndProc) of the main window is held; any other index or window
  // gives 0.
  if (index != kGwlWndProc || !window_.IsWindow(window)) {
    return 0;
  }
  return window_.Procedure();
}

std::intptr_t GtkPlatform::SetWindowLongA(WindowHandle window, int index, std::intptr_t value) {
  if (index != kGwlWndProc || !window_.IsWindow(window)) {
    return 0;
  }
  return window_.SetProcedure(value);
}

std::intptr_t GtkPlatform::CallWindowProcA(std::intptr_t procedure, WindowHandle window,
                                           std::uint32_t message, std::uintptr_t wParam,
                                           std::intptr_t lParam) {
  // A zero procedure, as GetWindowLongA returns for an unknown window, is not called.
  if (procedure == 0) {
    return 0;
  }
  return reinterpret_cast<WindowProcedure>(procedure)(window, message, wParam, lParam);
}

int GtkPlatform::RegisterHotKey(WindowHandle window, int id, std::uint32_t modifiers,
                                std::uint32_t keyCode) {
  if (!window_.IsWindow(window)) {
    return 0;
  }
  // With a portal, every key goes through it; the X11 grabber is made only when there is no
  // portal, so the two are never both used.
  if (portal_) {
    return portal_->Register(id, modifiers, keyCode) ? 1 : 0;
  }
  return hotKeys_->Register(id, modifiers, keyCode) ? 1 : 0;
}

int GtkPlatform::UnregisterHotKey(WindowHandle /*window*/, int id) {
  if (portal_) {
    return portal_->Unregister(id) ? 1 : 0;
  }
  return hotKeys_->Unregister(id) ? 1 : 0;
}

std::uintptr_t GtkPlatform::SetTimer(WindowHandle /*window*/, std::uintptr_t /*id*/,
                                     std::uint32_t milliseconds, TimerProcedure procedure) {
  // The window and the requested id are ignored: the tick sources choose the id, and KillTimer
  // takes that one back.
  return ticks_->Start(milliseconds, procedure);
}

int GtkPlatform::KillTimer(WindowHandle /*window*/, std::uintptr_t id) {
  return ticks_->Kill(id) ? 1 : 0;
}

std::u16string GtkPlatform::ProgramDirectory() { return Utf16FromUtf8(gtk::ProgramDirectory()); }

char16_t GtkPlatform::PathSeparator() { return u'/'; }

std::uint32_t GtkPlatform::GetShortPathNameW(std::u16string_view longPath, char16_t* buffer,
                                             std::uint32_t length) {
  const std::uint32_t written = ShortPath(longPath, buffer, length);
  // Remembers the path that had no short form, and clears it once one does, so that mciExecute can
  // pass it along with the next command.
  missing_ = written == 0 ? Utf8FromUtf16(longPath) : std::string();
  return written;
}

void GtkPlatform::ExpectCommand(std::u16string_view command) {
  const std::optional<std::int64_t> tick = ticks_->NextDue();
  // The sound layer gets the time the next tick is due, or 0 when the command is empty (letting
  // go) or no tick is pending.
  ExpectMciCommand(Utf8FromUtf16(command).c_str(), command.empty() || !tick ? 0 : *tick);
}

bool GtkPlatform::mciExecute(std::u16string_view command) {
  return ExecuteMciCommand(Utf8FromUtf16(command).c_str(), missing_) != 0;
}

}  // namespace minute_alarm::gtk
