/*
 * Copies text unit by unit between char16_t and wchar_t, which the assertion below ties to the
 * same size, so UTF-16 passes through unchanged.
 */
#include "platform/win32/text.h"

namespace minute_alarm::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows text is UTF-16");

std::wstring Wide(std::u16string_view text) { return {text.begin(), text.end()}; }

std::u16string FromWide(std::wstring_view text) { return {text.begin(), text.end()}; }

}  // namespace minute_alarm::win32
