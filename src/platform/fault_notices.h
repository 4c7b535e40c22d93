// How a fault that does not stop the program (a sound that cannot play, keys the desktop took
// back) is told: in one box at a time, which a backend shows without taking the focus from the
// program in front. A lasting fault is told once, and not again after its box is answered until
// a play has gone well; a different one that comes while a box is open is told after it.
#pragma once

#include <deque>
#include <optional>
#include <set>
#include <string>

namespace minute_alarm {

class FaultNotices {
 public:
  // A fault in words: what to show now, if anything.
  std::optional<std::u16string> Fault(const std::u16string& text);
  // The open box is answered: what to show next, if anything.
  std::optional<std::u16string> Answered();
  // A play went well: every fault is worth telling again.
  void Succeeded() { told_.clear(); }

 private:
  std::optional<std::u16string> Show(const std::u16string& text);

  std::set<std::u16string> told_;       // since the last play that went well
  std::deque<std::u16string> waiting_;  // for the open box to be answered
  bool open_ = false;
};

}  // namespace minute_alarm
