// A portal session closed in the portal's back ends themselves, for when the front end that made
// it has gone.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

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

 private:
  static void OnNames(GObject* bus, GAsyncResult* result, gpointer self);
  static void OnClosed(GObject* bus, GAsyncResult* result, gpointer self);
  void Answered();

  GDBusConnection* bus_;
  std::function<void()> closed_;
  std::string session_;
  int pending_ = 0;  // calls not yet answered
  GCancellable* cancellable_ = g_cancellable_new();
};

}  // namespace minute_alarm::gtk
