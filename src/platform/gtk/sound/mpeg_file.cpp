/*
 * Decodes an MPEG audio file with libmpg123, reached through the SoundLibraries table, into signed
 * 16-bit native-endian samples for a PulseAudio stream. Open must come first: it opens the file
 * through stdio, creates the decoder, limits its output formats, has it read the FILE through
 * ReadFile and SeekFile, and records the resulting format in format_. Next is then called over and
 * over, each call filling the caller's buffer and saying whether more follows, the sound is done
 * or a fault has occurred.
 */
#include "platform/gtk/sound/mpeg_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace minute_alarm::gtk {

namespace {

mpg123_ssize_t ReadFile(void* file, void* buffer, std::size_t size) {
  auto* const stream = static_cast<std::FILE*>(file);
  const std::size_t read = std::fread(buffer, 1, size, stream);
  // A short count at end of file comes back as is, and 0 with no error flag means end of input; -1
  // is given only when fread got nothing because the stream's error flag is set.
  return read == 0 && std::ferror(stream) != 0 ? -1 : static_cast<mpg123_ssize_t>(read);
}

off_t SeekFile(void* file, off_t offset, int whence) {
  auto* const stream = static_cast<std::FILE*>(file);
  // On success the new absolute position from ftello is returned, not fseeko's 0, because the
  // reader's seek callback reports where the stream now stands.
  return fseeko(stream, offset, whence) == 0 ? ftello(stream) : -1;
}

}  // namespace

// The handle is closed before it is deleted, so the decoder lets go of the FILE before its own
// memory goes.
void MpegFile::Closer::operator()(mpg123_handle* decoder) const {
  lib->mpg123_close(decoder);
  lib->mpg123_delete(decoder);
}

bool MpegFile::Open(const std::string& path, std::uint32_t wanted, std::string& fault) {
  // The "e" in the mode is glibc's close-on-exec flag, so a child process does not inherit the
  // descriptor.
  file_.reset(std::fopen(path.c_str(), "rbe"));
  if (!file_) {
    fault = std::string("the file cannot be opened (") + std::strerror(errno) + ").";
    return false;
  }
  int code = MPG123_OK;
  decoder_.reset(lib_.mpg123_new(nullptr, &code));
  if (!decoder_) {
    fault =
        std::string("the MPEG decoder did not start (") + lib_.mpg123_plain_strerror(code) + ").";
    return false;
  }
  mpg123_handle* const decoder = decoder_.get();
  lib_.mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  // Only 16-bit samples, at the rate asked for or else any, and the file's channel count,
  // which is what the stream is then opened with.
  lib_.mpg123_format_none(decoder);
  const long* rates = nullptr;
  std::size_t count = 0;
  lib_.mpg123_rates(&rates, &count);
  // If `wanted` is among the decoder's rates, only that rate is enabled below; if it is not, say
  // 12345, find returns the end and every listed rate is enabled, so the file plays at its own
  // rate.
  const bool anyRate = std::find(rates, rates + count, static_cast<long>(wanted)) == rates + count;
  for (std::size_t i = 0; i < count; ++i) {
    if (anyRate || rates[i] == static_cast<long>(wanted)) {
      lib_.mpg123_format(decoder, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
  }
  // The || stops at the first failure, so the FILE is opened only once the custom reader is in
  // place.
  if (lib_.mpg123_replace_reader_handle(decoder, ReadFile, SeekFile, nullptr) != MPG123_OK ||
      lib_.mpg123_open_handle(decoder, file_.get()) != MPG123_OK) {
    fault = std::string("the file cannot be opened (") + lib_.mpg123_strerror(decoder) + ").";
    return false;
  }
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  // Asking for the format makes the decoder parse up to the first frame, so a file that is not
  // MPEG audio fails here rather than in Next.
  if (lib_.mpg123_getformat(decoder, &rate, &channels, &encoding) != MPG123_OK) {
    fault = "it is not MPEG audio, or it is damaged.";
    return false;
  }
  // The encoding is not checked because only signed 16-bit was enabled; channels is 1 or 2, which
  // fits the narrow field.
  format_ = {PA_SAMPLE_S16NE, static_cast<std::uint32_t>(rate),
             static_cast<std::uint8_t>(channels)};
  return true;
}

MpegFile::Read MpegFile::Next(unsigned char* buffer, std::size_t size, std::size_t& decoded,
                              std::string& fault) {
  // Cleared first so the count is defined even on a path where mpg123_read writes nothing to it.
  decoded = 0;
  const int result = lib_.mpg123_read(decoder_.get(), buffer, size, &decoded);
  if (result == MPG123_DONE) {
    return Read::kDone;
  }
  if (result == MPG123_NEW_FORMAT) {
    // Followed only where it changes nothing the stream has.
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (lib_.mpg123_getformat(decoder_.get(), &rate, &channels, &encoding) != MPG123_OK ||
        rate != static_cast<long>(format_.rate) || channels != format_.channels) {
      fault = "its sound changes format partway, which is not supported.";
      return Read::kFault;
    }
    // A format change that keeps rate and channels yields kMore, possibly with zero bytes decoded,
    // and the caller simply calls again.
    return Read::kMore;
  }
  if (result != MPG123_OK) {
    fault = std::string("the file is damaged (") + lib_.mpg123_strerror(decoder_.get()) + ").";
    return Read::kFault;
  }
  return Read::kMore;
}

}  // namespace minute_alarm::gtk
