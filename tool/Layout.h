// The window's layout, shared by both windows: the form's design, made for
// 96 DPI (its places and sizes are the form's pixels), and the same design
// for a screen's DPI, every place and size scaled by dpi / 96 so that the
// window keeps its proportions and its texts are drawn at the screen's own
// resolution. The Linux window uses the design as it stands (its pixels are
// not scaled); the Windows window lays itself out with LayoutForDpi for its
// monitor. At 96 DPI the layout is the design, pixel for pixel.
//
// No toolkit or platform header, and everything constexpr: the tests call
// it anywhere, and a program that only needs the design's sizes (a bare
// window of the same size) takes them without linking anything.
#pragma once

// A rectangle in the window's client pixels.
struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  constexpr int Width() const { return right - left; }
  constexpr int Height() const { return bottom - top; }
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

namespace layout_design {

// The form's places and sizes (left, top, width, height) in client pixels at
// 96 DPI. Controls on Panel2 stand 130 lower than on the panel itself.
struct DesignBox {
  int left, top, width, height;
};
inline constexpr int kClientWidth = 291;
inline constexpr int kClientHeight = 171;
inline constexpr int kPanel1Height = 130;  // Panel2 takes the rest, below it
inline constexpr int kBevel = 1;
inline constexpr DesignBox kLabel1 = {8, 8, 241, 16};
inline constexpr DesignBox kLabel3 = {24, 32, 241, 16};
inline constexpr DesignBox kLabelA1 = {8, 96, 91, 16};
inline constexpr int kLabelMHeight = 16;
inline constexpr DesignBox kButton1 = {4, 134, 85, 35};
inline constexpr DesignBox kButton2 = {100, 134, 130, 35};
inline constexpr int kFontHeight = 13;

}  // namespace layout_design

// value * dpi / 96, rounded to the nearest pixel (halves away from zero).
constexpr int ScaleForDpi(int value, int dpi) {
  const long long v = static_cast<long long>(value) * dpi;
  return static_cast<int>(v >= 0 ? (v + kDesignDpi / 2) / kDesignDpi
                                 : -((-v + kDesignDpi / 2) / kDesignDpi));
}

// The layout at dpi (a DPI below 96 is taken as 96: the design is the
// smallest the texts fit).
constexpr WindowLayout LayoutForDpi(int dpi) {
  namespace d = layout_design;
  if (dpi < kDesignDpi) dpi = kDesignDpi;
  // Edges are scaled, not sizes: boxes that meet at 96 DPI still meet.
  const auto scaled = [dpi](const d::DesignBox& b) {
    return Box{ScaleForDpi(b.left, dpi), ScaleForDpi(b.top, dpi),
               ScaleForDpi(b.left + b.width, dpi), ScaleForDpi(b.top + b.height, dpi)};
  };
  WindowLayout l;
  l.dpi = dpi;
  l.clientWidth = ScaleForDpi(d::kClientWidth, dpi);
  l.clientHeight = ScaleForDpi(d::kClientHeight, dpi);
  const int split = ScaleForDpi(d::kPanel1Height, dpi);
  l.panel1 = Box{0, 0, l.clientWidth, split};
  l.panel2 = Box{0, split, l.clientWidth, l.clientHeight};
  l.bevel = ScaleForDpi(d::kBevel, dpi);
  l.label1 = scaled(d::kLabel1);
  l.label3 = scaled(d::kLabel3);
  l.labelA1 = scaled(d::kLabelA1);
  // Along the bottom of Panel1, inside its bevel, across its width.
  l.labelM = Box{l.bevel, split - l.bevel - ScaleForDpi(d::kLabelMHeight, dpi),
                 l.clientWidth - l.bevel, split - l.bevel};
  l.button1 = scaled(d::kButton1);
  l.button2 = scaled(d::kButton2);
  l.fontHeight = ScaleForDpi(d::kFontHeight, dpi);
  return l;
}

// The design itself: the layout at 96 DPI.
inline constexpr WindowLayout kDesign = LayoutForDpi(kDesignDpi);
