#include "platform/gtk/keys/portal_request.h"

#include <cstdio>
#include <utility>

namespace minute_alarm::gtk {

namespace {

// A portal that has not replied by then is not coming: the key counts as refused.
constexpr int kReplyWithinMs = 5000;

}  // namespace

PortalRequest::PortalRequest(GDBusConnection* bus, const char* interface, const char* method,
                             const Arguments& arguments, Done done)
    : bus_(bus), method_(method), done_(std::move(done)) {
  // The Request's path follows from the token: listen there before calling.
  static unsigned requests = 0;
  const std::string token = "minute_alarm_" + std::to_string(++requests);
  std::string sender = g_dbus_connection_get_unique_name(bus_) + 1;
  for (char& c : sender) {
    c = c == '.' ? '_' : c;
  }
  const std::string path = std::string(kPortalPath) + "/request/" + sender + "/" + token;
  response_ = g_dbus_connection_signal_subscribe(
      bus_, kPortal, "org.freedesktop.portal.Request", "Response", path.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, OnResponse, this, nullptr);
  owner_ = g_dbus_connection_signal_subscribe(
      bus_, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
      "/org/freedesktop/DBus", kPortal, G_DBUS_SIGNAL_FLAGS_NONE, OnOwnerChanged, this, nullptr);
  g_dbus_connection_call(bus_, kPortal, kPortalPath, interface, method, arguments(token.c_str()),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, kReplyWithinMs, cancellable_, OnReply,
                         this);
}

PortalRequest::~PortalRequest() {
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
  done_ = nullptr;
  Finish(false, 2, nullptr);
}

void PortalRequest::Await(const std::function<void()>& start,
                          const std::function<bool()>& finished) {
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  start();
  while (!finished()) {
    g_main_context_iteration(context, TRUE);
  }
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
}

void PortalRequest::OnReply(GObject* bus, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  if (reply != nullptr) {
    g_variant_unref(reply);
    return;  // the answer is on its way
  }
  if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {  // else `self` is gone
    auto* request = static_cast<PortalRequest*>(self);
    std::fprintf(stderr, "%s: the desktop portal refused %s: %s\n", g_get_prgname(),
                 request->method_.c_str(), error->message);
    request->Finish(false, 2, nullptr);
  }
  g_error_free(error);
}

void PortalRequest::OnResponse(GDBusConnection* /*bus*/, const gchar* /*sender*/,
                               const gchar* /*path*/, const gchar* /*interface*/,
                               const gchar* /*signal*/, GVariant* parameters, gpointer self) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) {
    return;
  }
  guint32 code = 2;
  GVariant* results = nullptr;
  g_variant_get(parameters, "(u@a{sv})", &code, &results);
  static_cast<PortalRequest*>(self)->Finish(true, code, results);
  g_variant_unref(results);
}

void PortalRequest::OnOwnerChanged(GDBusConnection* /*bus*/, const gchar* /*sender*/,
                                   const gchar* /*path*/, const gchar* /*interface*/,
                                   const gchar* /*signal*/, GVariant* parameters, gpointer self) {
  const gchar* owner = nullptr;
  if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)"))) {
    g_variant_get(parameters, "(&s&s&s)", nullptr, nullptr, &owner);
  }
  if (owner != nullptr && *owner == '\0') {
    std::fprintf(stderr, "%s: the desktop portal left before it answered %s\n", g_get_prgname(),
                 static_cast<PortalRequest*>(self)->method_.c_str());
    static_cast<PortalRequest*>(self)->Finish(false, 2, nullptr);
  }
}

void PortalRequest::Finish(bool answered, guint32 code, GVariant* results) {
  for (guint* subscription : {&response_, &owner_}) {
    if (*subscription != 0) {
      g_dbus_connection_signal_unsubscribe(bus_, std::exchange(*subscription, 0));
    }
  }
  if (Done done = std::exchange(done_, nullptr)) {
    done(answered, code, results);  // may delete this
  }
}

}  // namespace minute_alarm::gtk
