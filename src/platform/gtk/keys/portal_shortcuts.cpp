#include "platform/gtk/keys/portal_shortcuts.h"

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "platform/gtk/keys/portal_request.h"
#include "platform/gtk/keys/shortcut_list.h"

namespace minute_alarm::gtk {
namespace {

constexpr char kShortcuts[] = "org.freedesktop.portal.GlobalShortcuts";
constexpr char kSession[] = "org.freedesktop.portal.Session";
// A portal back after a restart may take a moment to serve: tries, and the time between them.
constexpr int kRebindTries = 3;
constexpr guint kRebindAfterSeconds = 2;

// A program outside a sandbox tells the portal who it is, before anything else it asks, where
// the portal has the registry; a portal started again has to be told again.
void Introduce(GDBusConnection* bus, const char* appId, bool wait) {
  GVariant* const arguments = g_variant_new("(sa{sv})", appId, nullptr);
  constexpr char kRegistry[] = "org.freedesktop.host.portal.Registry";
  if (!wait) {
    g_dbus_connection_call(bus, kPortal, kPortalPath, kRegistry, "Register", arguments, nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    return;
  }
  GVariant* registered =
      g_dbus_connection_call_sync(bus, kPortal, kPortalPath, kRegistry, "Register", arguments,
                                  nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (registered != nullptr) {
    g_variant_unref(registered);
  }
}

// A request's options, its handle token first.
void StartOptions(GVariantBuilder* options, const char* token) {
  g_variant_builder_init(options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(options, "{sv}", "handle_token", g_variant_new_string(token));
}

}  // namespace

std::unique_ptr<PortalShortcuts> PortalShortcuts::Connect(const char* appId) {
  if (g_getenv("WAYLAND_DISPLAY") == nullptr) {
    return nullptr;
  }
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  // A program outside a sandbox tells the portal who it is, before anything else it asks,
  // where the portal has the registry.
  if (bus != nullptr) {
    Introduce(bus, appId, true);
  }
  GVariant* version = bus == nullptr
                          ? nullptr
                          : g_dbus_connection_call_sync(
                                bus, kPortal, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
                                g_variant_new("(ss)", kShortcuts, "version"), nullptr,
                                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (version == nullptr) {
    std::fprintf(stderr,
                 "%s: no desktop portal offers global shortcuts here: F9, F10 and F11 work only "
                 "while an X11 window has the focus.\n",
                 g_get_prgname());
    if (bus != nullptr) {
      g_object_unref(bus);
    }
    return nullptr;
  }
  g_variant_unref(version);
  return std::unique_ptr<PortalShortcuts>(new PortalShortcuts(bus, appId));
}

PortalShortcuts::PortalShortcuts(GDBusConnection* bus, const char* appId)
    : bus_(bus), appId_(appId) {
  // Any session's: the one in use is known only later, and changes when made again.
  activated_ = g_dbus_connection_signal_subscribe(bus_, kPortal, kShortcuts, "Activated",
                                                  kPortalPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                  OnActivated, this, nullptr);
  closed_ =
      g_dbus_connection_signal_subscribe(bus_, kPortal, kSession, "Closed", nullptr, nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, OnSessionClosed, this, nullptr);
  watch_ = g_bus_watch_name_on_connection(bus_, kPortal, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                          OnPortalAppeared, OnPortalVanished, this, nullptr);
}

void PortalShortcuts::SetDelivery(Delivery delivery) { delivery_ = std::move(delivery); }

PortalShortcuts::~PortalShortcuts() {
  StopRebinding();
  g_bus_unwatch_name(watch_);
  g_dbus_connection_signal_unsubscribe(bus_, activated_);
  g_dbus_connection_signal_unsubscribe(bus_, closed_);
  Close();
  g_object_unref(bus_);
}

bool PortalShortcuts::Register(int id, std::uint32_t modifiers, std::uint32_t keyCode) {
  if (!session_.empty() || Trigger(modifiers, keyCode).empty()) {
    return false;
  }
  keys_[id] = {modifiers, keyCode};
  return true;
}

void PortalShortcuts::BindSession(const std::function<void(bool bound)>& done) {
  // The shortcuts go with the session too: older portals bind only those.
  request_ = std::make_unique<PortalRequest>(
      bus_, kShortcuts, "CreateSession",
      [this](const char* token) {
        GVariantBuilder options;
        StartOptions(&options, token);
        g_variant_builder_add(&options, "{sv}", "session_handle_token",
                              g_variant_new_string(token));
        g_variant_builder_add(&options, "{sv}", "shortcuts", ShortcutList(keys_));
        return g_variant_new("(a{sv})", &options);
      },
      [this, done](bool answered, guint32 code, GVariant* results) {
        const gchar* session = nullptr;
        if (!answered || code != 0 ||
            !(g_variant_lookup(results, "session_handle", "&s", &session) ||
              g_variant_lookup(results, "session_handle", "&o", &session))) {
          done(false);
          return;
        }
        session_ = session;
        request_ = std::make_unique<PortalRequest>(
            bus_, kShortcuts, "BindShortcuts",
            [this](const char* token) {
              GVariantBuilder options;
              StartOptions(&options, token);
              return g_variant_new("(o@a(sa{sv})sa{sv})", session_.c_str(), ShortcutList(keys_), "",
                                   &options);
            },
            [this, done](bool answered, guint32 code, GVariant* results) {
              done(answered && (code == 0 || AllBound(results, keys_)));
            });
      });
}

bool PortalShortcuts::Bind() {
  if (keys_.empty() || !session_.empty()) {
    return true;
  }
  std::optional<bool> bound;
  PortalRequest::Await([&] { BindSession([&bound](bool all) { bound = all; }); },
                       [&bound] { return bound.has_value(); });
  request_.reset();
  bound_ = bound.value_or(false);
  return bound_;
}

void PortalShortcuts::Rebind(int triesLeft) {
  Close();
  if (keys_.empty() || !bound_) {
    return;
  }
  BindSession([this, triesLeft](bool all) {
    if (all || triesLeft <= 1) {
      if (!all) {
        std::fprintf(stderr, "%s: the desktop portal came back but did not bind the keys again\n",
                     g_get_prgname());
      }
      return;
    }
    retry_ = g_timeout_add_seconds(
        kRebindAfterSeconds,
        +[](gpointer self) {
          auto* portal = static_cast<PortalShortcuts*>(self);
          portal->retry_ = 0;
          portal->Rebind(kRebindTries - 1);
          return G_SOURCE_REMOVE;
        },
        this);
  });
}

void PortalShortcuts::StopRebinding() {
  if (retry_ != 0) {
    g_source_remove(std::exchange(retry_, 0));
  }
  request_.reset();
}

void PortalShortcuts::OnPortalAppeared(GDBusConnection* /*bus*/, const gchar* /*name*/,
                                       const gchar* /*owner*/, gpointer self) {
  auto* portal = static_cast<PortalShortcuts*>(self);
  if (std::exchange(portal->portalGone_, false)) {
    Introduce(portal->bus_, portal->appId_.c_str(), false);
    portal->Rebind(kRebindTries);
  }
}

void PortalShortcuts::OnPortalVanished(GDBusConnection* /*bus*/, const gchar* /*name*/,
                                       gpointer self) {
  auto* portal = static_cast<PortalShortcuts*>(self);
  portal->portalGone_ = true;
  portal->StopRebinding();
  portal->session_.clear();  // went with the portal
}

void PortalShortcuts::OnSessionClosed(GDBusConnection* /*bus*/, const gchar* /*sender*/,
                                      const gchar* path, const gchar* /*interface*/,
                                      const gchar* /*signal*/, GVariant* /*parameters*/,
                                      gpointer self) {
  auto* portal = static_cast<PortalShortcuts*>(self);
  if (!portal->session_.empty() && portal->session_ == path) {
    portal->session_.clear();
    portal->StopRebinding();
    portal->Rebind(kRebindTries);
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
