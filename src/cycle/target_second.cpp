/*
 * Moves the chosen second in the text box down or up by one, then re-arms the alarm through
 * LookAhead.
 */
#include "cycle/target_second.h"

#include <cmath>

#include "app/form1.h"
#include "cycle/alarm_cycle.h"
#include "cycle/number_text.h"

namespace minute_alarm {

void LowerTarget() {
  const double chosen = NumberFromText(Form1::PlayTimeText());
  // From 0 this gives |0 - 1| = 1, never a negative second.
  Form1::SetPlayTimeText(TextFromNumber(std::fabs(chosen - 1.0)));
  LookAhead();
}

void RaiseTarget() {
  const double chosen = NumberFromText(Form1::PlayTimeText());
  Form1::SetPlayTimeText(TextFromNumber(chosen + 1.0));
  LookAhead();
}

}  // namespace minute_alarm
