#include "Layout.h"

namespace {

// The design at 96 DPI: the form's places and sizes (left, top, width,
// height), in client pixels. Controls on Panel2 stand 130 lower than on the
// panel itself.
struct DesignBox {
  int left, top, width, height;
};
constexpr int kClientWidth = 291;
constexpr int kClientHeight = 171;
constexpr int kPanel1Height = 130;
constexpr DesignBox kLabel1 = {8, 8, 241, 16};
constexpr DesignBox kLabel3 = {24, 32, 241, 16};
constexpr DesignBox kLabelA1 = {8, 96, 91, 16};
constexpr int kLabelMHeight = 16;
constexpr DesignBox kButton1 = {4, 134, 85, 35};
constexpr DesignBox kButton2 = {100, 134, 130, 35};
constexpr int kFontHeight = 13;

// Edges are scaled, not sizes: boxes that meet at 96 DPI still meet.
Box Scaled(const DesignBox& d, int dpi) {
  return Box{ScaleForDpi(d.left, dpi), ScaleForDpi(d.top, dpi), ScaleForDpi(d.left + d.width, dpi),
             ScaleForDpi(d.top + d.height, dpi)};
}

}  // namespace

int ScaleForDpi(int value, int dpi) {
  const long long v = static_cast<long long>(value) * dpi;
  return static_cast<int>(v >= 0 ? (v + kDesignDpi / 2) / kDesignDpi
                                 : -((-v + kDesignDpi / 2) / kDesignDpi));
}

WindowLayout LayoutForDpi(int dpi) {
  if (dpi < kDesignDpi) dpi = kDesignDpi;
  WindowLayout l;
  l.dpi = dpi;
  l.clientWidth = ScaleForDpi(kClientWidth, dpi);
  l.clientHeight = ScaleForDpi(kClientHeight, dpi);
  const int split = ScaleForDpi(kPanel1Height, dpi);
  l.panel1 = Box{0, 0, l.clientWidth, split};
  l.panel2 = Box{0, split, l.clientWidth, l.clientHeight};
  l.bevel = ScaleForDpi(1, dpi);
  l.label1 = Scaled(kLabel1, dpi);
  l.label3 = Scaled(kLabel3, dpi);
  l.labelA1 = Scaled(kLabelA1, dpi);
  // Along the bottom of Panel1, inside its bevel, across its width.
  l.labelM = Box{l.bevel, split - l.bevel - ScaleForDpi(kLabelMHeight, dpi),
                 l.clientWidth - l.bevel, split - l.bevel};
  l.button1 = Scaled(kButton1, dpi);
  l.button2 = Scaled(kButton2, dpi);
  l.fontHeight = ScaleForDpi(kFontHeight, dpi);
  return l;
}
