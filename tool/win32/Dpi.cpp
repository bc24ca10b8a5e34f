/*
 * Each query tries a user32 function looked up at run time and falls back to the older system-wide
 * call when its pointer is null; WindowDpi and OuterSize also fall back when the newer call
 * reports failure.
 */
#include "Dpi.h"

namespace {

// The per-monitor calls, when this Windows has them.
struct PerMonitorCalls {
  UINT(WINAPI* getDpiForWindow)(HWND) = nullptr;
  BOOL(WINAPI* adjustWindowRectExForDpi)(RECT*, DWORD, BOOL, DWORD, UINT) = nullptr;
  int(WINAPI* getSystemMetricsForDpi)(int, UINT) = nullptr;

  // Each pointer is filled independently and stays null if its export is missing, so callers must
  // test the one they use.
  PerMonitorCalls() {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr) return;
    Find(user32, "GetDpiForWindow", getDpiForWindow);
    Find(user32, "AdjustWindowRectExForDpi", adjustWindowRectExForDpi);
    Find(user32, "GetSystemMetricsForDpi", getSystemMetricsForDpi);
  }

  template <class Fn>
  static void Find(HMODULE module, const char* name, Fn& fn) {
    // A function's address taken as the type it is known to have.
    fn = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
  }
};

// The lookup runs once, on the first call.
const PerMonitorCalls& Calls() {
  static const PerMonitorCalls calls;
  return calls;
}

UINT SystemDpi() {
  UINT dpi = 96;
  if (HDC screen = GetDC(nullptr)) {
    dpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
  }
  return dpi != 0 ? dpi : 96;
}

}  // namespace

UINT WindowDpi(HWND hwnd) {
  if (Calls().getDpiForWindow != nullptr) {
    const UINT dpi = Calls().getDpiForWindow(hwnd);
    // Zero means failure, such as an invalid window handle.
    if (dpi != 0) return dpi;
  }
  return SystemDpi();
}

SIZE OuterSize(int width, int height, DWORD style, DWORD exStyle, UINT dpi) {
  RECT r = {0, 0, width, height};
  if (Calls().adjustWindowRectExForDpi == nullptr ||
      !Calls().adjustWindowRectExForDpi(&r, style, FALSE, exStyle, dpi)) {
    // Start again from the client size, in case the failed call changed r.
    r = RECT{0, 0, width, height};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
  }
  // The frame pushes left and top below zero: edges -3 and 294 give width 297.
  return SIZE{r.right - r.left, r.bottom - r.top};
}

int MetricForDpi(int index, UINT dpi) {
  if (Calls().getSystemMetricsForDpi != nullptr) return Calls().getSystemMetricsForDpi(index, dpi);
  // This fallback ignores dpi.
  return GetSystemMetrics(index);
}
