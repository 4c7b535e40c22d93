// System-wide keys on a Wayland session: the desktop portal's GlobalShortcuts. There the X
// grabs see keys only while an XWayland window has the focus; the compositor sees them all.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/gtk/keys/portal_request.h"
#include "platform/gtk/keys/shortcut_list.h"

namespace minute_alarm::gtk {

class PortalShortcuts {
 public:
  // Called once for every Activated signal, with the id and the lParam that WM_HOTKEY would
  // carry. The desktop repeats Activated while a key is held, as Windows repeats WM_HOTKEY.
  using Delivery = std::function<void(int id, std::intptr_t lParam)>;

  // The portal's client on a Wayland session whose portal offers GlobalShortcuts; null
  // elsewhere (the X grabs serve then). Needs no display: it decides which one GTK opens.
  static std::unique_ptr<PortalShortcuts> Connect(const char* appId);
  PortalShortcuts(const PortalShortcuts&) = delete;
  PortalShortcuts& operator=(const PortalShortcuts&) = delete;
  ~PortalShortcuts();

  void SetDelivery(Delivery delivery);
  // Keys are noted one by one and bound together by Bind: the desktop asks its user once,
  // for all of them.
  bool Register(int id, std::uint32_t modifiers, std::uint32_t keyCode);
  // One session holding every key noted; false when the desktop or its user refuses any, or
  // the portal does not reply within a few seconds or leaves the bus before answering.
  bool Bind();
  // The session closes with the last key.
  bool Unregister(int id);

 private:
  PortalShortcuts(GDBusConnection* bus, const char* appId);
  // Creates a session and binds every key noted to it; `done` tells whether all were bound.
  void BindSession(const std::function<void(bool bound)>& done);
  // A session lost (the portal restarted, or closed it) is made again, quietly: the desktop
  // has kept the user's approval.
  void Rebind(int triesLeft);
  void StopRebinding();
  static void OnPortalAppeared(GDBusConnection* bus, const gchar* name, const gchar* owner,
                               gpointer self);
  static void OnPortalVanished(GDBusConnection* bus, const gchar* name, gpointer self);
  static void OnSessionClosed(GDBusConnection* bus, const gchar* sender, const gchar* path,
                              const gchar* interface, const gchar* signal, GVariant* parameters,
                              gpointer self);
  static void OnActivated(GDBusConnection* bus, const gchar* sender, const gchar* path,
                          const gchar* interface, const gchar* signal, GVariant* parameters,
                          gpointer self);
  void Close();

  GDBusConnection* bus_;
  std::string appId_;
  Delivery delivery_;
  PortalKeys keys_;
  std::string session_;
  bool bound_ = false;       // bound at start-up: worth binding again
  bool portalGone_ = false;  // since the portal left the bus
  std::unique_ptr<PortalRequest> request_;
  guint activated_ = 0, closed_ = 0, watch_ = 0, retry_ = 0;
};

}  // namespace minute_alarm::gtk
