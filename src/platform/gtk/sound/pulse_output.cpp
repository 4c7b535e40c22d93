#include "platform/gtk/sound/pulse_output.h"

#include <algorithm>
#include <climits>

namespace minute_alarm::gtk {

namespace {

// A new stream asks for the least the server gives (pipewire-pulse: 5 ms), so its sound starts
// as soon as it is written. On PipeWire that request sets the whole graph's cycle, the game's
// sound included, so it is held only until the sound has begun.
constexpr pa_usec_t kOnsetLatencyUsec = 5'000;
// Then: enough that a worker kept from the processor for a few tenths of a second does not
// find the buffer empty, which a listener hears as a click. Stalls of 100-160 ms were seen
// on an idle two-core machine. pipewire-pulse queues only part of what is asked (of 100 ms,
// 70 ms; of 500 ms, some 330 ms), the rest it takes as the graph's cycle, which so goes back
// to its default or longer: nothing is asked of the game's sound.
constexpr pa_usec_t kSafeLatencyUsec = 500'000;
// A live server takes a disconnect within a few milliseconds.
constexpr std::chrono::milliseconds kCloseWithin{200};

}  // namespace

PulseOutput::PulseOutput(const SoundLibraries& lib) : lib_(lib), loop_(lib.pa_mainloop_new()) {}

PulseOutput::~PulseOutput() {
  Close();
  Drop();
  lib_.pa_mainloop_free(loop_);
}

void PulseOutput::Wakeup() {
  woken_ = true;
  lib_.pa_mainloop_wakeup(loop_);
}

bool PulseOutput::Wait(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
  if (left <= 0) {
    return false;
  }
  // Preparing empties the loop's wake-up pipe: a Wakeup just before would be lost, so it is
  // looked for again between the two.
  if (lib_.pa_mainloop_prepare(loop_, static_cast<int>(std::min<long long>(left, INT_MAX))) < 0) {
    return false;
  }
  if (woken_.exchange(false)) {
    lib_.pa_mainloop_wakeup(loop_);
  }
  const bool polled = lib_.pa_mainloop_poll(loop_) >= 0;
  woken_ = false;  // what it was woken for, the caller looks at next
  return lib_.pa_mainloop_dispatch(loop_) >= 0 && polled;
}

bool PulseOutput::WaitWhile(const std::function<bool()>& busy, const Deadline& deadline) {
  while (busy()) {
    const std::optional<Clock::time_point> until = deadline();
    if (!until || !Wait(*until)) {
      return false;
    }
  }
  return true;
}

bool PulseOutput::Connect(const Deadline& deadline) {
  // Hears of a connection closed meanwhile.
  lib_.pa_mainloop_prepare(loop_, 0);
  lib_.pa_mainloop_poll(loop_);
  lib_.pa_mainloop_dispatch(loop_);
  if (context_ != nullptr && !PA_CONTEXT_IS_GOOD(lib_.pa_context_get_state(context_))) {
    Drop();
  }
  if (context_ == nullptr) {
    context_ = lib_.pa_context_new(lib_.pa_mainloop_get_api(loop_), "Minute Alarm");
    if (context_ == nullptr ||
        lib_.pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
      return false;
    }
  }
  const auto state = [this] { return lib_.pa_context_get_state(context_); };
  WaitWhile([&] { return state() != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state()); }, deadline);
  return state() == PA_CONTEXT_READY;
}

pa_buffer_attr PulseOutput::Buffering(pa_usec_t latency) const {
  pa_buffer_attr buffering;
  buffering.maxlength = buffering.prebuf = buffering.minreq = buffering.fragsize =
      static_cast<std::uint32_t>(-1);
  buffering.tlength = static_cast<std::uint32_t>(lib_.pa_usec_to_bytes(latency, &format_));
  return buffering;
}

bool PulseOutput::Open(const pa_sample_spec& format, const Deadline& deadline, std::string& fault) {
  Close();
  format_ = format;
  const pa_buffer_attr buffering = Buffering(kOnsetLatencyUsec);
  std::string why;
  bool late = false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (Connect(deadline)) {
      stream_ = lib_.pa_stream_new(context_, "alarm", &format, nullptr);
      if (stream_ != nullptr &&
          lib_.pa_stream_connect_playback(stream_, nullptr, &buffering, PA_STREAM_ADJUST_LATENCY,
                                          nullptr, nullptr) >= 0) {
        const auto state = [this] { return lib_.pa_stream_get_state(stream_); };
        WaitWhile([&] { return state() == PA_STREAM_CREATING; }, deadline);
        if (state() == PA_STREAM_READY) {
          return true;
        }
      }
    }
    const std::optional<Clock::time_point> until = deadline();
    if (!until) {
      Close();  // no longer wanted: a connection still being made is kept for the next
      return false;
    }
    late = Clock::now() >= *until;
    why = Error();
    if (late || context_ == nullptr) {
      break;
    }
    Close();
    if (context_ != nullptr && lib_.pa_context_get_state(context_) == PA_CONTEXT_READY) {
      break;  // the server is there and refused the stream: no second try will do
    }
  }
  fault = late ? std::string("the sound server did not answer in time; the alarm was dropped.")
               : "no sound server could be reached (" + why + ").";
  Drop();  // a server that did not answer may answer later: nothing of this play is left
  return false;
}

std::uint32_t PulseOutput::Rate(const Deadline& deadline) {
  if (Connect(deadline) && rate_ == 0) {
    pa_operation* asked = lib_.pa_context_get_server_info(
        context_,
        [](pa_context* /*context*/, const pa_server_info* info, void* rate) {
          *static_cast<std::uint32_t*>(rate) = info != nullptr ? info->sample_spec.rate : 0;
        },
        &rate_);
    if (asked != nullptr) {
      WaitWhile([&] { return lib_.pa_operation_get_state(asked) == PA_OPERATION_RUNNING; },
                deadline);
      lib_.pa_operation_cancel(asked);
      lib_.pa_operation_unref(asked);
    }
  }
  return rate_;
}

void PulseOutput::Settle() {
  const pa_buffer_attr buffering = Buffering(kSafeLatencyUsec);
  pa_operation* const settled =
      stream_ != nullptr ? lib_.pa_stream_set_buffer_attr(stream_, &buffering, nullptr, nullptr)
                         : nullptr;
  if (settled != nullptr) {
    lib_.pa_operation_unref(settled);
  }
}

std::optional<std::size_t> PulseOutput::Room() const {
  if (stream_ == nullptr || lib_.pa_stream_get_state(stream_) != PA_STREAM_READY) {
    return std::nullopt;
  }
  const std::size_t room = lib_.pa_stream_writable_size(stream_);
  if (room == static_cast<std::size_t>(-1)) {
    return std::nullopt;
  }
  return room;
}

bool PulseOutput::Write(const void* data, std::size_t bytes, bool atReadIndex) {
  return lib_.pa_stream_write(stream_, data, bytes, nullptr, 0,
                              atReadIndex ? PA_SEEK_RELATIVE_ON_READ : PA_SEEK_RELATIVE) >= 0;
}

bool PulseOutput::Drain(Clock::time_point deadline, const std::atomic<bool>& stop) {
  pa_operation* drain = lib_.pa_stream_drain(stream_, nullptr, nullptr);
  if (drain == nullptr) {
    return false;
  }
  bool drained = false;
  while (!stop) {
    if (lib_.pa_operation_get_state(drain) != PA_OPERATION_RUNNING) {
      drained = true;
      break;
    }
    if (lib_.pa_stream_get_state(stream_) != PA_STREAM_READY || !Wait(deadline)) {
      break;
    }
  }
  lib_.pa_operation_unref(drain);
  return drained || stop;
}

void PulseOutput::Close() {
  if (stream_ == nullptr) {
    return;
  }
  // What is still queued is dropped, not played. The disconnect is seen through, so the
  // server has let go of the stream before the worker sleeps.
  lib_.pa_stream_disconnect(stream_);
  const Clock::time_point deadline = Clock::now() + kCloseWithin;
  while (PA_STREAM_IS_GOOD(lib_.pa_stream_get_state(stream_)) && Wait(deadline)) {
  }
  const bool closed = !PA_STREAM_IS_GOOD(lib_.pa_stream_get_state(stream_));
  lib_.pa_stream_unref(stream_);
  stream_ = nullptr;
  if (!closed) {
    Drop();
  }
}

void PulseOutput::Drop() {
  if (stream_ != nullptr) {
    lib_.pa_stream_unref(stream_);
    stream_ = nullptr;
  }
  if (context_ != nullptr) {
    lib_.pa_context_disconnect(context_);
    lib_.pa_context_unref(context_);
    context_ = nullptr;
  }
  rate_ = 0;
}

std::string PulseOutput::Error() const {
  return lib_.pa_strerror(context_ != nullptr ? lib_.pa_context_errno(context_)
                                              : PA_ERR_CONNECTIONREFUSED);
}

}  // namespace minute_alarm::gtk
