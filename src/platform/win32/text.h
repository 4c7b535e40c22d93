// Text between the program's UTF-16 and what Windows calls take.
#pragma once

#include <string>
#include <string_view>

namespace minute_alarm::win32 {

// A NUL-ended copy for the W calls.
std::wstring Wide(std::u16string_view text);
std::u16string FromWide(std::wstring_view text);

}  // namespace minute_alarm::win32
