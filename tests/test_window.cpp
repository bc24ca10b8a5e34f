// The Windows window at other DPIs, from inside the program: the layout for
// a DPI, and the window laid out again when the system says its DPI changed
// (WM_DPICHANGED, which Wine never sends, so the test sends it).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tool/Layout.h"
#include "MainWindow.h"
#include "resource.h"

namespace {

// The form's design, at 96 DPI: what the window must stay, pixel for pixel.
TEST(LayoutForDpi, At96DpiIsTheDesign) {
  const WindowLayout l = LayoutForDpi(96);
  EXPECT_EQ(l.clientWidth, 291);
  EXPECT_EQ(l.clientHeight, 171);
  EXPECT_EQ(l.panel1, (Box{0, 0, 291, 130}));
  EXPECT_EQ(l.panel2, (Box{0, 130, 291, 171}));
  EXPECT_EQ(l.bevel, 1);
  EXPECT_EQ(l.label1, (Box{8, 8, 8 + 241, 8 + 16}));
  EXPECT_EQ(l.label3, (Box{24, 32, 24 + 241, 32 + 16}));
  EXPECT_EQ(l.labelA1, (Box{8, 96, 8 + 91, 96 + 16}));
  EXPECT_EQ(l.labelM, (Box{1, 113, 290, 129}));
  EXPECT_EQ(l.button1, (Box{4, 134, 4 + 85, 134 + 35}));
  EXPECT_EQ(l.button2, (Box{100, 134, 100 + 130, 134 + 35}));
  EXPECT_EQ(l.fontHeight, 13);
  EXPECT_EQ(LayoutForDpi(72).clientWidth, 291) << "never smaller than the design";
}

// Scaled edges keep what meets at 96 DPI meeting: the panels share their
// edge and fill the client area, the status line stays inside Panel1's
// bevel, the buttons inside Panel2.
TEST(LayoutForDpi, ScalesTheDesignAndKeepsItsJoints) {
  for (int dpi : {120, 144, 168, 192, 240, 288}) {
    SCOPED_TRACE(dpi);
    const WindowLayout l = LayoutForDpi(dpi);
    EXPECT_EQ(l.clientWidth, (291 * dpi + 48) / 96);
    EXPECT_EQ(l.clientHeight, (171 * dpi + 48) / 96);
    EXPECT_EQ(l.fontHeight, (13 * dpi + 48) / 96);
    EXPECT_EQ(l.panel1.bottom, l.panel2.top);
    EXPECT_EQ(l.panel2.bottom, l.clientHeight);
    EXPECT_EQ(l.panel1.right, l.clientWidth);
    EXPECT_EQ(l.labelM.left, l.bevel);
    EXPECT_EQ(l.labelM.right, l.clientWidth - l.bevel);
    EXPECT_EQ(l.labelM.bottom, l.panel1.bottom - l.bevel);
    for (const Box* b : {&l.button1, &l.button2}) {
      EXPECT_GT(b->top, l.panel2.top);
      EXPECT_LT(b->bottom, l.panel2.bottom);
    }
    EXPECT_LT(l.button1.right, l.button2.left);
    EXPECT_EQ(l.label1.left, (8 * dpi + 48) / 96);
    EXPECT_EQ(l.button2.right, (230 * dpi + 48) / 96);
  }
}

RECT ChildRect(HWND parent, int id) {
  RECT r = {};
  HWND h = GetDlgItem(parent, id);
  GetWindowRect(h, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

int FontHeightOf(HWND control) {
  auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  LOGFONTW lf = {};
  if (font == nullptr || GetObjectW(font, sizeof lf, &lf) == 0) return 0;
  return -lf.lfHeight;
}

// The width a control's text takes in the control's own font.
int TextWidthOf(HWND control) {
  wchar_t text[256] = {};
  const int n = GetWindowTextW(control, text, 256);
  SIZE size = {};
  if (HDC dc = GetDC(control)) {
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    GetTextExtentPoint32W(dc, text, n, &size);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
  }
  return size.cx;
}

// The window as the system would leave it after telling it that its monitor
// has dpi: the client area, every control and its font as LayoutForDpi says,
// the labels wide enough for their texts, the window at the corner the
// system suggested. Back at 96 DPI it is the design again.
TEST(MainWindowDpi, ADpiChangeLaysTheWindowOutAgain) {
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  MainWindow window(GetModuleHandleW(nullptr));
  ASSERT_TRUE(window.Create());
  HWND hwnd = window.Handle();
  window.SetCountText(u"選択した線数：1234567");

  struct Control {
    int id;
    Box WindowLayout::*box;
    bool label;
  };
  const Control controls[] = {
      {IDC_LABEL1, &WindowLayout::label1, true},    {IDC_LABEL3, &WindowLayout::label3, true},
      {IDC_LABELA1, &WindowLayout::labelA1, true},  {IDC_LABELM, &WindowLayout::labelM, false},
      {IDOK, &WindowLayout::button1, false},        {IDCANCEL, &WindowLayout::button2, false},
  };
  for (int dpi : {144, 192, 120, 96}) {
    SCOPED_TRACE(dpi);
    RECT suggested = {300 + dpi, 200 - dpi, 310 + dpi, 210 - dpi};  // only its corner counts
    SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));

    const WindowLayout want = LayoutForDpi(dpi);
    EXPECT_EQ(window.Layout().dpi, dpi);
    RECT client = {};
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, want.clientWidth);
    EXPECT_EQ(client.bottom, want.clientHeight);
    RECT outer = {};
    GetWindowRect(hwnd, &outer);
    EXPECT_EQ(outer.left, suggested.left);
    EXPECT_EQ(outer.top, suggested.top);
    EXPECT_EQ(window.Left(), suggested.left) << "the position saved is the screen's own";

    for (const Control& c : controls) {
      SCOPED_TRACE(c.id);
      const Box& b = want.*c.box;
      const RECT r = ChildRect(hwnd, c.id);
      HWND h = GetDlgItem(hwnd, c.id);
      EXPECT_EQ(FontHeightOf(h), want.fontHeight);
      EXPECT_EQ(r.left, b.left);
      EXPECT_EQ(r.top, b.top);
      EXPECT_EQ(r.bottom, b.bottom);
      if (c.label) {
        // At least its box, wide enough for its text, inside the window.
        EXPECT_GE(r.right, b.right);
        EXPECT_GE(r.right - r.left, TextWidthOf(h));
        EXPECT_LE(r.right, want.clientWidth);
      } else {
        EXPECT_EQ(r.right, b.right);
      }
    }
  }
}

// The remembered position is the window's outer corner in the screen's
// pixels: asked for at any DPI, it is where the window stands, and what it
// reports to be saved.
TEST(MainWindowDpi, ThePositionAskedForIsKeptAtEveryDpi) {
  MainWindow window(GetModuleHandleW(nullptr));
  ASSERT_TRUE(window.Create());
  for (int dpi : {192, 120, 96}) {
    SCOPED_TRACE(dpi);
    RECT suggested = {700, 500, 710, 510};
    SendMessageW(window.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                 reinterpret_cast<LPARAM>(&suggested));
    window.SetPosition(120, -30);
    EXPECT_EQ(window.Left(), 120);
    EXPECT_EQ(window.Top(), -30);
  }
}

}  // namespace
