/*
 * Puts the key table into the shapes the GlobalShortcuts portal takes, and reads its answers back.
 * Each key goes out under its id in plain decimal; AllBound and IdOf match names against that same
 * form, so all three must agree on it.
 */
#include "platform/gtk/keys/shortcut_list.h"

#include <X11/Xlib.h>

#include <charconv>
#include <string_view>

#include "hotkeys/hotkeys.h"
#include "platform/gtk/keys/key_codes.h"
#include "platform/utf_text.h"

namespace minute_alarm::gtk {

std::string Trigger(std::uint32_t modifiers, std::uint32_t keyCode) {
  std::string trigger;
  // Modifiers are written in this fixed order whatever the bits: control, alt and F11 give
  // "CTRL+ALT+F11".
  for (const auto& [bit, name] : {std::pair{kModControl, "CTRL+"}, std::pair{kModAlt, "ALT+"},
                                  std::pair{kModShift, "SHIFT+"}, std::pair{kModWin, "LOGO+"}}) {
    if ((modifiers & bit) != 0) {
      trigger += name;
    }
  }
  const char* key = XKeysymToString(KeysymFromVirtualKey(keyCode));
  // A key X has no name for empties the whole trigger, modifiers too, and Register then refuses
  // that key.
  return key != nullptr ? trigger + key : std::string();
}

GVariant* ShortcutList(const PortalKeys& keys) {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa{sv})"));
  for (const auto& [id, key] : keys) {
    GVariantBuilder details;
    g_variant_builder_init(&details, G_VARIANT_TYPE_VARDICT);
    const std::string trigger = Trigger(key.first, key.second);
    // What the desktop lists where its user rebinds the keys.
    const std::string description = Utf8FromUtf16(HotKeyDescription(id));
    g_variant_builder_add(&details, "{sv}", "description",
                          g_variant_new_string(description.c_str()));
    g_variant_builder_add(&details, "{sv}", "preferred_trigger",
                          g_variant_new_string(trigger.c_str()));
    g_variant_builder_add(&list, "(sa{sv})", std::to_string(id).c_str(), &details);
  }
  return g_variant_builder_end(&list);
}

// Some portals answer 2 ("ended otherwise") even when they bound the keys, and tell so only here.
bool AllBound(GVariant* results, const PortalKeys& wanted) {
  // The lookup returns a new reference, or null when the entry is absent or of another type; it is
  // released after the count.
  GVariant* bound = results != nullptr
                        ? g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"))
                        : nullptr;
  if (bound == nullptr) {
    return false;
  }
  std::size_t found = 0;
  for (const auto& [id, key] : wanted) {
    GVariantIter iter;
    const gchar* name = nullptr;
    g_variant_iter_init(&iter, bound);
    while (g_variant_iter_next(&iter, "(&s@a{sv})", &name, nullptr)) {
      // Wanted ids 1 and 2 against an answer listing "1", "2" and "7" count 2, the size of wanted:
      // all bound.
      found += std::to_string(id) == name ? 1 : 0;
    }
  }
  g_variant_unref(bound);
  return found == wanted.size();
}

bool IdOf(const char* name, int& id) {
  const std::string_view text(name);
  // "12" gives 12; "", "12a", an overflowing number and "-3", which from_chars would parse, all
  // give false.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  return error == std::errc() && end == text.data() + text.size() && !text.empty() &&
         text.front() != '-';
}

}  // namespace minute_alarm::gtk
