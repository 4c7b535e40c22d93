#include "platform/win32/accessible_names.h"

// oleacc.h needs ole2.h before it.
#include <ole2.h>
#include <oleacc.h>

#include "platform/win32/text.h"

namespace minute_alarm::win32 {

namespace {

// Made once on the GUI thread, kept for the window's life.
IAccPropServices* Service() {
  static IAccPropServices* const service = [] {
    IAccPropServices* made = nullptr;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) ||
        FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IAccPropServices, reinterpret_cast<void**>(&made)))) {
      return static_cast<IAccPropServices*>(nullptr);
    }
    return made;
  }();
  return service;
}

}  // namespace

void SetAccessibleName(HWND control, std::u16string_view name) {
  if (IAccPropServices* service = Service()) {
    service->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                            PROPID_ACC_NAME, Wide(name).c_str());
  }
}

void ClearAccessibleName(HWND control) {
  MSAAPROPID name = PROPID_ACC_NAME;
  if (IAccPropServices* service = Service()) {
    service->ClearHwndProps(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, &name, 1);
  }
}

}  // namespace minute_alarm::win32
