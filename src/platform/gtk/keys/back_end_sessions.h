// A portal session closed in the portal's back ends themselves, for when the front end that made
// it has gone.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>
#include <utility>

namespace minute_alarm::gtk {

class BackEndSessions {
 public:
  // `closed` runs each time every back end has answered a Close, or let a second go by.
  BackEndSessions(GDBusConnection* bus, std::function<void()> closed);
  BackEndSessions(const BackEndSessions&) = delete;
  BackEndSessions& operator=(const BackEndSessions&) = delete;
  ~BackEndSessions();  // no `closed` after this

  void Close(const std::string& session);
  bool Closing() const { return pending_ > 0; }
  // Once, the last session closed and the back end that said it closed it; else empty.
  std::pair<std::string, std::string> TakeClosed() {
    return {std::exchange(closed_, {}), std::exchange(closedBy_, {})};
  }

 private:
  static void OnNames(GObject* bus, GAsyncResult* result, gpointer self);
  struct Call {
    BackEndSessions* sessions;
    std::string backEnd;
  };
  static void OnClosed(GObject* bus, GAsyncResult* result, gpointer data);
  void Answered();

  GDBusConnection* bus_;
  std::function<void()> answered_;
  std::string session_, closed_, closedBy_;
  int pending_ = 0;  // calls not yet answered
  GCancellable* cancellable_ = g_cancellable_new();
};

}  // namespace minute_alarm::gtk
