// The worker behind "play": one long-lived thread that decodes an MPEG audio file with
// libmpg123 and writes it to the sound server (sound_output.h) in small pieces, so the sound
// starts within a few milliseconds and a newer request interrupts it at once.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/gtk/sound/sound_libraries.h"
#include "platform/gtk/sound/sound_output.h"

namespace minute_alarm::gtk {

// How long after a failed play its fault is passed on, by the worker or by the call: the tick
// that asked for the sound is long over by then, and the next one is far off.
inline constexpr std::chrono::milliseconds kFaultDelay{250};
// A sound that cannot start this soon after it was asked for is dropped: an alarm heard late
// would mark a second no one chose.
inline constexpr std::chrono::milliseconds kStartWithin{1000};
// A server that takes no sound for this long has stopped answering.
inline constexpr std::chrono::milliseconds kStallLimit{1000};

class MciPlayer {
 public:
  using Clock = SoundOutput::Clock;
  // Each play's end, on the worker thread: the fault in words, or an empty text for a sound
  // played out whole.
  using Outcome = void (*)(const std::string& fault);
  using MakeOutput = std::function<std::unique_ptr<SoundOutput>(const SoundLibraries&)>;

  MciPlayer(Outcome outcome, MakeOutput makeOutput);
  ~MciPlayer();  // stops the sound and joins the worker, however long that takes
  MciPlayer(const MciPlayer&) = delete;
  MciPlayer& operator=(const MciPlayer&) = delete;

  // Stops the sound and waits at most `grace` for the worker to end. False when it has not:
  // a frozen sound server holds it in a write, and the player must then outlive the call.
  bool Stop(std::chrono::milliseconds grace);

  // The file at path is likely to be played at `tick`: its stream is made ready shortly
  // before, and closed soon after when no play comes. Too late for that, nothing is done.
  void Expect(const std::string& path, Clock::time_point tick);
  // None is: a stream made ready for one that no play has taken yet is let go.
  void Unexpect();

  // Plays the file at path, unless that very file is playing or about to: then it goes on.
  // Another file's sound, or the same path's sound after the file was replaced or rewritten,
  // is stopped first. Never blocks on the sound.
  void Play(const std::string& path);

 private:
  struct Sound {
    std::string path;
    std::string version;  // the file's identity and change times when it was asked for
    Clock::time_point asked;
    Clock::time_point tick;  // when expected
    bool operator==(const Sound& other) const {
      return path == other.path && version == other.version;
    }
  };

  void Run();
  // Plays the sound: the fault that ended it, an empty text once played out whole, or nothing
  // to say (given way to another). `ahead` of its tick, makes its stream ready and plays it
  // once the tick's play comes, quietly closing it when none does, and says nothing of
  // faults until the play has come.
  std::optional<std::string> PlayFile(const Sound& sound, bool ahead);
  // Whether the play of an expected sound has come: the play is then this one. Call with
  // mutex_ held.
  bool Claim(const Sound& sound, std::optional<Clock::time_point>& due);
  // Keeps the ready stream running with silence until the tick's play; false when none came.
  bool AwaitTheTick(const Sound& sound, std::optional<Clock::time_point>& due);
  void WakeWorker();  // call with mutex_ held

  Outcome outcome_;
  MakeOutput makeOutput_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Sound> pending_;   // guarded by mutex_
  std::optional<Sound> playing_;   // guarded by mutex_; empty when silent
  std::optional<Sound> expected_;  // guarded by mutex_
  std::optional<Sound> readying_;  // guarded by mutex_; its stream made ready, awaiting the play
  bool quit_ = false;              // guarded by mutex_
  bool ended_ = false;             // guarded by mutex_; the worker has returned
  std::condition_variable end_;
  std::atomic<bool> interrupt_{false};   // read by the worker between pieces of sound
  std::unique_ptr<SoundOutput> output_;  // the worker's
  SoundOutput* wakeable_ = nullptr;      // guarded by mutex_; output_, woken from elsewhere
  std::thread worker_;
};

}  // namespace minute_alarm::gtk
