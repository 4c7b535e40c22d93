// Prints in UTF-8 the texts of Minute Alarm's main window (title, then controls in tab order), then
// "box: " and an open box's text; with "logoff", sends the window what a log-off does. Run in its
// Wine prefix: WM_GETTEXT reaches across processes where GetWindowText does not.
#include <windows.h>

#include <cstdio>

namespace {

void Print(HWND window, const char* prefix = "") {
  wchar_t text[512] = {};
  SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                      2000, nullptr);
  char utf8[2048] = {};
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
  std::printf("%s%s\n", prefix, utf8);
}

}  // namespace

int main(int argc, char** /*argv*/) {
  HWND form = nullptr;
  while ((form = FindWindowExW(nullptr, form, L"MinuteAlarm.Form1", nullptr)) != nullptr &&
         IsWindowVisible(form) == FALSE) {
  }
  if (argc > 1) {
    const LPARAM logoff = static_cast<LPARAM>(ENDSESSION_LOGOFF);
    std::printf("may end: %d\n",
                static_cast<int>(SendMessageW(form, WM_QUERYENDSESSION, 0, logoff)));
    SendMessageW(form, WM_ENDSESSION, TRUE, logoff);
    return 0;
  }
  for (HWND window = form; window != nullptr;
       window = window == form ? GetWindow(form, GW_CHILD) : GetWindow(window, GW_HWNDNEXT)) {
    Print(window);
  }
  if (HWND box = FindWindowW(L"#32770", L"Minute Alarm")) {
    Print(GetDlgItem(box, 0xFFFF), "box: ");
  }
  return 0;
}
