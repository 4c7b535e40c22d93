// The sound server through PulseAudio's client library (PipeWire's pipewire-pulse speaks the
// same): one connection kept from play to play, and one playback stream for each sound, given
// back to the server as soon as the sound is over.
#pragma once

#include <atomic>

#include "platform/gtk/sound/sound_libraries.h"
#include "platform/gtk/sound/sound_output.h"

namespace minute_alarm::gtk {

class PulseOutput final : public SoundOutput {
 public:
  explicit PulseOutput(const SoundLibraries& lib);
  ~PulseOutput() override;

  void Wakeup() override;
  // A connection the server closed since the last play (a restarted server) is made anew,
  // once; one still being made is waited for.
  bool Open(const pa_sample_spec& format, const Deadline& deadline, std::string& fault) override;
  std::uint32_t Rate(const Deadline& deadline) override;
  void Settle() override;
  std::optional<std::size_t> Room() const override;
  bool Write(const void* data, std::size_t bytes, bool atReadIndex) override;
  bool Wait(Clock::time_point deadline) override;
  bool Drain(Clock::time_point deadline, const std::atomic<bool>& stop) override;
  // A server that does not take the stream back at once loses the connection too.
  void Close() override;
  void Drop() override;
  std::string Error() const override;

 private:
  bool Connect(const Deadline& deadline);
  pa_buffer_attr Buffering(pa_usec_t latency) const;
  // Waits while `busy`, until the deadline; false when it came or the stream is no longer wanted.
  bool WaitWhile(const std::function<bool()>& busy, const Deadline& deadline);

  const SoundLibraries& lib_;
  pa_mainloop* loop_;
  std::atomic<bool> woken_{false};
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  pa_sample_spec format_{};
  std::uint32_t rate_ = 0;  // the server's, once asked
};

}  // namespace minute_alarm::gtk
