#include "platform/gtk/keys/back_end_sessions.h"

#include <memory>
#include <utility>

namespace minute_alarm::gtk {
namespace {

constexpr char kBackEnds[] = "org.freedesktop.impl.portal.desktop.";
// A back end answers a Close at once; one that does not must not hold the keys back.
constexpr int kCloseWithinMs = 1000;

// The reply of a call made with the cancellable; false when cancelled: the caller may be gone.
bool Replied(GObject* bus, GAsyncResult* result, GVariant** reply) {
  GError* error = nullptr;
  *reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  if (error != nullptr) {
    g_error_free(error);
  }
  return !cancelled;
}

}  // namespace

BackEndSessions::BackEndSessions(GDBusConnection* bus, std::function<void()> closed)
    : bus_(bus), answered_(std::move(closed)) {}

BackEndSessions::~BackEndSessions() {
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
}

// The front end, when it ends, does not close its sessions in the back end, and GNOME's back end
// does not watch it: the old session keeps its key grabs, the shell refuses the new session's
// (the key is taken), and every press goes to the old session, which the new front end does
// not know and drops. Closed in the back end itself, before the new session is made (closed
// after, the new grabs are already refused), the keys come back. On KDE the old sessions would
// pile up, each press sent to all of them. Which back end made it is not known: each is asked,
// none started for it.
void BackEndSessions::Close(const std::string& session) {
  session_ = session;
  closed_.clear();
  ++pending_;
  g_dbus_connection_call(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "ListNames", nullptr, G_VARIANT_TYPE("(as)"),
                         G_DBUS_CALL_FLAGS_NONE, kCloseWithinMs, cancellable_, OnNames, this);
}

void BackEndSessions::OnNames(GObject* bus, GAsyncResult* result, gpointer self) {
  GVariant* reply = nullptr;
  if (!Replied(bus, result, &reply)) {
    return;
  }
  auto* sessions = static_cast<BackEndSessions*>(self);
  if (reply != nullptr) {
    GVariantIter* names = nullptr;
    const gchar* name = nullptr;
    g_variant_get(reply, "(as)", &names);
    while (g_variant_iter_next(names, "&s", &name)) {
      if (g_str_has_prefix(name, kBackEnds) != FALSE) {
        ++sessions->pending_;
        g_dbus_connection_call(sessions->bus_, name, sessions->session_.c_str(),
                               "org.freedesktop.impl.portal.Session", "Close", nullptr, nullptr,
                               G_DBUS_CALL_FLAGS_NO_AUTO_START, kCloseWithinMs,
                               sessions->cancellable_, OnClosed, new Call{sessions, name});
      }
    }
    g_variant_iter_free(names);
    g_variant_unref(reply);
  }
  sessions->Answered();
}

void BackEndSessions::OnClosed(GObject* bus, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<Call> call(static_cast<Call*>(data));
  GVariant* reply = nullptr;
  if (!Replied(bus, result, &reply)) {
    return;
  }
  if (reply != nullptr) {  // else an error: a back end that did not have the session
    g_variant_unref(reply);
    call->sessions->closed_ = call->sessions->session_;
    call->sessions->closedBy_ = call->backEnd;
  }
  call->sessions->Answered();
}

void BackEndSessions::Answered() {
  if (--pending_ == 0) {
    answered_();
  }
}

}  // namespace minute_alarm::gtk
