/*
 * Reads an MCI command string and checks the file it names, giving each fault as a sentence and an
 * empty string on success. ParseMciCommand trims blanks, lowercases the verb, strips an element's
 * quotes and fills MciCommand. FindSoundFile then turns that element into a local file name, by
 * decoding a file URI or taking it as it is, and tests it with stat and access. DisplayName and
 * MissingSoundFile shape file names for those sentences. No state is kept between calls.
 */
#include "platform/gtk/sound/mci_command.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace minute_alarm::gtk {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// Appended in place: GCC 12 at -O3 takes `"\"" + std::string` for an overlapping
// copy (a false -Wrestrict, GCC bug 105329), which fails the Release build.
std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted.append(1, '"').append(text).append(1, '"');
  return quoted;
}

std::string Error() { return std::strerror(errno); }

// At most five characters are copied, so a shorter element never matches; the comparison ignores
// case, so "FILE:" counts too.
bool StartsWithFileScheme(std::string_view element) {
  const std::string scheme(element.substr(0, 5));
  return g_ascii_strcasecmp(scheme.c_str(), "file:") == 0;
}

}  // namespace

std::string ParseMciCommand(std::string_view command, MciCommand& parsed) {
  command = TrimBlanks(command);
  if (command.empty()) {
    return "No command was given.";
  }

  std::size_t verb_end = 0;
  // The verb ends at the first blank only, so "play/x" stays one word and is refused as unknown.
  while (verb_end < command.size() && !IsBlank(command[verb_end])) {
    ++verb_end;
  }
  std::string verb(command.substr(0, verb_end));
  for (char& c : verb) {
    c = g_ascii_tolower(c);
  }
  if (verb != "play") {
    return "Unknown command " + Quoted(command.substr(0, verb_end)) +
           ". The only command understood is \"play\".";
  }

  std::string_view element = TrimBlanks(command.substr(verb_end));
  if (!element.empty() && element.front() == '"') {
    // The last quote closes it: a folder's name may hold one.
    const std::size_t close = element.find_last_of('"');
    // With no second quote, find_last_of finds the opening one itself at 0.
    if (close == 0) {
      return "The file name " + std::string(element) + " lacks its closing quote.";
    }
    std::string_view rest = TrimBlanks(element.substr(close + 1));
    if (!rest.empty()) {
      return "Unexpected text after the file name: " + Quoted(rest) + ".";
    }
    // For "\"a b\"" close is 4, so the element becomes the three characters a b; "\"\"" gives an
    // empty element, refused below as a bare play.
    element = element.substr(1, close - 1);
  }
  // Stored before the empty check so the caller sees that a bare "play" was meant; quote faults
  // return earlier and leave verb empty.
  parsed.verb = std::move(verb);
  if (element.empty()) {
    // A sound file that does not exist has no short path, so the program sends a bare
    // "play": say what that most likely means.
    return "The command \"play\" needs the name of a sound file; the sound file may be missing.";
  }

  parsed.element = std::string(element);
  return {};
}

std::string DisplayName(const std::string& path) {
  // A short form through a descriptor is named as the user knows the file.
  const std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr),
                                                         &std::free);
  // Converts a name that is not UTF-8 into readable text for the message.
  gchar* name = g_filename_display_name(real ? real.get() : path.c_str());
  std::string result = Quoted(name);
  g_free(name);
  return result;
}

std::string MissingSoundFile(const std::string& path) {
  gchar* name = g_path_get_basename(path.c_str());
  gchar* folder = g_path_get_dirname(path.c_str());
  std::string fault = "The alarm sound " + DisplayName(name) +
                      " was not found beside the program, in " + DisplayName(folder) +
                      ". Put an MP3 file of that name there.";
  g_free(name);
  g_free(folder);
  return fault;
}

std::string FindSoundFile(const std::string& element, std::string& path) {
  std::string file;
  if (StartsWithFileScheme(element)) {
    GError* error = nullptr;
    gchar* name = g_filename_from_uri(element.c_str(), nullptr, &error);
    if (name == nullptr) {
      std::string message = "Cannot play " + Quoted(element) + ": it is not a usable file URI (" +
                            error->message + ").";
      g_error_free(error);
      return message;
    }
    file = name;
    g_free(name);
  } else {
    file = element;
  }

  const auto cannot = [&file](const std::string& why) {
    return "Cannot play " + DisplayName(file) + ": " + why + kPutAnotherInItsPlace;
  };
  GStatBuf info;
  if (g_stat(file.c_str(), &info) != 0) {
    // errno still holds g_stat's error here, as nothing has run since.
    return cannot(errno == ENOENT ? "the file does not exist."
                                  : "the file cannot be reached (" + Error() + ").");
  }
  if (!S_ISREG(info.st_mode)) {
    return cannot("it is not a file.");
  }
  if (info.st_size == 0) {
    return cannot("the file is empty.");
  }
  if (static_cast<std::uint64_t>(info.st_size) > kMaxSoundFileBytes) {
    // The shift rounds down to whole MiB, so a file just over the limit reads as "64 MiB; the
    // limit is 64 MiB".
    return cannot("the file is too large for an alarm sound (" +
                  std::to_string(info.st_size >> 20) + " MiB; the limit is " +
                  std::to_string(kMaxSoundFileBytes >> 20) + " MiB).");
  }
  if (access(file.c_str(), R_OK) != 0) {
    return cannot("the file cannot be read (" + Error() + ").");
  }
  // path is written only after every check passes, so on a fault it keeps what the caller had.
  path = std::move(file);
  return {};
}

}  // namespace minute_alarm::gtk
