#include "platform/gtk/sound/mci_player.h"

#include <glib/gstdio.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gtk/sound/mci_command.h"
#include "platform/gtk/sound/pulse_output.h"
#include "platform/gtk/sound/sound_libraries.h"

namespace minute_alarm::gtk {
namespace {

// Decoded sound is handed over in pieces of this length.
constexpr long kPiecesPerSecond = 100;

struct DecoderDeleter {
  const SoundLibraries* lib;
  void operator()(mpg123_handle* decoder) const {
    lib->mpg123_close(decoder);
    lib->mpg123_delete(decoder);
  }
};
using Decoder = std::unique_ptr<mpg123_handle, DecoderDeleter>;

// mpg123's own reader asks the system for each byte while it hunts for a frame: thousands of
// calls, at the tick, for a file that is not MPEG audio. Through stdio's buffer they are few.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

mpg123_ssize_t ReadFile(void* file, void* buffer, std::size_t size) {
  auto* const stream = static_cast<std::FILE*>(file);
  const std::size_t read = std::fread(buffer, 1, size, stream);
  return read == 0 && std::ferror(stream) != 0 ? -1 : static_cast<mpg123_ssize_t>(read);
}

// A format change inside the file is followed only where it changes nothing the stream has.
bool SameFormat(const SoundLibraries& lib, mpg123_handle* decoder, long rate, int channels) {
  long newRate = 0;
  int newChannels = 0;
  int encoding = 0;
  return lib.mpg123_getformat(decoder, &newRate, &newChannels, &encoding) == MPG123_OK &&
         newRate == rate && newChannels == channels;
}

off_t SeekFile(void* file, off_t offset, int whence) {
  auto* const stream = static_cast<std::FILE*>(file);
  return fseeko(stream, offset, whence) == 0 ? ftello(stream) : -1;
}

// Lets the decoder produce only 16-bit samples, at whatever rate and channel count the file
// has, which is what the stream is then opened with.
void AllowOnlySigned16(const SoundLibraries& lib, mpg123_handle* decoder) {
  lib.mpg123_format_none(decoder);
  const long* rates = nullptr;
  std::size_t count = 0;
  lib.mpg123_rates(&rates, &count);
  for (std::size_t i = 0; i < count; ++i) {
    lib.mpg123_format(decoder, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  }
}

// Tells a file from the one that stood at the same path before: a user who fixes the
// alarm sound by replacing the file must hear the new one at the next alarm, even while
// the old one (a long file, say) is still playing.
std::string FileVersion(const std::string& path) {
  GStatBuf info;
  if (g_stat(path.c_str(), &info) != 0) {
    return {};
  }
  return std::to_string(info.st_dev) + ':' + std::to_string(info.st_ino) + ':' +
         std::to_string(info.st_size) + ':' + std::to_string(info.st_mtim.tv_sec) + '.' +
         std::to_string(info.st_mtim.tv_nsec) + ':' + std::to_string(info.st_ctim.tv_sec) + '.' +
         std::to_string(info.st_ctim.tv_nsec);
}

}  // namespace

MciPlayer::MciPlayer(FaultSink on_fault) : on_fault_(on_fault), worker_([this] { Run(); }) {}

MciPlayer::~MciPlayer() {
  Stop(std::chrono::milliseconds::zero());
  worker_.join();
}

bool MciPlayer::Stop(std::chrono::milliseconds grace) {
  std::unique_lock lock(mutex_);
  quit_ = true;
  interrupt_ = true;
  WakeWorker();
  return end_.wait_for(lock, grace, [this] { return ended_; });
}

void MciPlayer::Play(const std::string& path) {
  Sound sound{path, FileVersion(path), PulseOutput::Clock::now()};
  {
    std::lock_guard lock(mutex_);
    const bool going_on = pending_ ? *pending_ == sound : (playing_ == sound && !interrupt_);
    if (going_on) {
      return;
    }
    pending_ = std::move(sound);
    if (playing_) {
      interrupt_ = true;
    }
    WakeWorker();
  }
}

void MciPlayer::WakeWorker() {
  wake_.notify_one();
  if (wakeable_ != nullptr) {
    wakeable_->Wakeup();
  }
}

void MciPlayer::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return quit_ || pending_.has_value(); });
    if (quit_) {
      wakeable_ = nullptr;
      lock.unlock();
      output_.reset();
      lock.lock();
      ended_ = true;
      end_.notify_all();
      return;
    }
    if (!pending_) {
      continue;  // woken for nothing
    }
    const Sound sound = *pending_;
    playing_ = std::exchange(pending_, std::nullopt);
    interrupt_ = false;
    lock.unlock();
    const std::string fault = PlayFile(sound.path, sound.asked + kStartWithin);
    lock.lock();
    playing_.reset();
    // Only now: whoever hears of the fault may well play the same file again at once.
    if (!fault.empty()) {
      // Passing it on takes the main loop's lock, which this thread, preempted while holding
      // it, would keep from the main thread just as the tick is handled.
      wake_.wait_for(lock, kFaultDelay, [this] { return quit_ || pending_.has_value(); });
      lock.unlock();
      on_fault_(fault);
      lock.lock();
    }
  }
}

std::string MciPlayer::PlayFile(const std::string& path, PulseOutput::Clock::time_point startBy) {
  const std::string cannot_play = "Cannot play " + DisplayName(path) + ": ";
  std::string missing;
  const SoundLibraries* lib = OpenSoundLibraries(missing);
  if (lib == nullptr) {
    return cannot_play + missing;
  }

  const File file(std::fopen(path.c_str(), "rbe"));  // outlives the decoder that reads it
  if (!file) {
    return cannot_play + "the file cannot be opened (" + std::strerror(errno) + ").";
  }
  int code = MPG123_OK;
  Decoder decoder(lib->mpg123_new(nullptr, &code), DecoderDeleter{lib});
  if (!decoder) {
    return cannot_play + "the MPEG decoder did not start (" + lib->mpg123_plain_strerror(code) +
           ").";
  }
  lib->mpg123_param(decoder.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  AllowOnlySigned16(*lib, decoder.get());
  if (lib->mpg123_replace_reader_handle(decoder.get(), ReadFile, SeekFile, nullptr) != MPG123_OK ||
      lib->mpg123_open_handle(decoder.get(), file.get()) != MPG123_OK) {
    return cannot_play + "the file cannot be opened (" + lib->mpg123_strerror(decoder.get()) + ").";
  }
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  if (lib->mpg123_getformat(decoder.get(), &rate, &channels, &encoding) != MPG123_OK) {
    return cannot_play + "it is not MPEG audio, or it is damaged.";
  }

  const pa_sample_spec sampleFormat{PA_SAMPLE_S16NE, static_cast<std::uint32_t>(rate),
                                    static_cast<std::uint8_t>(channels)};
  if (!output_) {
    output_ = std::make_unique<PulseOutput>(*lib);
    const std::lock_guard lock(mutex_);
    wakeable_ = output_.get();
  }
  std::string fault;
  if (!output_->Open(sampleFormat, startBy, interrupt_, fault)) {
    return interrupt_ ? std::string() : cannot_play + fault;
  }
  const std::string stopped = "Playback of " + DisplayName(path) + " failed: the sound server ";
  const std::size_t frame = lib->pa_frame_size(&sampleFormat);
  std::vector<unsigned char> piece(frame * (rate / kPiecesPerSecond));
  bool heard_any = false;
  std::string damage;
  while (!interrupt_) {
    const std::optional<std::size_t> room = output_->Room();
    if (!room) {
      return stopped + "stopped (" + output_->Error() + ").";
    }
    // A piece at most, and never more than the server has room for, whatever it granted.
    const std::size_t wanted = std::min(*room, piece.size()) / frame * frame;
    if (wanted == 0) {
      if (!output_->Wait(PulseOutput::Clock::now() + kStallLimit) && !interrupt_) {
        output_->Drop();
        return stopped + "stopped answering.";
      }
      continue;
    }
    std::size_t decoded = 0;
    const int result = lib->mpg123_read(decoder.get(), piece.data(), wanted, &decoded);
    if (decoded > 0) {
      heard_any = true;
      if (!output_->Write(piece.data(), decoded)) {
        return stopped + "stopped (" + output_->Error() + ").";
      }
    }
    if (result == MPG123_DONE) {
      break;
    }
    if (result == MPG123_NEW_FORMAT && !SameFormat(*lib, decoder.get(), rate, channels)) {
      damage = cannot_play + "its sound changes format partway, which is not supported.";
      break;
    }
    if (result != MPG123_OK && result != MPG123_NEW_FORMAT) {
      damage = cannot_play + "the file is damaged (" + lib->mpg123_strerror(decoder.get()) + ").";
      break;
    }
  }
  if (interrupt_) {
    return {};
  }
  if (!heard_any) {
    output_->Close();
    return cannot_play + "it holds no sound.";
  }
  // A server that stops answering now keeps what it has, and this connection with it.
  if (!output_->Drain(PulseOutput::Clock::now() + kStallLimit, interrupt_)) {
    output_->Drop();
  }
  output_->Close();
  return damage;
}

}  // namespace minute_alarm::gtk
