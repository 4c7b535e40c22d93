// System-wide keys on a Wayland session: the desktop portal's GlobalShortcuts. There the X
// grabs see keys only while an XWayland window has the focus; the compositor sees them all.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/gtk/keys/back_end_sessions.h"
#include "platform/gtk/keys/portal_request.h"
#include "platform/gtk/keys/rebind_policy.h"
#include "platform/gtk/keys/shortcut_list.h"

namespace minute_alarm::gtk {

class PortalShortcuts {
 public:
  // Called once for every Activated signal, with the id and the lParam that WM_HOTKEY would
  // carry. The desktop repeats Activated while a key is held, as Windows repeats WM_HOTKEY.
  using Delivery = std::function<void(int id, std::intptr_t lParam)>;
  // Called once, when keys the portal lost cannot be had again: why, in words.
  using Lost = std::function<void(const std::string& why)>;

  // The portal's client on a Wayland session whose portal offers GlobalShortcuts; null
  // elsewhere, saying nothing. Needs no display: it decides which one GTK opens.
  static std::unique_ptr<PortalShortcuts> Connect(const char* appId);
  PortalShortcuts(const PortalShortcuts&) = delete;
  PortalShortcuts& operator=(const PortalShortcuts&) = delete;
  ~PortalShortcuts();

  void SetDelivery(Delivery delivery, Lost lost);
  // Keys are noted one by one and bound together by Bind: the desktop asks its user once,
  // for all of them.
  bool Register(int id, std::uint32_t modifiers, std::uint32_t keyCode);
  // One session holding every key noted; false when the desktop or its user refuses any, or
  // the portal does not answer within a few seconds (then one line on stderr says so). A
  // portal replaced meanwhile is asked again.
  bool Bind();
  // The session closes with the last key.
  bool Unregister(int id);

 private:
  using Answer = RebindPolicy::Answer;
  // How an ask ended; `ownerChanged`: cut short by a portal that left or was replaced.
  using Asked = std::function<void(Answer answer, bool ownerChanged, const std::string& why)>;

  PortalShortcuts(GDBusConnection* bus, const char* appId);
  // Whether the portal has GlobalShortcuts, once it is told who the program is.
  bool Offered();
  // Runs `call` on a main context of its own until awaited_ is set (true: the portal was
  // replaced meanwhile, and it runs again, a few times at most); false when it never ended well.
  bool AwaitAnyOwner(const std::function<void()>& call);
  void Introduce(std::function<void(PortalRequest::End end)> then);
  // Introduced, a session is made and every key noted bound to it.
  void Ask(Asked done);
  // The ask's end, as the portal's Response had it (an answer of 0: bound).
  void EndAsk(PortalRequest::End end, guint32 code, const std::string& why);
  // After a loss, as the policy says: ask again, wait, or give up and say so.
  void Rebind();
  void StopRebinding();
  static void OnOwnerChanged(GDBusConnection* bus, const gchar* sender, const gchar* path,
                             const gchar* interface, const gchar* signal, GVariant* parameters,
                             gpointer self);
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
  Lost lost_;
  PortalKeys keys_;
  std::string session_, sessionOwner_;  // and the portal's unique name on the bus
  BackEndSessions backEnds_;
  RebindPolicy policy_;
  bool portalThere_ = true;
  std::unique_ptr<PortalRequest> request_;
  Asked asked_;                                             // the ask under way
  std::function<void(PortalRequest::End end)> introduced_;  // what follows the Register under way
  std::optional<bool> awaited_;  // how a call at start-up ended: with the portal replaced, or not
  guint activated_ = 0, closed_ = 0, owner_ = 0, retry_ = 0;
};

}  // namespace minute_alarm::gtk
