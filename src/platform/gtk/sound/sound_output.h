// The sound server as the player's worker uses it: pulse_output.h is the real one. Every wait
// has a deadline: a server that stops answering (stopped, swapping, hung) costs the connection,
// never the next alarm.
#pragma once

#include <pulse/sample.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace minute_alarm::gtk {

class SoundOutput {
 public:
  using Clock = std::chrono::steady_clock;
  // When a stream being made must be ready, asked afresh after each wait; nothing once it is
  // no longer wanted.
  using Deadline = std::function<std::optional<Clock::time_point>()>;

  SoundOutput() = default;
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;
  virtual ~SoundOutput() = default;

  // Ends the current Wait early, or the next one if none is under way; the one call that
  // other threads may make.
  virtual void Wakeup() = 0;
  // A stream on the default sink of the moment, so the sound follows the user's choice of
  // output device; false with the fault in words, or with none when no longer wanted. It asks
  // for the least latency the server gives, so its sound, written over any silence it runs
  // meanwhile, starts at once; Settle, once the sound has begun, gives it a buffer that a
  // busy machine cannot empty.
  virtual bool Open(const pa_sample_spec& format, const Deadline& deadline, std::string& fault) = 0;
  // The rate the server mixes at, the connection made if need be; 0 when it cannot tell. A
  // sound at another rate is resampled by the server, on PipeWire some 2 ms later.
  virtual std::uint32_t Rate(const Deadline& deadline) = 0;
  virtual void Settle() = 0;
  // Bytes the stream takes now; nullopt once the stream or the server has gone.
  virtual std::optional<std::size_t> Room() const = 0;
  // At the end of what the stream holds, or over it from where the server reads.
  virtual bool Write(const void* data, std::size_t bytes, bool atReadIndex) = 0;
  // Waits for the server, or for Wakeup, until `deadline`; false when it has come or the
  // connection failed.
  virtual bool Wait(Clock::time_point deadline) = 0;
  // Lets the server play out what it holds; false when it has not by `deadline`.
  virtual bool Drain(Clock::time_point deadline, const std::atomic<bool>& stop) = 0;
  // Gives the stream back, dropping what it still holds.
  virtual void Close() = 0;
  // The connection goes (a server that has stopped answering): the next Open makes a new one.
  virtual void Drop() = 0;
  // The server's last error, in words.
  virtual std::string Error() const = 0;
};

}  // namespace minute_alarm::gtk
