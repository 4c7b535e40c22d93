/*
 * Runs the minute count on a one-second platform timer. ToggleTimer starts or stops it, and each
 * SecondTick advances and wraps the count, shows it in the title, and plays the alarm on the
 * second typed in the text box. After every change, LookAhead either arms the sound for the coming
 * tick or releases it.
 */
#include "cycle/alarm_cycle.h"

#include "app/form1.h"
#include "app/module1.h"
#include "cycle/number_text.h"
#include "sound/alarm_sound.h"

namespace minute_alarm {

namespace {

// As for a timer never made: F11 under the box starts again rather than stopping nothing.
void TimerFailed() {
  Module1::timerRunning = 0;
  ShowMessage(u"Timer not created. Ending Program");
  CloseMainWindow();
}

void StartTimer() {
  Module1::secondCount = 0;
  Module1::timerId =
      static_cast<std::int32_t>(ThePlatform().SetTimer(0, 0, kTickMilliseconds, &SecondTick));
  if (Module1::timerId == 0) {
    TimerFailed();
    return;
  }
  Module1::timerRunning = -1;
  Form1::SetLabel1Caption(u"Stop Timer");
  LookAhead();
}

void StopTimer() {
  if (ThePlatform().KillTimer(0, static_cast<std::uintptr_t>(Module1::timerId)) == 0) {
    ShowMessage(u"couldn't kill the timer");
  }
  Module1::timerRunning = 0;
  Form1::SetLabel1Caption(u"Start Timer");
  LookAhead();
}

}  // namespace

void TimerStopped() { TimerFailed(); }

void LookAhead() {
  // The count wraps after 60, so from 59 the next second is 0.
  const int next = Module1::secondCount + 1 == 60 ? 0 : Module1::secondCount + 1;
  if (Module1::timerRunning != 0 &&
      NumberFromText(Form1::PlayTimeText()) == static_cast<double>(next)) {
    ExpectAlarm();
  } else {
    ThePlatform().ExpectCommand({});
  }
}

void ToggleTimer() {
  if (Module1::timerRunning == 0) {
    StartTimer();
  } else {
    StopTimer();
  }
}

void SecondTick(WindowHandle /*window*/, std::uint32_t /*message*/, std::uintptr_t /*timerId*/,
                std::uint32_t /*systemTime*/) {
  if (Module1::fatalFailure || Module1::formClosed) {
    return;
  }
  // The title shows 60 before the count wraps, so a chosen 0 plays on that same tick: 59 becomes
  // 60, is shown, is reset to 0 and is then compared.
  Module1::secondCount = static_cast<std::int16_t>(Module1::secondCount + 1);
  Form1::SetTitle(TextFromNumber(Module1::secondCount));
  if (Module1::secondCount == 60) {
    Module1::secondCount = 0;
  }
  if (NumberFromText(Form1::PlayTimeText()) == static_cast<double>(Module1::secondCount)) {
    PlayAlarm();
  }
  LookAhead();
}

}  // namespace minute_alarm
