#include "platform/gtk/keys/portal_shortcuts.h"

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

namespace minute_alarm::gtk {
namespace {

using End = PortalRequest::End;
using Clock = RebindPolicy::Clock;

constexpr char kShortcuts[] = "org.freedesktop.portal.GlobalShortcuts";
constexpr char kSession[] = "org.freedesktop.portal.Session";
// A portal replaced while start-up waits on it (`--replace`) is asked again; a run of them is
// not followed for ever.
constexpr int kOwnersAtStartUp = 3;

// A request's options, its handle token first.
void StartOptions(GVariantBuilder* options, const char* token) {
  g_variant_builder_init(options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(options, "{sv}", "handle_token", g_variant_new_string(token));
}

void Say(const std::string& what) {
  if (!what.empty()) {
    std::fprintf(stderr, "%s: %s\n", g_get_prgname(), what.c_str());
  }
}

}  // namespace

std::unique_ptr<PortalShortcuts> PortalShortcuts::Connect(const char* appId) {
  if (g_getenv("WAYLAND_DISPLAY") == nullptr) {
    return nullptr;
  }
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) {
    return nullptr;
  }
  std::unique_ptr<PortalShortcuts> portal(new PortalShortcuts(bus, appId));
  return portal->Offered() ? std::move(portal) : nullptr;
}

PortalShortcuts::PortalShortcuts(GDBusConnection* bus, const char* appId)
    : bus_(bus), appId_(appId), backEnds_(bus, [this] { Rebind(); }) {
  // Any session's: the one in use is known only later, and changes when made again.
  activated_ = g_dbus_connection_signal_subscribe(bus_, kPortal, kShortcuts, "Activated",
                                                  kPortalPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                  OnActivated, this, nullptr);
  closed_ =
      g_dbus_connection_signal_subscribe(bus_, kPortal, kSession, "Closed", nullptr, nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, OnSessionClosed, this, nullptr);
  owner_ = g_dbus_connection_signal_subscribe(
      bus_, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
      "/org/freedesktop/DBus", kPortal, G_DBUS_SIGNAL_FLAGS_NONE, OnOwnerChanged, this, nullptr);
}

PortalShortcuts::~PortalShortcuts() {
  StopRebinding();
  for (const guint subscription : {activated_, closed_, owner_}) {
    g_dbus_connection_signal_unsubscribe(bus_, subscription);
  }
  Close();
  g_object_unref(bus_);
}

void PortalShortcuts::SetDelivery(Delivery delivery, Lost lost) {
  delivery_ = std::move(delivery);
  lost_ = std::move(lost);
}

bool PortalShortcuts::Register(int id, std::uint32_t modifiers, std::uint32_t keyCode) {
  if (!session_.empty() || Trigger(modifiers, keyCode).empty()) {
    return false;
  }
  keys_[id] = {modifiers, keyCode};
  return true;
}

bool PortalShortcuts::AwaitAnyOwner(const std::function<void()>& call) {
  for (int owners = 0; owners < kOwnersAtStartUp; ++owners) {
    awaited_.reset();
    PortalRequest::Await(call, [this] { return awaited_.has_value(); });
    request_.reset();
    if (!awaited_.value_or(true)) {
      return true;
    }
  }
  return false;
}

void PortalShortcuts::Introduce(std::function<void(End end)> then) {
  // A program outside a sandbox tells the portal who it is, before anything else it asks, where
  // the portal has the registry; a portal started again has to be told again.
  introduced_ = std::move(then);
  request_ = std::make_unique<PortalRequest>(
      bus_, "org.freedesktop.host.portal.Registry", "Register",
      [this](const char*) { return g_variant_new("(sa{sv})", appId_.c_str(), nullptr); },
      [this](End end, guint32, GVariant*, const std::string&) {
        std::exchange(introduced_, nullptr)(end);
      },
      false);
}

bool PortalShortcuts::Offered() {
  bool offered = false;
  AwaitAnyOwner([this, &offered] {
    Introduce([this, &offered](End end) {  // a portal without the registry is no matter
      if (end == End::kOwnerChanged) {
        awaited_ = true;
        return;
      }
      request_ = std::make_unique<PortalRequest>(
          bus_, "org.freedesktop.DBus.Properties", "Get",
          [](const char*) { return g_variant_new("(ss)", kShortcuts, "version"); },
          [this, &offered](End got, guint32, GVariant*, const std::string&) {
            offered = got == End::kAnswered;
            awaited_ = got == End::kOwnerChanged;
          },
          false);
    });
  });
  return offered;
}

void PortalShortcuts::Ask(Asked done) {
  asked_ = std::move(done);
  Introduce([this](End introduced) {
    if (introduced == End::kOwnerChanged) {
      EndAsk(End::kOwnerChanged, 2, {});
      return;
    }
    // The shortcuts go with the session too: older portals bind only those.
    request_ = std::make_unique<PortalRequest>(
        bus_, kShortcuts, "CreateSession",
        [this](const char* token) {
          GVariantBuilder options;
          StartOptions(&options, token);
          // KDE's back end names a session's keys after its token and, the session closed,
          // keeps them for that name (Plasma 5.27): a session made again there takes the token
          // of the one it has closed. Not on GNOME, whose back end then binds no key at all.
          const auto [closed, by] = backEnds_.TakeClosed();
          g_variant_builder_add(
              &options, "{sv}", "session_handle_token",
              g_variant_new_string(
                  by.ends_with(".kde") ? closed.substr(closed.rfind('/') + 1).c_str() : token));
          g_variant_builder_add(&options, "{sv}", "shortcuts", ShortcutList(keys_));
          return g_variant_new("(a{sv})", &options);
        },
        [this](End end, guint32 code, GVariant* results, const std::string& why) {
          const gchar* session = nullptr;
          if (end != End::kAnswered || code != 0 ||
              !(g_variant_lookup(results, "session_handle", "&s", &session) ||
                g_variant_lookup(results, "session_handle", "&o", &session))) {
            EndAsk(end, code, why);
            return;
          }
          session_ = session;
          request_ = std::make_unique<PortalRequest>(
              bus_, kShortcuts, "BindShortcuts",
              [this](const char* token) {
                GVariantBuilder options;
                StartOptions(&options, token);
                return g_variant_new("(o@a(sa{sv})sa{sv})", session_.c_str(), ShortcutList(keys_),
                                     "", &options);
              },
              [this](End end, guint32 code, GVariant* results, const std::string& why) {
                if (end == End::kAnswered && (code == 0 || AllBound(results, keys_))) {
                  sessionOwner_ = request_->AnsweredBy();
                  EndAsk(end, 0, {});
                  return;
                }
                Close();
                EndAsk(end, code, why.empty() ? "the desktop portal did not bind the keys" : why);
              });
        });
  });
}

void PortalShortcuts::EndAsk(End end, guint32 code, const std::string& why) {
  Answer answer = Answer::kFailed;
  if (end == End::kAnswered && code < 2) {
    answer = code == 0 ? Answer::kBound : Answer::kRefusedByUser;
  }
  if (const Asked done = std::exchange(asked_, nullptr)) {
    done(answer, end == End::kOwnerChanged, why);  // may ask again
  }
}

bool PortalShortcuts::Bind() {
  if (keys_.empty() || !session_.empty()) {
    return true;
  }
  Answer answer = Answer::kFailed;
  std::string why = "the desktop portal was replaced again and again while asked for the keys";
  AwaitAnyOwner([this, &answer, &why] {
    Ask([this, &answer, &why](Answer got, bool ownerChanged, const std::string& said) {
      answer = got;
      why = ownerChanged ? why : said;
      awaited_ = ownerChanged;
    });
  });
  policy_.Asked(Clock::now());
  policy_.Answered(answer);
  if (answer == Answer::kFailed) {
    Say(why);
  }
  return answer == Answer::kBound;
}

void PortalShortcuts::Rebind() {
  // Each call that stands in the way calls this again once it is over.
  if (!portalThere_ || backEnds_.Closing() || retry_ != 0 || keys_.empty()) {
    return;
  }
  Clock::time_point when;
  switch (policy_.Decide(Clock::now(), when)) {
    case RebindPolicy::Next::kAsk:
      policy_.Asked(Clock::now());
      Ask([this](Answer answer, bool ownerChanged, const std::string& why) {
        if (ownerChanged) {
          policy_.Lost();  // cut short, not answered: the new owner is asked as after a loss
        } else {
          policy_.Answered(answer);
          Say(why);
        }
        Rebind();
      });
      break;
    case RebindPolicy::Next::kWait:
      retry_ = g_timeout_add(
          static_cast<guint>(
              std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count()),
          +[](gpointer self) {
            static_cast<PortalShortcuts*>(self)->retry_ = 0;
            static_cast<PortalShortcuts*>(self)->Rebind();
            return G_SOURCE_REMOVE;
          },
          this);
      break;
    case RebindPolicy::Next::kGiveUp:
      Say("the keys F9, F10 and F11 could not be had again from the desktop portal");
      if (lost_) {
        lost_("the desktop did not give them back");
      }
      break;
    case RebindPolicy::Next::kNothing:
      break;
  }
}

void PortalShortcuts::StopRebinding() {
  if (retry_ != 0) {
    g_source_remove(std::exchange(retry_, 0));
  }
  request_.reset();
}

void PortalShortcuts::OnOwnerChanged(GDBusConnection* /*bus*/, const gchar* /*sender*/,
                                     const gchar* /*path*/, const gchar* /*interface*/,
                                     const gchar* /*signal*/, GVariant* parameters, gpointer self) {
  auto* portal = static_cast<PortalShortcuts*>(self);
  const gchar* old = nullptr;
  const gchar* owner = nullptr;
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)"))) {
    return;
  }
  g_variant_get(parameters, "(&s&s&s)", nullptr, &old, &owner);
  portal->portalThere_ = *owner != '\0';
  if (!portal->session_.empty() && portal->sessionOwner_ == old) {
    // The session went with the portal that made it, but for its back end.
    portal->backEnds_.Close(std::exchange(portal->session_, {}));
    portal->policy_.Lost();
  }
  portal->Rebind();
}

void PortalShortcuts::OnSessionClosed(GDBusConnection* /*bus*/, const gchar* /*sender*/,
                                      const gchar* path, const gchar* /*interface*/,
                                      const gchar* /*signal*/, GVariant* /*parameters*/,
                                      gpointer self) {
  auto* portal = static_cast<PortalShortcuts*>(self);
  if (!portal->session_.empty() && portal->session_ == path) {
    portal->session_.clear();
    portal->policy_.Lost();
    portal->Rebind();
  }
}

void PortalShortcuts::OnActivated(GDBusConnection* /*bus*/, const gchar* /*sender*/,
                                  const gchar* /*path*/, const gchar* /*interface*/,
                                  const gchar* /*signal*/, GVariant* parameters, gpointer self) {
  auto* portal = static_cast<PortalShortcuts*>(self);
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) {
    return;
  }
  const gchar* session = nullptr;
  const gchar* name = nullptr;
  g_variant_get(parameters, "(&o&sta{sv})", &session, &name, nullptr, nullptr);
  int id = 0;
  if (portal->session_ != session || !IdOf(name, id)) {
    return;
  }
  const auto key = portal->keys_.find(id);
  if (key != portal->keys_.end() && portal->delivery_) {
    const auto [modifiers, keyCode] = key->second;
    portal->delivery_(id, static_cast<std::intptr_t>((keyCode << 16U) | (modifiers & 0xFFFFU)));
  }
}

bool PortalShortcuts::Unregister(int id) {
  if (keys_.erase(id) == 0) {
    return false;
  }
  if (keys_.empty()) {
    StopRebinding();
    Close();
  }
  return true;
}

void PortalShortcuts::Close() {
  if (session_.empty()) {
    return;
  }
  // Sent, not awaited: a portal that does not answer must not hold the window or the exit.
  g_dbus_connection_call(bus_, kPortal, session_.c_str(), kSession, "Close", nullptr, nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
  session_.clear();
}

}  // namespace minute_alarm::gtk
