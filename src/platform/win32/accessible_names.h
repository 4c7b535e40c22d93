// What a screen reader calls a control, where its own text or the label before it would
// say the wrong thing.
#pragma once

#include <windows.h>

#include <string_view>

namespace minute_alarm::win32 {

// Through the system's accessibility property service; without one the control keeps the
// name the system gives it.
void SetAccessibleName(HWND control, std::u16string_view name);
// Before the control is destroyed, so the service lets go of it.
void ClearAccessibleName(HWND control);
// The service released and COM left, on the GUI thread, once the sound devices are closed:
// Wine's MCI player lives in the same apartment.
void ReleaseAccessibility();

}  // namespace minute_alarm::win32
