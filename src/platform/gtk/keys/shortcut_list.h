// The keys as the desktop portal lists them: what it is told, and what it answers.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace minute_alarm::gtk {

using PortalKeys = std::map<int, std::pair<std::uint32_t, std::uint32_t>>;  // id -> modifiers, key

// A trigger as desktops write them: "CTRL+ALT+F11"; empty for a key with no name.
std::string Trigger(std::uint32_t modifiers, std::uint32_t keyCode);
// The list BindShortcuts and CreateSession take: each key under its id, with what it does.
GVariant* ShortcutList(const PortalKeys& keys);
// Whether a Response's results list every id of `wanted` as bound.
bool AllBound(GVariant* results, const PortalKeys& wanted);
// The id a shortcut was registered under: its whole name, digits only.
bool IdOf(const char* name, int& id);

}  // namespace minute_alarm::gtk
