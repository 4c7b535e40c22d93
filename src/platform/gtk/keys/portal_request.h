// One call to the desktop portal that answers through a Request object, as most of its calls
// do: the reply names the object, and the answer comes later as its Response signal.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

namespace minute_alarm::gtk {

inline constexpr char kPortal[] = "org.freedesktop.portal.Desktop";
inline constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";

class PortalRequest {
 public:
  // The Response's code and results (unreffed after the call), or answered false.
  using Done = std::function<void(bool answered, guint32 code, GVariant* results)>;
  using Arguments = std::function<GVariant*(const char* handleToken)>;

  // Calls `method` of `interface` on the portal; `done` runs once, on the thread-default main
  // context of this call: with the answer, or unanswered when the call fails, gets no reply
  // within a few seconds, or the portal leaves the bus before it answers. The user may take
  // as long as they like over a dialog. `done` may delete the request.
  PortalRequest(GDBusConnection* bus, const char* interface, const char* method,
                const Arguments& arguments, Done done);
  PortalRequest(const PortalRequest&) = delete;
  PortalRequest& operator=(const PortalRequest&) = delete;
  ~PortalRequest();  // no `done` after this

  // Runs `start`, then a main context of its own until `finished`: nothing else of the
  // program runs meanwhile. For the start-up, before the window exists.
  static void Await(const std::function<void()>& start, const std::function<bool()>& finished);

 private:
  static void OnReply(GObject* bus, GAsyncResult* result, gpointer self);
  static void OnResponse(GDBusConnection* bus, const gchar* sender, const gchar* path,
                         const gchar* interface, const gchar* signal, GVariant* parameters,
                         gpointer self);
  static void OnOwnerChanged(GDBusConnection* bus, const gchar* sender, const gchar* path,
                             const gchar* interface, const gchar* signal, GVariant* parameters,
                             gpointer self);
  void Finish(bool answered, guint32 code, GVariant* results);

  GDBusConnection* bus_;
  std::string method_;
  Done done_;
  GCancellable* cancellable_ = g_cancellable_new();
  guint response_ = 0;
  guint owner_ = 0;
};

}  // namespace minute_alarm::gtk
