#include "platform/gtk/sound/pulse_output.h"

#include <algorithm>
#include <climits>

namespace minute_alarm::gtk {

namespace {

// The server's buffer for our stream. Small, so the chime starts as soon as it is written
// and stops soon after it is interrupted.
constexpr pa_usec_t kTargetLatencyUsec = 30'000;
// A stream made ready ahead asks for the least: on PipeWire it sets the graph's cycle.
constexpr pa_usec_t kQuickLatencyUsec = 5'000;
// A live server takes a disconnect within a few milliseconds.
constexpr std::chrono::milliseconds kCloseWithin{200};

}  // namespace

PulseOutput::PulseOutput(const SoundLibraries& lib) : lib_(lib), loop_(lib.pa_mainloop_new()) {}

PulseOutput::~PulseOutput() {
  Close();
  Drop();
  lib_.pa_mainloop_free(loop_);
}

bool PulseOutput::Wait(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
  if (left <= 0) {
    return false;
  }
  return lib_.pa_mainloop_prepare(loop_, static_cast<int>(std::min<long long>(left, INT_MAX))) >=
             0 &&
         lib_.pa_mainloop_poll(loop_) >= 0 && lib_.pa_mainloop_dispatch(loop_) >= 0;
}

bool PulseOutput::Connect(Clock::time_point deadline, const std::atomic<bool>& stop) {
  // Hears of a connection closed meanwhile.
  lib_.pa_mainloop_prepare(loop_, 0);
  lib_.pa_mainloop_poll(loop_);
  lib_.pa_mainloop_dispatch(loop_);
  if (context_ != nullptr && lib_.pa_context_get_state(context_) == PA_CONTEXT_READY) {
    return true;
  }
  Drop();
  context_ = lib_.pa_context_new(lib_.pa_mainloop_get_api(loop_), "Minute Alarm");
  if (context_ == nullptr ||
      lib_.pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
    return false;
  }
  for (;;) {
    const pa_context_state_t state = lib_.pa_context_get_state(context_);
    if (state == PA_CONTEXT_READY) {
      return true;
    }
    if (!PA_CONTEXT_IS_GOOD(state) || stop || !Wait(deadline)) {
      return false;
    }
  }
}

bool PulseOutput::Open(const pa_sample_spec& format, Clock::time_point deadline, bool quick,
                       const std::atomic<bool>& stop, std::string& fault) {
  Close();
  pa_buffer_attr buffering;
  buffering.maxlength = static_cast<std::uint32_t>(-1);
  buffering.tlength = static_cast<std::uint32_t>(
      lib_.pa_usec_to_bytes(quick ? kQuickLatencyUsec : kTargetLatencyUsec, &format));
  buffering.prebuf = static_cast<std::uint32_t>(-1);
  buffering.minreq = static_cast<std::uint32_t>(-1);
  buffering.fragsize = static_cast<std::uint32_t>(-1);
  std::string why;
  bool late = false;
  for (int attempt = 0; attempt < 2 && !stop; ++attempt) {
    if (Connect(deadline, stop)) {
      stream_ = lib_.pa_stream_new(context_, "alarm", &format, nullptr);
      if (stream_ != nullptr &&
          lib_.pa_stream_connect_playback(stream_, nullptr, &buffering,
                                          quick ? PA_STREAM_ADJUST_LATENCY : PA_STREAM_NOFLAGS,
                                          nullptr, nullptr) >= 0) {
        while (lib_.pa_stream_get_state(stream_) == PA_STREAM_CREATING && !stop && Wait(deadline)) {
        }
        if (lib_.pa_stream_get_state(stream_) == PA_STREAM_READY) {
          return true;
        }
      }
    }
    late = Clock::now() >= deadline;
    why = Error();
    if (late || context_ == nullptr) {
      break;
    }
    Close();
    if (context_ != nullptr && lib_.pa_context_get_state(context_) == PA_CONTEXT_READY) {
      break;  // the server is there and refused the stream: no second try will do
    }
  }
  if (!stop) {
    fault = late ? std::string("the sound server did not answer in time; the alarm was dropped.")
                 : "no sound server could be reached (" + why + ").";
  }
  Drop();  // a server that did not answer may answer later: nothing of this play is left
  return false;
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
}

std::string PulseOutput::Error() const {
  return lib_.pa_strerror(context_ != nullptr ? lib_.pa_context_errno(context_)
                                              : PA_ERR_CONNECTIONREFUSED);
}

}  // namespace minute_alarm::gtk
