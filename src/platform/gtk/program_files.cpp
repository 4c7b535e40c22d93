#include "platform/gtk/program_files.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/utf_text.h"

namespace minute_alarm::gtk {

namespace {

bool IsUtf8(const std::string& text) {
  return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr) != FALSE;
}

std::string Canonical(const std::string& path) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                             &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

std::string Part(const std::string& path, gchar* (*part)(const gchar*)) {
  gchar* const found = part(path.c_str());
  std::string result(found);
  g_free(found);
  return result;
}

// A name for a directory that stays a few characters long whatever its path: the directory is
// held open, and the kernel resolves the descriptor's entry to it. One is enough, as the
// program only ever asks about the directory it lies in.
std::string DirectoryLink(const std::string& directory) {
  static std::string held;
  static int descriptor = -1;
  if (directory != held) {
    if (descriptor >= 0) {
      close(descriptor);
    }
    descriptor = open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    held = descriptor >= 0 ? directory : std::string();
  }
  return descriptor >= 0 ? "/proc/self/fd/" + std::to_string(descriptor) : directory;
}

}  // namespace

std::string ProgramDirectory() {
  const std::string program = Canonical("/proc/self/exe");
  if (program.empty()) {
    return {};
  }
  const std::string directory = Part(program, g_path_get_dirname);
  return IsUtf8(directory) ? directory : DirectoryLink(directory);
}

std::uint32_t ShortPath(std::u16string_view longPath, char16_t* buffer, std::uint32_t length) {
  const std::string path = Canonical(Utf8FromUtf16(longPath));
  if (path.empty()) {
    return 0;
  }
  std::u16string text = Utf16FromUtf8(path);
  if (!IsUtf8(path) || text.size() >= length) {
    text = Utf16FromUtf8(DirectoryLink(Part(path, g_path_get_dirname)) + "/" +
                         Part(path, g_path_get_basename));
  }
  if (text.size() >= length) {
    return 0;
  }
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = u'\0';
  return static_cast<std::uint32_t>(text.size());
}

}  // namespace minute_alarm::gtk
