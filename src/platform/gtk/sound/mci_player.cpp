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

using Clock = SoundOutput::Clock;

// Decoded sound is handed over in pieces of this length; its beginning in as many at once as
// the server then keeps queued (270-330 ms), so the stream holds that much from its onset on
// and not only once the server has asked for more, which a busy machine may delay.
constexpr long kPiecesPerSecond = 100;
constexpr std::size_t kHeadPieces = 30;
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

MciPlayer::MciPlayer(Outcome outcome, MakeOutput makeOutput)
    : outcome_(outcome), makeOutput_(std::move(makeOutput)), worker_([this] { Run(); }) {}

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

void MciPlayer::Unexpect() {
  std::lock_guard lock(mutex_);
  expected_.reset();
  if (readying_ && !pending_) {
    interrupt_ = true;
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
    const bool ahead = !pending_;
    const std::optional<Sound> sound =
        ahead ? std::exchange(expected_, std::nullopt) : std::exchange(pending_, std::nullopt);
    if (!sound || (ahead && Clock::now() >= sound->tick)) {
      continue;  // too late to make ready: the tick's play opens its own stream
    }
    (ahead ? readying_ : playing_) = sound;
    interrupt_ = false;
    lock.unlock();
    const std::optional<std::string> outcome = PlayFile(*sound, ahead);
    lock.lock();
    readying_.reset();
    playing_.reset();
    if (!outcome) {
      continue;
    }
    // Only now: whoever hears of a fault may well play the same file again at once. Passing
    // it on takes the main loop's lock, which this thread, preempted while holding it, would
    // keep from the main thread just as the tick is handled.
    if (!outcome->empty()) {
      wake_.wait_for(lock, kFaultDelay, [this] { return quit_ || pending_.has_value(); });
    }
    lock.unlock();
    outcome_(*outcome);
    lock.lock();
  }
}

bool MciPlayer::Claim(const Sound& sound, std::optional<Clock::time_point>& due) {
  if (!due && pending_ == sound) {
    // The play's own time to start: what the server has done for it so far is not lost.
    due = pending_->asked + kStartWithin;
    playing_ = std::exchange(pending_, std::nullopt);
    readying_.reset();
  }
  return due.has_value();
}

bool MciPlayer::AwaitTheTick(const Sound& sound, std::optional<Clock::time_point>& due) {
  std::vector<unsigned char> silence(4096, 0);
  for (;;) {
    {
      const std::lock_guard lock(mutex_);
      if (interrupt_ || Claim(sound, due)) {
        return due.has_value();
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

std::optional<std::string> MciPlayer::PlayFile(const Sound& sound, bool ahead) {
  std::optional<Clock::time_point> due;  // by when the play must start, once it is this one's
  if (!ahead) {
    due = sound.asked + kStartWithin;
  }
  const std::string cannot_play = "Cannot play " + DisplayName(sound.path) + ": ";
  const auto failed = [&](const std::string& fault,
                          const char* advice) -> std::optional<std::string> {
    const std::lock_guard lock(mutex_);
    return Claim(sound, due) ? std::optional(cannot_play + fault + advice) : std::nullopt;
  };
  std::string fault;
  const SoundLibraries* lib = OpenSoundLibraries(fault);
  if (lib == nullptr) {
    return failed(fault, "");
  }
  if (!output_) {
    output_ = makeOutput_(*lib);
    const std::lock_guard lock(mutex_);
    wakeable_ = output_.get();
  }
  // A stream made ready ahead is wanted until shortly after its tick; once the tick's play
  // has come, until the play's own time is up.
  const SoundOutput::Deadline deadline = [&]() -> std::optional<Clock::time_point> {
    const std::lock_guard lock(mutex_);
    if (interrupt_ || Claim(sound, due)) {
      return interrupt_ ? std::nullopt : due;
    }
    if (Clock::now() >= sound.tick + kUnusedAfter) {
      return std::nullopt;
    }
    return sound.tick + kUnusedAfter;
  };
  // Decoded at the server's rate, the sound needs no resampling there.
  MpegFile file(*lib);
  if (!file.Open(sound.path, output_->Rate(deadline), fault)) {
    return failed(fault, kPutAnotherInItsPlace);
  }
  const pa_sample_spec& format = file.Format();
  if (!output_->Open(format, deadline, fault)) {
    return fault.empty() ? std::nullopt : failed(fault, kCheckTheServer);
  }
  const std::size_t frame = lib->pa_frame_size(&format);
  const std::size_t pieceBytes = frame * (format.rate / kPiecesPerSecond);
  // The beginning is decoded before the tick, which then only writes it.
  std::vector<unsigned char> piece(pieceBytes * kHeadPieces);
  std::size_t head = 0;
  std::string damage;
  MpegFile::Read read = MpegFile::Read::kMore;
  while (read == MpegFile::Read::kMore && head < piece.size()) {
    std::size_t decoded = 0;
    read = file.Next(piece.data() + head, piece.size() - head, decoded, damage);
    head += decoded;
  }
  if (!due && !AwaitTheTick(sound, due)) {
    output_->Close();
    return std::nullopt;
  }
  const std::string stopped =
      "Playback of " + DisplayName(sound.path) + " failed: the sound server ";
  const auto lost = [&] {
    output_->Close();
    return stopped + "stopped (" + output_->Error() + ")." + kCheckTheServer;
  };
  // The beginning goes over any silence the stream ran, from where the server reads, and then
  // the stream is given a buffer that a busy machine cannot empty.
  if (head > 0 && !interrupt_) {
    if (!output_->Write(piece.data(), head, true)) {
      return lost();
    }
    output_->Settle();
  }
  while (!interrupt_ && read == MpegFile::Read::kMore) {
    const std::optional<std::size_t> room = output_->Room();
    if (!room) {
      return lost();
    }
    // A piece at most, and never more than the server has room for, whatever it granted.
    const std::size_t wanted = std::min(*room, pieceBytes) / frame * frame;
    if (wanted == 0) {
      if (!output_->Wait(Clock::now() + kStallLimit) && !interrupt_) {
        output_->Drop();
        return stopped + "stopped answering." + kCheckTheServer;
      }
      continue;
    }
    std::size_t decoded = 0;
    read = file.Next(piece.data(), wanted, decoded, damage);
    if (decoded > 0 && !output_->Write(piece.data(), decoded, false)) {
      return lost();
    }
  }
  if (interrupt_ || head == 0) {
    output_->Close();  // a sound that gives way to another leaves no stream behind
    return interrupt_
               ? std::nullopt
               : std::optional(cannot_play + (damage.empty() ? "it holds no sound." : damage));
  }
  // A server that stops answering now keeps what it has, and this connection with it.
  if (!output_->Drain(Clock::now() + kStallLimit, interrupt_)) {
    output_->Drop();
  }
  output_->Close();
  if (interrupt_) {
    return std::nullopt;
  }
  return damage.empty() ? damage : cannot_play + damage + kPutAnotherInItsPlace;
}

}  // namespace minute_alarm::gtk
