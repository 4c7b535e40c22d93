#include "platform/gtk/sound/mci_player.h"

#include <glib/gstdio.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gtk/sound/mci_command.h"
#include "platform/gtk/sound/mpeg_file.h"
#include "platform/gtk/sound/sound_libraries.h"

namespace minute_alarm::gtk {
namespace {

using Clock = PulseOutput::Clock;

// Decoded sound is handed over in pieces of this length.
constexpr long kPiecesPerSecond = 100;
// A sound expected at a tick is made ready this long before it: the stream made and running,
// silent, so the tick has only to write. A stream that the tick did not use goes this long
// after it.
constexpr std::chrono::milliseconds kReadyAhead{250};
constexpr std::chrono::milliseconds kUnusedAfter{100};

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
  Sound sound{path, FileVersion(path), Clock::now(), {}};
  std::lock_guard lock(mutex_);
  if (expected_ == sound) {
    expected_.reset();  // come before it was made ready
  }
  if (readying_ == sound && !pending_) {
    pending_ = std::move(sound);  // the ready stream takes it
    WakeWorker();
    return;
  }
  const bool going_on = pending_ ? *pending_ == sound : (playing_ == sound && !interrupt_);
  if (going_on) {
    return;
  }
  pending_ = std::move(sound);
  if (playing_ || readying_) {
    interrupt_ = true;
  }
  WakeWorker();
}

void MciPlayer::Expect(const std::string& path, Clock::time_point tick) {
  std::lock_guard lock(mutex_);
  expected_ = Sound{path, FileVersion(path), Clock::now(), tick};
  WakeWorker();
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
    // Whatever woke it, the next step is decided afresh: an expected sound may come or go.
    while (!quit_ && !pending_ && !(expected_ && Clock::now() >= expected_->tick - kReadyAhead)) {
      if (expected_) {
        wake_.wait_until(lock, expected_->tick - kReadyAhead);
      } else {
        wake_.wait(lock);
      }
    }
    if (quit_) {
      wakeable_ = nullptr;
      lock.unlock();
      output_.reset();
      lock.lock();
      ended_ = true;
      end_.notify_all();
      return;
    }
    std::string fault;
    if (pending_) {
      const Sound sound = *pending_;
      playing_ = std::exchange(pending_, std::nullopt);
      interrupt_ = false;
      lock.unlock();
      fault = PlayFile(sound, false);
      lock.lock();
    } else if (expected_) {
      const std::optional<Sound> expected = std::exchange(expected_, std::nullopt);
      if (!expected || Clock::now() >= expected->tick) {
        continue;  // its tick has gone by
      }
      const Sound& sound = *expected;
      readying_ = sound;
      interrupt_ = false;
      lock.unlock();
      fault = PlayFile(sound, true);
      lock.lock();
      readying_.reset();
    }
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

bool MciPlayer::AwaitTheTick(const Sound& sound) {
  std::vector<unsigned char> silence(4096, 0);
  for (;;) {
    {
      const std::lock_guard lock(mutex_);
      if (interrupt_) {
        return false;
      }
      if (pending_ == sound) {
        playing_ = std::exchange(pending_, std::nullopt);
        readying_.reset();
        return true;
      }
    }
    const std::optional<std::size_t> room = output_->Room();
    if (!room || Clock::now() >= sound.tick + kUnusedAfter) {
      return false;
    }
    if (*room > 0 && !output_->Write(silence.data(), std::min(*room, silence.size()), false)) {
      return false;
    }
    output_->Wait(sound.tick + kUnusedAfter);
  }
}

std::string MciPlayer::PlayFile(const Sound& sound, bool ahead) {
  const std::string cannot_play = "Cannot play " + DisplayName(sound.path) + ": ";
  std::string fault;
  const SoundLibraries* lib = OpenSoundLibraries(fault);
  // Made ready ahead, a sound says nothing of its faults: the tick's play will.
  if (lib == nullptr) {
    return ahead ? std::string() : cannot_play + fault;
  }
  MpegFile file(*lib);
  if (!file.Open(sound.path, fault)) {
    return ahead ? std::string() : cannot_play + fault;
  }
  if (!output_) {
    output_ = std::make_unique<PulseOutput>(*lib);
    const std::lock_guard lock(mutex_);
    wakeable_ = output_.get();
  }
  const pa_sample_spec& format = file.Format();
  if (!output_->Open(format, ahead ? sound.tick : sound.asked + kStartWithin, ahead, interrupt_,
                     fault)) {
    return interrupt_ || ahead ? std::string() : cannot_play + fault;
  }
  if (ahead && !AwaitTheTick(sound)) {
    output_->Close();
    return {};
  }
  const std::string stopped =
      "Playback of " + DisplayName(sound.path) + " failed: the sound server ";
  const std::size_t frame = lib->pa_frame_size(&format);
  std::vector<unsigned char> piece(frame * (format.rate / kPiecesPerSecond));
  bool heard_any = false;
  std::string damage;
  while (!interrupt_) {
    const std::optional<std::size_t> room = output_->Room();
    if (!room) {
      return stopped + "stopped (" + output_->Error() + ").";
    }
    // A piece at most, and never more than the server has room for, whatever it granted;
    // the first over the silence of a stream made ready, from where the server reads.
    const std::size_t wanted =
        (heard_any || !ahead ? std::min(*room, piece.size()) : piece.size()) / frame * frame;
    if (wanted == 0) {
      if (!output_->Wait(Clock::now() + kStallLimit) && !interrupt_) {
        output_->Drop();
        return stopped + "stopped answering.";
      }
      continue;
    }
    std::size_t decoded = 0;
    const MpegFile::Read read = file.Next(piece.data(), wanted, decoded, damage);
    if (decoded > 0) {
      if (!output_->Write(piece.data(), decoded, ahead && !heard_any)) {
        return stopped + "stopped (" + output_->Error() + ").";
      }
      heard_any = true;
    }
    if (read != MpegFile::Read::kMore) {
      break;
    }
  }
  if (interrupt_) {
    return {};
  }
  if (!heard_any) {
    output_->Close();
    return cannot_play + (damage.empty() ? "it holds no sound." : damage);
  }
  // A server that stops answering now keeps what it has, and this connection with it.
  if (!output_->Drain(Clock::now() + kStallLimit, interrupt_)) {
    output_->Drop();
  }
  output_->Close();
  return damage.empty() ? damage : cannot_play + damage;
}

}  // namespace minute_alarm::gtk
