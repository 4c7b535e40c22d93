/*
 * Fault shows a new text at once unless a box is open, and otherwise queues it. Answered releases
 * the oldest waiting text. Show marks each text as told, so a repeated fault is not shown again.
 */
#include "platform/fault_notices.h"

#include <algorithm>

namespace minute_alarm {

std::optional<std::u16string> FaultNotices::Show(const std::u16string& text) {
  open_ = true;
  told_.insert(text);
  return text;
}

std::optional<std::u16string> FaultNotices::Fault(const std::u16string& text) {
  if (told_.contains(text) || std::find(waiting_.begin(), waiting_.end(), text) != waiting_.end()) {
    return std::nullopt;
  }
  if (open_) {
    waiting_.push_back(text);
    return std::nullopt;
  }
  return Show(text);
}

std::optional<std::u16string> FaultNotices::Answered() {
  open_ = false;
  if (waiting_.empty()) {
    return std::nullopt;
  }
  const std::u16string next = waiting_.front();
  waiting_.pop_front();
  return Show(next);
}

}  // namespace minute_alarm
