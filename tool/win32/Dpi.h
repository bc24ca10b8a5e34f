// The screen's DPI as the window sees it, on every Windows the tool runs
// on: the per-monitor calls of Windows 10 (1607 and later) where they are,
// the system's DPI before that (the manifest then makes the program
// system-aware). The newer calls are looked up at run time, so that the
// program still starts on older Windows.
#pragma once

#include <windows.h>  // the build defines NOMINMAX and WIN32_LEAN_AND_MEAN

// The DPI of the monitor the window stands on (per-monitor aware), or the
// system's DPI.
UINT WindowDpi(HWND hwnd);

// The outer size of a window of this style whose client area is width x
// height at dpi: the frame and caption as the system draws them at that
// DPI.
SIZE OuterSize(int width, int height, DWORD style, DWORD exStyle, UINT dpi);

// A system metric (SM_CXSMICON, ...) at dpi.
int MetricForDpi(int index, UINT dpi);
