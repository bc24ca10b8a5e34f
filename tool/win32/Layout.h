// The Windows window's layout for a screen's DPI, as one pure function: the
// design is made for 96 DPI (the form's pixels) and every place and size is
// scaled by dpi / 96, so that the window keeps its proportions and its texts
// are drawn at the screen's own resolution. At 96 DPI the layout is the
// design, pixel for pixel. No Windows header: the tests call it anywhere.
#pragma once

// A rectangle in the window's client pixels.
struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const Box&) const = default;
};

struct WindowLayout {
  int dpi = 96;
  int clientWidth = 0, clientHeight = 0;
  Box panel1, panel2;  // painted areas of the window itself, each with a bevel
  int bevel = 1;       // thickness of a panel's raised bevel
  Box label1, label3, labelA1;  // the labels' boxes (a label grows to its text)
  Box labelM;                   // the status line, inside Panel1's bevel
  Box button1, button2;         // OK and Cancel
  int fontHeight = 13;  // character height of the window's font (Tahoma)
};

// The design's reference DPI.
inline constexpr int kDesignDpi = 96;

// value * dpi / 96, rounded to the nearest pixel (halves away from zero).
int ScaleForDpi(int value, int dpi);

// The layout at dpi (a DPI below 96 is taken as 96: the design is the
// smallest the texts fit).
WindowLayout LayoutForDpi(int dpi);
