// The sound server as the player's worker uses it: one connection kept from play to play, and
// one playback stream for each sound, given back to the server as soon as the sound is over.
// Every wait has a deadline: a server that stops answering (stopped, swapping, hung) costs the
// connection, never the next alarm.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/gtk/sound/sound_libraries.h"

namespace minute_alarm::gtk {

class PulseOutput {
 public:
  using Clock = std::chrono::steady_clock;

  explicit PulseOutput(const SoundLibraries& lib);
  ~PulseOutput();
  PulseOutput(const PulseOutput&) = delete;
  PulseOutput& operator=(const PulseOutput&) = delete;

  // Ends a Wait early; the one call that other threads may make.
  void Wakeup() { lib_.pa_mainloop_wakeup(loop_); }

  // A stream on the default sink of the moment, so the sound follows the user's choice of
  // output device; ready by `deadline`, or the fault in words. A connection the server closed
  // since the last play (a restarted server) is made anew, once. Gives up quietly once `stop`.
  // `quick`: the least latency the server gives, for a stream that runs silent until its
  // sound comes.
  bool Open(const pa_sample_spec& format, Clock::time_point deadline, bool quick,
            const std::atomic<bool>& stop, std::string& fault);
  // Bytes the stream takes now; nullopt once the stream or the server has gone.
  std::optional<std::size_t> Room() const;
  // At the end of what the stream holds, or over it from where the server reads.
  bool Write(const void* data, std::size_t bytes, bool atReadIndex);
  // Waits for the server, or for Wakeup, until `deadline`; false when it has come or the
  // connection failed.
  bool Wait(Clock::time_point deadline);
  // Lets the server play out what it holds; false when it has not by `deadline`.
  bool Drain(Clock::time_point deadline, const std::atomic<bool>& stop);
  // Gives the stream back; a server that does not take it at once loses the connection too.
  void Close();
  // The connection goes (a server that has stopped answering): the next Open makes a new one.
  void Drop();
  // The server's last error, in words.
  std::string Error() const;

 private:
  bool Connect(Clock::time_point deadline, const std::atomic<bool>& stop);

  const SoundLibraries& lib_;
  pa_mainloop* loop_;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
};

}  // namespace minute_alarm::gtk
