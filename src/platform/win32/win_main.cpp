// Start-up: create Form1 hidden, run the load sequence, then show it and
// wait in the message loop, unless the load sequence has closed it.
#include <windows.h>

#include "app/form1.h"
#include "platform/win32/main_window.h"
#include "platform/win32/mci.h"
#include "platform/win32/win32_platform.h"

namespace {

int Run(HINSTANCE instance, int showCommand) {
  using namespace minute_alarm;
  if (!win32::CreateMainWindow(instance)) {
    ShowMessage(u"Minute Alarm could not create its window and has to end.");
    return 1;
  }
  StartUp();
  if (!IsWindow(win32::TheMainWindow().form)) {
    return 0;
  }
  win32::ShowMainWindow(showCommand);

  MSG message;
  BOOL got;
  while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0) {
    if (got == -1) {
      return 1;
    }
    // Tab and the dialog keys work as in a dialog box.
    HWND form = win32::TheMainWindow().form;
    if (form == nullptr || !IsDialogMessageW(form, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return static_cast<int>(message.wParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE /*hPrevInstance*/, LPWSTR /*lpCmdLine*/,
                    int nShowCmd) {
  static minute_alarm::win32::Win32Platform platform;
  minute_alarm::InstallPlatform(&platform);
  const int code = Run(hInstance, nShowCmd);
  minute_alarm::win32::EndServices();
  return code;
}
