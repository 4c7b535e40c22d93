// One call to the desktop portal. Most of its calls answer through a Request object: the reply
// names the object, and the answer comes later as its Response signal; the rest answer in their
// reply.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

namespace minute_alarm::gtk {

inline constexpr char kPortal[] = "org.freedesktop.portal.Desktop";
inline constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";

class PortalRequest {
 public:
  // kOwnerChanged: the portal's name went, or went to another process (a portal replaced),
  // before the answer: the new one never had the call.
  enum class End { kAnswered, kFailed, kOwnerChanged };
  // With kAnswered, the Response's code and results, or 0 and the reply of a call answered in
  // it (unreffed after the call); otherwise why, in words.
  using Done =
      std::function<void(End end, guint32 code, GVariant* results, const std::string& why)>;
  using Arguments = std::function<GVariant*(const char* handleToken)>;

  // Calls `method` of `interface` on the portal; `done` runs once, on the thread-default main
  // context of this call: with the answer, or unanswered when the call fails, gets no reply
  // within a few seconds, or the portal's name changes owner before it answers. The user may
  // take as long as they like over a dialog. `done` may delete the request.
  PortalRequest(GDBusConnection* bus, const char* interface, const char* method,
                const Arguments& arguments, Done done, bool viaRequest = true);
  PortalRequest(const PortalRequest&) = delete;
  PortalRequest& operator=(const PortalRequest&) = delete;
  ~PortalRequest();  // no `done` after this

  // The unique name on the bus of the portal that sent the Response.
  const std::string& AnsweredBy() const { return answeredBy_; }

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
  void Finish(End end, guint32 code, GVariant* results, const std::string& why);

  GDBusConnection* bus_;
  std::string method_;
  std::string answeredBy_;
  bool viaRequest_;
  Done done_;
  GCancellable* cancellable_ = g_cancellable_new();
  guint response_ = 0;
  guint owner_ = 0;
};

}  // namespace minute_alarm::gtk
