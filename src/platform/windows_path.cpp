#include "platform/windows_path.h"

namespace minute_alarm {

namespace {

constexpr std::u16string_view kSeparators = u"\\/";

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Past the n-th separator from `from`, or the whole length when there are fewer.
std::size_t PastComponents(std::u16string_view path, std::size_t from, int n) {
  std::size_t at = from;
  for (int i = 0; i < n; ++i) {
    const std::size_t separator = path.find_first_of(kSeparators, at);
    if (separator == std::u16string_view::npos) {
      return path.size();
    }
    at = separator + 1;
  }
  return at;
}

// The length of the part no directory may be cut below: "C:\", "\\?\C:\", "\\server\share".
std::size_t RootLength(std::u16string_view path) {
  std::size_t start = 0;
  bool share = false;
  if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) &&
      (path[2] == u'?' || path[2] == u'.') && IsSeparator(path[3])) {
    start = 4;
    if (path.substr(start, 4) == u"UNC\\") {
      start += 4;
      share = true;
    }
  } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    start = 2;
    share = true;
  }
  if (share) {
    // Server and share name; the separator after them belongs to the directory below.
    const std::size_t end = PastComponents(path, start, 2);
    return end < path.size() || IsSeparator(path.back()) ? end - 1 : end;
  }
  if (path.size() >= start + 3 && path[start + 1] == u':' && IsSeparator(path[start + 2])) {
    return start + 3;
  }
  return start;
}

}  // namespace

std::u16string DirectoryOfFile(std::u16string_view path) {
  const std::size_t separator = path.find_last_of(kSeparators);
  if (separator == std::u16string_view::npos) {
    return std::u16string(path);
  }
  const std::size_t root = RootLength(path);
  return std::u16string(path.substr(0, separator < root ? root : separator));
}

}  // namespace minute_alarm
