#include "platform/win32/accessible_names.h"

// oleacc.h needs ole2.h before it. Its two GUIDs are defined here (initguid.h): libuuid would
// bring thousands, with their names, and the program grew by some 400 KB with it.
#include <ole2.h>
// clang-format off
#include <initguid.h>
#include <oleacc.h>
// clang-format on

#include <utility>

#include "platform/win32/text.h"

namespace minute_alarm::win32 {

namespace {

// Made once on the GUI thread, kept until the program's services end.
bool comStarted = false;
bool asked = false;
IAccPropServices* service = nullptr;

IAccPropServices* Service() {
  if (!std::exchange(asked, true)) {
    comStarted = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    if (comStarted &&
        FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IAccPropServices, reinterpret_cast<void**>(&service)))) {
      service = nullptr;
    }
  }
  return service;
}

}  // namespace

void SetAccessibleName(HWND control, std::u16string_view name) {
  if (IAccPropServices* service = Service()) {
    service->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                            PROPID_ACC_NAME, Wide(name).c_str());
  }
}

void ReleaseAccessibility() {
  if (service != nullptr) {
    std::exchange(service, nullptr)->Release();
  }
  if (std::exchange(comStarted, false)) {
    CoUninitialize();
  }
}

void ClearAccessibleName(HWND control) {
  MSAAPROPID name = PROPID_ACC_NAME;
  if (IAccPropServices* service = Service()) {
    service->ClearHwndProps(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, &name, 1);
  }
}

}  // namespace minute_alarm::win32
