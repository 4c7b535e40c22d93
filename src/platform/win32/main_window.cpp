/*
 * Builds Form1 from the kForm1 layout as a Win32 window with one child control per layout entry,
 * and handles its messages in FormProcedure. The form and control handles live in theWindow, and
 * the current fonts in controlFont and boxFont. These are shared by the layout code, the window
 * procedure and the exported functions. CreateMainWindow must succeed before ShowMainWindow is
 * called. WM_DESTROY resets theWindow to empty and ends the message loop. EndServices closes the
 * sound devices before it releases the accessibility service.
 */
#include "platform/win32/main_window.h"

#include <initializer_list>
#include <iterator>

#include "app/form1.h"
#include "app/form1_layout.h"
#include "platform/win32/accessible_names.h"
#include "platform/win32/dpi.h"
#include "platform/win32/mci.h"
#include "platform/win32/text.h"
#include "platform/win32/tick_timers.h"

namespace minute_alarm::win32 {

namespace {

constexpr wchar_t kClassName[] = L"MinuteAlarm.Form1";
constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kFormExStyle = 0;

// The window class and the styles a control is created with, chosen from its layout kind.
struct ControlClass {
  const wchar_t* windowClass;
  DWORD style;
  DWORD exStyle;
};

// A text box becomes an EDIT control with a sunken edge. Every other kind becomes a STATIC
// control, which shows an ampersand as it is and cuts long text with an ellipsis.
ControlClass ClassOf(ControlKind kind) {
  if (kind == ControlKind::kTextBox) {
    return {L"EDIT", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
  }
  return {L"STATIC", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, 0};
}

// Its handles are null before creation and again after WM_DESTROY, which is why the focus handlers
// check the text box before using it.
MainWindow theWindow;
HFONT controlFont = nullptr;
HFONT boxFont = nullptr;

// Positions every control for the given DPI and gives them new fonts. The old pair is deleted only
// after each control has been sent its new font, so no control is ever left holding a deleted
// font.
void ApplyLayout(UINT dpi) {
  HFONT font = CreateMessageFont(dpi);
  for (std::size_t i = 0; i < std::size(kForm1.controls); ++i) {
    const ControlLayout& c = kForm1.controls[i];
    SetWindowPos(theWindow.controls[i], nullptr, FromTwips(c.left, dpi), FromTwips(c.top, dpi),
                 FromTwips(c.width, dpi), FromTwips(c.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The box is 270 twips high, within its sunken edge less than the message font's line
  // (Segoe UI 9 pt wants 16 px at 96 dpi, 14 fit): its font is the same face made to fit.
  RECT inside{};
  // Measured after the SetWindowPos calls above, so the fitted font matches the box's height at
  // this DPI.
  GetClientRect(theWindow.controls[kPlayTime], &inside);
  HFONT fitted = CreateFontFitting(font, inside.bottom - inside.top);
  for (std::size_t i = 0; i < std::size(kForm1.controls); ++i) {
    SendMessageW(theWindow.controls[i], WM_SETFONT,
                 reinterpret_cast<WPARAM>(i == kPlayTime ? fitted : font), TRUE);
  }
  // Both are null on the first call, so nothing is deleted then.
  for (HFONT old : {controlFont, boxFont}) {
    if (old != nullptr) {
      DeleteObject(old);
    }
  }
  controlFont = font;
  boxFont = fitted;
}

// The outer size is worked out from the client size, so the client area matches the layout exactly
// at this DPI.
void SizeForDpi(UINT dpi) {
  const SIZE outer =
      OuterSizeForClient(kForm1.clientWidth, kForm1.clientHeight, kFormStyle, kFormExStyle, dpi);
  SetWindowPos(theWindow.form, nullptr, 0, 0, outer.cx, outer.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ApplyLayout(dpi);
}

LRESULT CALLBACK FormProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      ShutDown();
      DestroyWindow(window);
      return 0;
    // wParam is nonzero only when the session really ends. A null form means the window is already
    // gone, and shutdown is then not run a second time.
    case WM_ENDSESSION:
      // Log-off and shutdown end the process once this returns: the unload sequence, the
      // timers, the devices and COM are seen to first.
      if (wParam != FALSE && theWindow.form != nullptr) {
        ShutDown();
        DestroyWindow(window);
        EndServices();
      }
      return 0;
    // The timers stop and the service lets go of the text box while the children still exist,
    // before their handles are forgotten.
    case WM_DESTROY:
      KillAllTimers();
      ClearAccessibleName(theWindow.controls[kPlayTime]);
      theWindow = MainWindow{};
      PostQuitMessage(0);
      return 0;
    case WM_CTLCOLORSTATIC:
      for (std::size_t i = 0; i < std::size(kForm1.controls); ++i) {
        const std::uint32_t rgb = kForm1.controls[i].textColour;
        // The colour is packed as 0xRRGGBB: 0xC00000 gives RGB(0xC0, 0, 0). The button-face brush
        // keeps the label's background the same as the form's.
        if (reinterpret_cast<HWND>(lParam) == theWindow.controls[i] && rgb != kSystemColour) {
          auto* const dc = reinterpret_cast<HDC>(wParam);
          SetTextColor(dc, RGB(rgb >> 16U, (rgb >> 8U) & 0xFFU, rgb & 0xFFU));
          SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
          return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
      }
      break;
    case WM_ACTIVATE:
      // Returning 0 keeps DefWindowProc from moving the focus to the form itself. Deactivation
      // goes on to the default handling.
      if (LOWORD(wParam) != WA_INACTIVE && theWindow.controls[kPlayTime] != nullptr) {
        SetFocus(theWindow.controls[kPlayTime]);
        return 0;
      }
      break;
    case WM_SETFOCUS:
      if (theWindow.controls[kPlayTime] != nullptr) {
        SetFocus(theWindow.controls[kPlayTime]);
      }
      return 0;
    case WM_GETDPISCALEDSIZE: {
      // Scaled by the system, the frame and the client area round apart: the client area is
      // sized for the new DPI as at start instead.
      *reinterpret_cast<SIZE*>(lParam) = OuterSizeForClient(
          kForm1.clientWidth, kForm1.clientHeight, kFormStyle, kFormExStyle, LOWORD(wParam));
      return TRUE;
    }
    // HIWORD holds the new DPI. The system's suggested rectangle is taken as it stands, and it
    // already uses the size given in WM_GETDPISCALEDSIZE.
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      ApplyLayout(HIWORD(wParam));
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// Returns false at the first step that fails. The controls are made at zero size and placed by
// SizeForDpi.
bool CreateMainWindow(HINSTANCE instance) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = FormProcedure;
  windowClass.hInstance = instance;
  // The program's own icon (resource 1): the large one for Alt-Tab and the taskbar, the small
  // one for the title bar.
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                      GetSystemMetrics(SM_CXSMICON),
                                                      GetSystemMetrics(SM_CYSMICON), 0));
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  windowClass.lpszClassName = kClassName;
  if (RegisterClassExW(&windowClass) == 0) {
    return false;
  }
  theWindow.form = CreateWindowExW(kFormExStyle, kClassName, Wide(kForm1.title).c_str(), kFormStyle,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                   nullptr, nullptr, instance, nullptr);
  if (theWindow.form == nullptr) {
    return false;
  }
  for (std::size_t i = 0; i < std::size(kForm1.controls); ++i) {
    const ControlClass kind = ClassOf(kForm1.controls[i].kind);
    theWindow.controls[i] = CreateWindowExW(
        kind.exStyle, kind.windowClass, Wide(kForm1.controls[i].text).c_str(),
        WS_CHILD | WS_VISIBLE | kind.style, 0, 0, 0, 0, theWindow.form, nullptr, instance, nullptr);
    if (theWindow.controls[i] == nullptr) {
      return false;
    }
    if (!kForm1.controls[i].spoken.empty()) {
      SetAccessibleName(theWindow.controls[i], kForm1.controls[i].spoken);
    }
  }
  SizeForDpi(WindowDpi(theWindow.form));
  return true;
}

const MainWindow& TheMainWindow() { return theWindow; }

void EndServices() {
  CloseAllDevices();
  ReleaseAccessibility();
}

// Focus goes to the text box, as on every activation.
void ShowMainWindow(int showCommand) {
  ShowWindow(theWindow.form, showCommand);
  UpdateWindow(theWindow.form);
  SetFocus(theWindow.controls[kPlayTime]);
}

}  // namespace minute_alarm::win32
