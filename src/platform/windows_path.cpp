#include "platform/windows_path.h"

namespace minute_alarm {

std::u16string DirectoryOfFile(std::u16string_view path) {
  const std::size_t separator = path.find_last_of(u"\\/");
  if (separator == std::u16string_view::npos) {
    return std::u16string(path);
  }
  // Only a drive's root keeps its separator ("C:\", "\\?\C:\"): without it, "C:" would name
  // the drive's current directory. A share's root ("\\server\share") has none to keep.
  const bool driveRoot = separator > 0 && path[separator - 1] == u':';
  return std::u16string(path.substr(0, driveRoot ? separator + 1 : separator));
}

}  // namespace minute_alarm
