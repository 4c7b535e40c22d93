// An MPEG audio file as the player reads it: 16-bit samples at the file's own rate and
// channel count, decoded by libmpg123.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "platform/gtk/sound/sound_libraries.h"

namespace minute_alarm::gtk {

class MpegFile {
 public:
  explicit MpegFile(const SoundLibraries& lib) : lib_(lib) {}

  // Opens the file and reads as far as its format; the fault in words (completing "Cannot
  // play FILE: ") when it cannot. At the `wanted` rate where it is one of MPEG's (resampled as
  // it is decoded), else at the file's own.
  bool Open(const std::string& path, std::uint32_t wanted, std::string& fault);
  const pa_sample_spec& Format() const { return format_; }

  enum class Read { kMore, kDone, kFault };
  // Decodes up to `size` bytes into buffer; kFault sets `fault`.
  Read Next(unsigned char* buffer, std::size_t size, std::size_t& decoded, std::string& fault);

 private:
  struct Closer {
    const SoundLibraries* lib;
    void operator()(mpg123_handle* decoder) const;
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  const SoundLibraries& lib_;
  // mpg123's own reader asks the system for each byte while it hunts for a frame: thousands of
  // calls, at the tick, for a file that is not MPEG audio. Through stdio's buffer they are few.
  std::unique_ptr<std::FILE, Closer> file_{nullptr, Closer{&lib_}};  // outlives the decoder
  std::unique_ptr<mpg123_handle, Closer> decoder_{nullptr, Closer{&lib_}};
  pa_sample_spec format_{};
};

}  // namespace minute_alarm::gtk
