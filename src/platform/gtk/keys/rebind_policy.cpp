/*
 * Lost arms the policy, Decide picks the step, and Asked and Answered must bracket each ask, since
 * waiting_ keeps Decide at kNothing until the answer comes. Once refused, any later loss ends in
 * kGiveUp.
 */
#include "platform/gtk/keys/rebind_policy.h"

namespace minute_alarm::gtk {

void RebindPolicy::Lost() {
  wanted_ = !gaveUp_;
  triesLeft_ = kTries;
  waiting_ = failed_ = false;
}

RebindPolicy::Next RebindPolicy::Decide(Clock::time_point now, Clock::time_point& when) {
  if (!wanted_ || waiting_ || gaveUp_) {
    return Next::kNothing;
  }
  // With asks at 0 s, 1 s and 61 s and now 62 s, the first two are dropped and one still counts.
  while (!asks_.empty() && now - asks_.front() >= kMinute) {
    asks_.pop_front();
  }
  if (refused_ || triesLeft_ == 0 || asks_.size() >= kTries) {
    gaveUp_ = true;
    return Next::kGiveUp;
  }
  if (failed_ && !asks_.empty() && now < asks_.back() + kBetweenTries) {
    when = asks_.back() + kBetweenTries;
    return Next::kWait;
  }
  return Next::kAsk;
}

void RebindPolicy::Asked(Clock::time_point now) {
  asks_.push_back(now);
  triesLeft_ -= triesLeft_ > 0 ? 1 : 0;
  waiting_ = true;
}

void RebindPolicy::Answered(Answer answer) {
  waiting_ = false;
  wanted_ = answer != Answer::kBound;
  failed_ = answer == Answer::kFailed;
  refused_ = refused_ || answer == Answer::kRefusedByUser;
}

}  // namespace minute_alarm::gtk
