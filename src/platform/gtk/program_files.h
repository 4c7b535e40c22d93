// The program's directory and the "short" form of a path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace minute_alarm::gtk {

// The directory of the running executable with symlinks resolved, so a link in /usr/bin still
// finds what lies beside the real binary; empty when /proc cannot tell. A path that is not
// UTF-8, which the program's text cannot carry, is given as a link to the directory.
std::string ProgramDirectory();

// Linux has no 8.3 names. What stands in for one is the canonical path where it fits in
// `length` UTF-16 units with its NUL; else, whatever its length or script, a form of a few
// dozen that the kernel resolves to the same file ("/proc/self/fd/N/test.mp3", through its
// directory held open). Writes it NUL-ended into buffer and gives its length; for a missing
// file gives 0 and leaves buffer untouched.
std::uint32_t ShortPath(std::u16string_view longPath, char16_t* buffer, std::uint32_t length);

}  // namespace minute_alarm::gtk
