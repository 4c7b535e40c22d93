#include "platform/gtk/window/app_identity.h"

#include <gdk/gdkwayland.h>
#include <gtk/gtk.h>

#include <string>

#include "platform/gtk/program_files.h"

namespace minute_alarm::gtk {
namespace {

// Every window, boxes included, carries the icon: the installed theme's, or the copy beside
// the program when it runs from its build tree. Loading it (an image loader, a file, the
// theme's index) once the first window is up lets that window come a few ms sooner. GTK
// gives a default icon only to windows realized after it, so the ones already there get it
// here.
gboolean SetIcon(gpointer /*unused*/) {
  const std::string beside = minute_alarm::gtk::ProgramDirectory() + "/" MINUTE_ALARM_APP_ID ".png";
  if (!g_file_test(beside.c_str(), G_FILE_TEST_IS_REGULAR) ||
      gtk_window_set_default_icon_from_file(beside.c_str(), nullptr) == FALSE) {
    gtk_window_set_default_icon_name(MINUTE_ALARM_APP_ID);
  }
  GList* const icons = gtk_window_get_default_icon_list();  // none when the theme's is named
  GList* const windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) {
    if (icons != nullptr) {
      gtk_window_set_icon_list(GTK_WINDOW(item->data), icons);
    } else {
      gtk_window_set_icon_name(GTK_WINDOW(item->data), MINUTE_ALARM_APP_ID);
    }
  }
  g_list_free(windows);
  g_list_free(icons);
  return G_SOURCE_REMOVE;
}

// GTK sends the program's name as the application ID when it makes a Wayland toplevel, which
// it does as the window maps: only then can the ID be put right. "map" runs its class handler
// first, so the hook comes after the toplevel exists.
gboolean SetApplicationId(GSignalInvocationHint* /*hint*/, guint /*count*/, const GValue* values,
                          gpointer /*unused*/) {
  auto* const widget = static_cast<GObject*>(g_value_get_object(&values[0]));
  GdkWindow* const surface =
      GTK_IS_WINDOW(widget) ? gtk_widget_get_window(GTK_WIDGET(widget)) : nullptr;
  if (surface != nullptr && GDK_IS_WAYLAND_WINDOW(surface)) {
    gdk_wayland_window_set_application_id(surface, MINUTE_ALARM_APP_ID);
  }
  return TRUE;
}

}  // namespace

void IdentifyWindows() {
  // Docks, window lists and the desktop file match an X11 window by its class.
  gdk_set_program_class(MINUTE_ALARM_APP_ID);
  if (GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default())) {
    g_type_class_unref(g_type_class_ref(GTK_TYPE_WINDOW));  // the signal exists once it has a class
    g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, SetApplicationId,
                               nullptr, nullptr);
  }
  g_idle_add_full(G_PRIORITY_LOW, SetIcon, nullptr, nullptr);
}

}  // namespace minute_alarm::gtk
