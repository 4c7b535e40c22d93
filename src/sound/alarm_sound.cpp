/*
 * Builds the MCI play command for test.mp3 in the program's directory, using the path's short
 * form. The command is either sent through the platform or announced to it in advance. ToShortPath
 * turns the fixed buffer the platform fills into text.
 */
#include "sound/alarm_sound.h"

#include <string>

#include "platform/platform.h"

namespace minute_alarm {

namespace {

std::u16string TrimSpaces(const std::u16string& text) {
  const std::size_t first = text.find_first_not_of(u' ');
  if (first == std::u16string::npos) {
    return {};
  }
  const std::size_t last = text.find_last_not_of(u' ');
  return text.substr(first, last - first + 1);
}

}  // namespace

std::u16string ToShortPath(const std::u16string& longPath) {
  Platform& platform = ThePlatform();
  // Prefilled with spaces: a written NUL ends the text, a write without one leaves trailing spaces
  // to trim, and nothing written leaves only spaces, which trim to empty.
  std::u16string shortPath(kShortPathBufferLength, u' ');
  platform.GetShortPathNameW(longPath, shortPath.data(), kShortPathBufferLength);
  const std::size_t nul = shortPath.find(u'\0');
  if (nul != std::u16string::npos) {
    return shortPath.substr(0, nul);
  }
  return TrimSpaces(shortPath);
}

namespace {

std::u16string AlarmCommand() {
  Platform& platform = ThePlatform();
  std::u16string path = platform.ProgramDirectory();
  path += platform.PathSeparator();
  path += u"test.mp3";

  // Built afresh at each call, so a moved program or a changed short name is picked up at the next
  // alarm.
  const std::u16string shortPath = ToShortPath(path);
  std::u16string command = u"play ";
  // Volumes without 8.3 names give the long form back; a space would split
  // it into a device name and stray words.
  if (shortPath.find(u' ') != std::u16string::npos) {
    command += u'"' + shortPath + u'"';
  } else {
    command += shortPath;
  }
  return command;
}

}  // namespace

void PlayAlarm() { ThePlatform().mciExecute(AlarmCommand()); }

void ExpectAlarm() { ThePlatform().ExpectCommand(AlarmCommand()); }

}  // namespace minute_alarm
