/*
 * Makes one asynchronous call to the desktop portal and reports its end once through done_. That
 * end is the call's own reply when viaRequest is false, and otherwise the Response signal on the
 * Request object. A call error, a timeout or a change of the portal's bus owner also ends it.
 * Finish drops both signal subscriptions and clears done_ before calling it, so whatever arrives
 * later finds nothing to do. Await runs a private main context until a caller's condition holds.
 */
#include "platform/gtk/keys/portal_request.h"

#include <utility>

namespace minute_alarm::gtk {

namespace {

// A portal that has not replied by then is not coming.
constexpr int kReplyWithinMs = 5000;

}  // namespace

PortalRequest::PortalRequest(GDBusConnection* bus, const char* interface, const char* method,
                             const Arguments& arguments, Done done, bool viaRequest)
    : bus_(bus), method_(method), viaRequest_(viaRequest), done_(std::move(done)) {
  // The Request's path follows from the token: listen there before calling.
  static unsigned requests = 0;
  // The static counter makes each token, and so each Request path, unique within the process.
  const std::string token = "minute_alarm_" + std::to_string(++requests);
  // A unique name such as :1.42 becomes 1_42: the leading colon is skipped and the dots are
  // replaced, as a path element needs.
  std::string sender = g_dbus_connection_get_unique_name(bus_) + 1;
  for (char& c : sender) {
    c = c == '.' ? '_' : c;
  }
  const std::string path = std::string(kPortalPath) + "/request/" + sender + "/" + token;
  if (viaRequest_) {
    response_ = g_dbus_connection_signal_subscribe(
        bus_, kPortal, "org.freedesktop.portal.Request", "Response", path.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, OnResponse, this, nullptr);
  }
  // Any owner change of the portal's name, filtered by the signal's first argument, means the
  // pending answer will not come.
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
  // Clearing done_ first makes the Finish below only drop the subscriptions, with no callback
  // during destruction.
  done_ = nullptr;
  Finish(End::kFailed, 2, nullptr, {});
}

void PortalRequest::Await(const std::function<void()>& start,
                          const std::function<bool()>& finished) {
  GMainContext* context = g_main_context_new();
  // As thread default, this context receives the callbacks of calls started in start(), so only
  // those are dispatched while waiting.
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
    auto* request = static_cast<PortalRequest*>(self);
    // With viaRequest, the reply only carries the Request path, and the result comes in the
    // Response signal.
    if (!request->viaRequest_) {
      request->Finish(End::kAnswered, 0, reply, {});
    }
    g_variant_unref(reply);  // otherwise the answer is on its way
    return;
  }
  if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {  // else `self` is gone
    auto* request = static_cast<PortalRequest*>(self);
    request->Finish(End::kFailed, 2, nullptr,
                    g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)
                        ? "the desktop portal did not answer " + request->method_ + " within " +
                              std::to_string(kReplyWithinMs / 1000) + " s"
                        : "the desktop portal refused " + request->method_ + ": " + error->message);
  }
  g_error_free(error);
}

void PortalRequest::OnResponse(GDBusConnection* /*bus*/, const gchar* sender, const gchar* /*path*/,
                               const gchar* /*interface*/, const gchar* /*signal*/,
                               GVariant* parameters, gpointer self) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) {
    return;
  }
  guint32 code = 2;
  GVariant* results = nullptr;
  g_variant_get(parameters, "(u@a{sv})", &code, &results);
  auto* request = static_cast<PortalRequest*>(self);
  request->answeredBy_ = sender != nullptr ? sender : "";
  request->Finish(End::kAnswered, code, results, {});
  g_variant_unref(results);
}

void PortalRequest::OnOwnerChanged(GDBusConnection* /*bus*/, const gchar* /*sender*/,
                                   const gchar* /*path*/, const gchar* /*interface*/,
                                   const gchar* /*signal*/, GVariant* /*parameters*/,
                                   gpointer self) {
  auto* request = static_cast<PortalRequest*>(self);
  request->Finish(End::kOwnerChanged, 2, nullptr,
                  "the desktop portal was replaced or left before it answered " + request->method_);
}

void PortalRequest::Finish(End end, guint32 code, GVariant* results, const std::string& why) {
  // Unsubscribing first means a Response or owner change arriving after the end reaches nothing.
  for (guint* subscription : {&response_, &owner_}) {
    if (*subscription != 0) {
      g_dbus_connection_signal_unsubscribe(bus_, std::exchange(*subscription, 0));
    }
  }
  // done_ is cleared before the call, since done may delete this; after it, no member is touched.
  if (Done done = std::exchange(done_, nullptr)) {
    done(end, code, results, why);  // may delete this
  }
}

}  // namespace minute_alarm::gtk
