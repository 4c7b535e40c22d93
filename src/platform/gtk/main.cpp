// Minute Alarm on a Linux desktop.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <utility>

#include "app/form1.h"
#include "hotkeys/hotkeys.h"
#include "platform/gtk/gtk_platform.h"
#include "platform/gtk/keys/portal_shortcuts.h"
#include "platform/gtk/sound/mci.h"
#include "platform/gtk/window/app_identity.h"
#include "platform/gtk/window/error_box.h"

namespace {

void Say(const char* what) { std::fprintf(stderr, "%s: %s\n", g_get_prgname(), what); }

// Where the keys come from, said where the user should know: the desktop's portal; grabs on
// the X root, which reach the program everywhere on an X11 session and on a Wayland session
// only while an X11 window has the focus; false, after a box, where there is neither.
bool KeysCanBeHad(bool portal) {
  if (portal || g_getenv("WAYLAND_DISPLAY") == nullptr) {
    return true;
  }
  if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) {
    Say("no desktop portal offers global shortcuts here: F9, F10 and F11 work only while an X11 "
        "window has the focus.");
    return true;
  }
  const char* why =
      "Minute Alarm cannot have its keys F9, F10 and F11 on this desktop: it offers them neither "
      "through its portal (GlobalShortcuts) nor through an X server (XWayland).";
  Say(why);
  minute_alarm::gtk::ShowStartUpRefusal(why);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Desktop tools and accessibility find the program by this name.
  g_set_prgname("minute-alarm");
  // Where the desktop's portal carries the keys the window is the desktop's own, drawn at the
  // screen's scale (an X server need not even be there); elsewhere it is an X11 window, as the
  // keys are grabs on the X root, and under Wayland it goes through XWayland. The choice is the
  // program's: a GDK_BACKEND from a shell profile would overrule it. Set aside first, as the
  // environment must not change once the bus below has started its thread.
  g_unsetenv("GDK_BACKEND");
  auto portal = minute_alarm::gtk::PortalShortcuts::Connect(MINUTE_ALARM_APP_ID);
  gdk_set_allowed_backends(portal ? "wayland,x11" : "x11,wayland");
  if (gtk_init_check(&argc, &argv) == FALSE) {
    Say("cannot open a window: no X11 or Wayland display could be opened.");
    return 1;
  }
  minute_alarm::gtk::IdentifyWindows();
  if (!KeysCanBeHad(portal != nullptr)) {
    return 1;
  }

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  {
    minute_alarm::gtk::GtkPlatform platform(loop, std::move(portal));
    minute_alarm::InstallPlatform(&platform);
    minute_alarm::StartUp();
    if (platform.WindowAlive() && !platform.BindHotKeys()) {
      minute_alarm::HotKeysRefused();
    }
    // StartUp closes the window when a hot key is taken; it is never shown then.
    if (platform.WindowAlive()) {
      platform.ShowWindow();
      g_main_loop_run(loop);
    }
    minute_alarm::gtk::ShutDownMci();
    minute_alarm::InstallPlatform(nullptr);
  }
  g_main_loop_unref(loop);
  return 0;
}
