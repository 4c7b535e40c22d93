// Windows path rules, kept portable so that they run under test anywhere.
#pragma once

#include <string>
#include <string_view>

namespace minute_alarm {

// The directory part of a full file path. No trailing '\' except at a drive root ("C:\",
// "\\?\C:\"); a share's root stays as it is named ("\\server\share").
std::u16string DirectoryOfFile(std::u16string_view path);

}  // namespace minute_alarm
