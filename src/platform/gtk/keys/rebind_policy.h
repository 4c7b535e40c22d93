// When the keys are asked for again after the desktop's portal lost them (it restarted, or
// closed the session): each ask can be an approval dialog in the middle of the user's game.
#pragma once

#include <chrono>
#include <deque>

namespace minute_alarm::gtk {

class RebindPolicy {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Answer { kBound, kRefusedByUser, kFailed };
  enum class Next { kAsk, kWait, kGiveUp, kNothing };

  // The keys are gone: they are asked for again, up to kTries times.
  void Lost();
  // What to do now: ask; wait until `when` and decide again; give up, once and for good (the
  // user is to be told); or nothing (bound, waiting for an answer, or given up).
  Next Decide(Clock::time_point now, Clock::time_point& when);
  void Asked(Clock::time_point now);
  void Answered(Answer answer);

 private:
  static constexpr std::size_t kTries = 3;  // after one loss, and in any minute
  static constexpr std::chrono::seconds kMinute{60};
  static constexpr std::chrono::seconds kBetweenTries{2};

  std::deque<Clock::time_point> asks_;  // those of the last minute
  std::size_t triesLeft_ = 0;
  bool wanted_ = false;   // the keys are lost and not yet bound again
  bool waiting_ = false;  // for an answer
  bool failed_ = false;   // the last ask
  bool refused_ = false;  // by the user: not asked again
  bool gaveUp_ = false;
};

}  // namespace minute_alarm::gtk
