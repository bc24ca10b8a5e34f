// barewindow: the floor of the window tool's start. An FLTK window of the
// tool's client size (the design's), with its title and the same display and
// font set-up (OpenDisplay, SetUpFonts), one line of text measured and drawn
// in the tool's two faces, and nothing else: no exchange file, no widgets, no
// position file. bench/run times it from launch to its window mapped beside
// m428 in the same rounds; the difference is what the tool's own start-up
// costs. It runs until it is ended (the timer ends it), or Escape.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_draw.H>

#include "tool/Layout.h"
#include "tool/fltk/Fonts.h"
#include "tool/fltk/X11Frame.h"

namespace {

// The tool's caption, in UTF-8: "m428－線を線ソリッドに変更".
constexpr const char* kTitle = "m428\xEF\xBC\x8D\xE7\xB7\x9A\xE3\x82\x92\xE7\xB7\x9A"
                               "\xE3\x82\xBD\xE3\x83\xAA\xE3\x83\x83\xE3\x83\x89"
                               "\xE3\x81\xAB\xE5\xA4\x89\xE6\x9B\xB4";

// The caption's Latin and Japanese runs, each drawn in its own face as the
// tool draws its texts.
constexpr const char* kLatin = "m428";
constexpr const char* kJapanese = kTitle + 4;

Fl_Font LatinFace() { return HaveLatinFont() ? kLatinFont : kFont; }

class BareWindow : public Fl_Double_Window {
 public:
  BareWindow() : Fl_Double_Window(kDesign.clientWidth, kDesign.clientHeight, kTitle) {}

 protected:
  void draw() override {
    Fl_Double_Window::draw();
    fl_color(FL_BLACK);
    fl_font(LatinFace(), kFontSize);
    fl_draw(kLatin, 8, 20);
    fl_font(kFont, kFontSize);
    fl_draw(kJapanese, 8 + static_cast<int>(fl_width(kLatin)), 20);
  }
};

}  // namespace

int main() {
  OpenDisplay();
  SetUpFonts();
  BareWindow win;
  win.xclass("barewindow");
  win.color(fl_rgb_color(192, 220, 192));
  win.end();
  // Measured before the window is shown, as the tool lays out its labels:
  // this opens both faces.
  fl_font(LatinFace(), kFontSize);
  (void)fl_width(kLatin);
  fl_font(kFont, kFontSize);
  (void)fl_width(kJapanese);
  win.show();
  win.wait_for_expose();
  SetLegacyWindowName(&win, kTitle);
  return Fl::run();
}
