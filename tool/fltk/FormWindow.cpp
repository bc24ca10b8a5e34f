// The tool's window on FLTK, laid out as the design says (tool/Layout.h): its
// places and sizes are pixels and are not scaled.
#include "tool/fltk/FormWindow.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Pixmap.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/fl_draw.H>
#include <FL/fl_utf8.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/Platform.h"
#include "tool/Layout.h"
#include "tool/fltk/Fonts.h"
#include "tool/fltk/X11Frame.h"
#include "util/MyFunc.h"

#include "m428.xpm"

namespace {

// The window's own texts are drawn run by run (DrawMixed): Japanese in
// kFont, printable ASCII in kLatinFont when it was found (Fonts.h).
bool IsLatin(unsigned char c) { return c >= 0x20 && c < 0x7F; }

// Calls fn(run, font) for each run of text that one face draws, and
// reports in underline the byte index in the shown text of the character
// that "&" marks (-1: none; "&&" shows one "&"), as Windows captions do.
template <class Fn>
void ForEachRun(const std::string& text, Fn&& fn, int* underline = nullptr) {
  std::string shown;
  int mark = -1;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && underline) {
      if (i + 1 < text.size() && text[i + 1] != '&' && mark < 0) {
        mark = static_cast<int>(shown.size());
        continue;
      }
      if (i + 1 < text.size()) ++i;  // "&&"
    }
    shown += text[i];
  }
  if (underline) *underline = mark;
  size_t start = 0;
  while (start < shown.size()) {
    const bool latin = HaveLatinFont() && IsLatin(static_cast<unsigned char>(shown[start]));
    size_t end = start + 1;
    while (end < shown.size() &&
           (HaveLatinFont() && IsLatin(static_cast<unsigned char>(shown[end]))) == latin) {
      ++end;
    }
    fn(start, shown.substr(start, end - start), latin ? kLatinFont : kFont);
    start = end;
  }
}

int MixedWidth(const std::string& text, bool accelerators) {
  double w = 0;
  int mark = -1;
  ForEachRun(
      text,
      [&](size_t, const std::string& run, Fl_Font font) {
        fl_font(font, kFontSize);
        w += fl_width(run.c_str(), static_cast<int>(run.size()));
      },
      accelerators ? &mark : nullptr);
  return static_cast<int>(w + 0.5);
}

// Draws text with its left end at x, vertically centred in [y, y + h) as
// the toolkit centres a line of IPA Gothic; "&" marks are drawn as
// underlines when accelerators is set.
void DrawMixed(const std::string& text, int x, int y, int h, bool accelerators) {
  fl_font(kFont, kFontSize);
  const int baseline = y + (h - fl_height()) / 2 + fl_height() - fl_descent();
  double pen = x;
  int mark = -1;
  ForEachRun(
      text,
      [&](size_t at, const std::string& run, Fl_Font font) {
        fl_font(font, kFontSize);
        const int left = static_cast<int>(pen + 0.5);
        fl_draw(run.c_str(), static_cast<int>(run.size()), left, baseline);
        if (mark >= 0 && static_cast<size_t>(mark) >= at &&
            static_cast<size_t>(mark) < at + run.size()) {
          const int off = static_cast<int>(fl_width(run.c_str(), mark - static_cast<int>(at)));
          const int len = fl_utf8len(run[static_cast<size_t>(mark) - at]);
          const int cw = static_cast<int>(
              fl_width(run.c_str() + (mark - static_cast<int>(at)), std::max(len, 1)));
          fl_xyline(left + off, baseline + 1, left + off + cw - 1);
        }
        pen += fl_width(run.c_str(), static_cast<int>(run.size()));
      },
      accelerators ? &mark : nullptr);
}

// Red 192, green 220, blue 192.
const Fl_Color kBackground = fl_rgb_color(192, 220, 192);

// A push button that Enter presses while it has the focus, as Space does.
// Tab and Shift+Tab move the focus to next(), so that the focus goes round
// the window's buttons (the toolkit's own Tab stops at the last widget of a
// group). The default button, and any push button while it has the focus,
// wears a black frame around its bevel, as the native dialog buttons do.
class PushButton : public Fl_Button {
 public:
  PushButton(int x, int y, int w, int h, bool isDefault = false)
      : Fl_Button(x, y, w, h), default_(isDefault) {}
  void next(Fl_Widget* w) { next_ = w; }
  int handle(int event) override {
    if (event == FL_KEYBOARD && Fl::focus() == this) {
      const int key = Fl::event_key();
      const int mods = Fl::event_state() & (FL_SHIFT | FL_CTRL | FL_ALT | FL_META);
      if ((key == FL_Enter || key == FL_KP_Enter) && !mods) {
        do_callback();
        return 1;
      }
      if (key == FL_Tab && next_ && !(mods & ~FL_SHIFT)) {
        next_->take_focus();
        return 1;
      }
    }
    if ((event == FL_FOCUS || event == FL_UNFOCUS) && parent()) {
      // The frame moves between the buttons with the focus.
      parent()->redraw();
    }
    return Fl_Button::handle(event);
  }

 protected:
  void draw() override {
    Fl_Widget* focus = Fl::focus();
    const bool focusOnButton = focus && dynamic_cast<PushButton*>(focus) != nullptr;
    const bool framed = focus == this || (default_ && !focusOnButton);
    const int inset = framed ? 1 : 0;
    const int X = x() + inset, Y = y() + inset, W = w() - 2 * inset, H = h() - 2 * inset;
    draw_box(value() ? (down_box() ? down_box() : fl_down(box())) : box(), X, Y, W, H,
             value() ? selection_color() : color());
    // The caption centred, pressed one pixel down and right while down.
    const std::string text = label() ? label() : "";
    const int shift = value() ? 1 : 0;
    fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
    DrawMixed(text, X + (W - MixedWidth(text, true)) / 2 + shift, Y + shift, H, true);
    if (focus == this) draw_focus(box(), X, Y, W, H);
    if (framed) {
      fl_color(FL_BLACK);
      fl_rect(x(), y(), w(), h());
    }
  }

 private:
  Fl_Widget* next_ = nullptr;
  bool default_ = false;
};

// A static text: its text starts at its left edge, as a native static
// control's does (the toolkit's own labels start 3 pixels further in).
class Label : public Fl_Box {
 public:
  Label(int x, int y, int w, int h) : Fl_Box(x, y, w, h) {}

 protected:
  void draw() override {
    draw_box();
    const std::string text = label() ? label() : "";
    const int width = MixedWidth(text, false);
    const int left = (align() & FL_ALIGN_LEFT) ? x() : x() + (w() - width) / 2;
    fl_color(labelcolor());
    DrawMixed(text, left, y(), h(), false);
  }
};

void StyleLabel(Fl_Widget* w, Fl_Align align) {
  // A flat box in the background colour, so that a new text is painted over
  // the old one when only the label is redrawn.
  w->box(FL_FLAT_BOX);
  w->color(kBackground);
  w->labelfont(kFont);
  w->labelsize(kFontSize);
  w->labelcolor(FL_BLACK);
  w->align(align | FL_ALIGN_INSIDE);
}

// The width a label needs for its text: labels grow to their text, as the
// layout's labels do, but never below their laid-out width.
int TextWidth(const char* text) { return MixedWidth(text, false) + 2; }

void FitLabel(Fl_Widget* w, const Box& box) {
  const char* text = w->label() ? w->label() : "";
  w->size(std::max(box.Width(), TextWidth(text)), w->h());
}

// A widget of the toolkit placed on the design's box.
template <class Widget, class... Args>
Widget* Place(const Box& b, Args... args) {
  return new Widget(b.left, b.top, b.Width(), b.Height(), args...);
}

// The Escape key is down: the X server is asked at most every 20 ms, and the
// answer kept in between. The replay probes every 100 entities; a round trip
// to the server each time (about 18,000 on a drawing of a million entities,
// several system calls on both sides, and a wait for the server to be
// scheduled on a busy machine) took longer than the whole conversion. A key
// held to abandon the answer stays down far longer than 20 ms.
//
// The close work starts the throttle anew (RestartEscapeProbe), so that the
// first probe of a replay always asks the server: a key held down before
// the answer is made abandons it whatever the machine's speed.
using EscClock = std::chrono::steady_clock;
EscClock::time_point g_escNextAsk;  // the epoch: the first probe asks
bool g_escDown = false;

bool EscapeDown() {
  const EscClock::time_point now = EscClock::now();
  if (now >= g_escNextAsk) {
    g_escDown = Fl::get_key(FL_Escape) != 0;
    g_escNextAsk = now + std::chrono::milliseconds(20);
  }
  return g_escDown;
}

void RestartEscapeProbe() { g_escNextAsk = EscClock::time_point(); }

}  // namespace

// The top-level window: forwards the keys no widget took.
class FormWindow::MainWindow : public Fl_Double_Window {
 public:
  MainWindow(FormWindow& owner, int w, int h, const char* title)
      : Fl_Double_Window(w, h, title), owner_(owner) {}
  int handle(int event) override {
    if (event == FL_SHORTCUT && owner_.HandleShortcut()) return 1;
    return Fl_Double_Window::handle(event);
  }

 private:
  FormWindow& owner_;
};

FormWindow::FormWindow(std::u16string exePath)
    : title_(U16ToUtf8(Texts::Title)), form_(*this, std::move(exePath)) {
  const WindowLayout& l = kDesign;
  win_ = std::make_unique<MainWindow>(*this, l.clientWidth, l.clientHeight, title_.c_str());
  win_->color(kBackground);
  win_->labelfont(kFont);
  win_->labelsize(kFontSize);
  win_->xclass("m428");
  win_->callback(OnFrameClose, this);

  // Panel1 fills the window above Panel2.
  panel1_ = Place<Fl_Group>(l.panel1);
  panel1_->box(FL_THIN_UP_BOX);
  panel1_->color(kBackground);
  {
    label1_ = Place<Label>(l.label1);
    StyleLabel(label1_, FL_ALIGN_LEFT);
    label1_->copy_label(U16ToUtf8(Texts::Label1).c_str());
    label3_ = Place<Label>(l.label3);
    StyleLabel(label3_, FL_ALIGN_LEFT);
    label3_->copy_label(U16ToUtf8(Texts::Label3).c_str());
    labelA1_ = Place<Label>(l.labelA1);
    StyleLabel(labelA1_, FL_ALIGN_LEFT);
    // The status line sits on the bottom edge of Panel1, inside its bevel,
    // across its whole width, its text centred.
    labelM_ = Place<Label>(l.labelM);
    StyleLabel(labelM_, FL_ALIGN_CENTER);
  }
  panel1_->end();

  // Panel2 along the bottom edge; the buttons in focus order OK, Cancel.
  panel2_ = Place<Fl_Group>(l.panel2);
  panel2_->box(FL_THIN_UP_BOX);
  panel2_->color(kBackground);
  {
    auto* ok = Place<PushButton>(l.button1, true);
    button1_ = ok;
    button1_->copy_label(U16ToUtf8(Texts::OkCaption).c_str());
    button1_->labelfont(kFont);
    button1_->labelsize(kFontSize);
    button1_->callback(OnButton1, this);
    auto* cancel = Place<PushButton>(l.button2);
    button2_ = cancel;
    ok->next(cancel);
    cancel->next(ok);
    button2_->copy_label(U16ToUtf8(Texts::CancelCaption).c_str());
    button2_->labelfont(kFont);
    button2_->labelsize(kFontSize);
    button2_->callback(OnButton2, this);
  }
  panel2_->end();
  win_->end();

  // A fixed border: minimum and maximum size are the same, which also
  // tells the window manager to offer no maximise.
  win_->resizable(nullptr);
  win_->size_range(l.clientWidth, l.clientHeight, l.clientWidth, l.clientHeight);

  iconPixmap_ = std::make_unique<Fl_Pixmap>(m428_icon_xpm);
  icon_ = std::make_unique<Fl_RGB_Image>(iconPixmap_.get(), kBackground);
  win_->icon(icon_.get());
}

FormWindow::~FormWindow() = default;

int FormWindow::Run() {
  FitLabel(label1_, kDesign.label1);
  FitLabel(label3_, kDesign.label3);
  form_.FormShow();
  win_->show();
  win_->wait_for_expose();
  // The toolkit keeps a new window on the screen; the remembered place is
  // used as it stands, off-screen parts included.
  win_->position(wantLeft_, wantTop_);
  // After the toolkit has written its own title properties.
  SetLegacyWindowName(win_.get(), title_.c_str());
  button1_->take_focus();
  SetEscProbe(EscapeDown);
  const int rc = Fl::run();
  SetEscProbe(nullptr);
  return rc;
}

// --- IFormView ---------------------------------------------------------------

void FormWindow::SetPosition(int32_t left, int32_t top) {
  wantLeft_ = left;
  wantTop_ = top;
  win_->position(left, top);
}

int32_t FormWindow::Left() const {
  int left = 0, top = 0;
  if (FrameOrigin(win_.get(), left, top)) return left;
  return win_->x();
}

int32_t FormWindow::Top() const {
  int left = 0, top = 0;
  if (FrameOrigin(win_.get(), left, top)) return top;
  return win_->y();
}

void FormWindow::SetCountText(const std::u16string& text) {
  labelA1_->copy_label(U16ToUtf8(text).c_str());
  FitLabel(labelA1_, kDesign.labelA1);
  panel1_->redraw();
}

void FormWindow::SetStatusText(const std::u16string& text) {
  labelM_->copy_label(U16ToUtf8(text).c_str());
  labelM_->redraw();
  // The message loop is not running during the close work: paint now.
  if (win_->shown()) Fl::flush();
}

void FormWindow::ShowMessage(const std::u16string& text) {
  const std::string msg = U16ToUtf8(text);
  // Also on the standard error, where a terminal or a log keeps it after
  // the box is gone (and where the tests read what the box says).
  std::fprintf(stderr, "m428: %s\n", msg.c_str());
  std::fflush(stderr);
  fl_font(kFont, kFontSize);
  int tw = 0, th = 0;
  fl_measure(msg.c_str(), tw, th, 0);
  const int bw = 75, bh = 25;
  const int W = std::max(tw + 48, 200);
  const int H = 24 + th + 20 + bh + 12;

  Fl_Double_Window box(W, H, title_.c_str());
  box.labelfont(kFont);
  box.labelsize(kFontSize);
  Fl_Box label(24, 24, tw, th);
  label.copy_label(msg.c_str());
  label.labelfont(kFont);
  label.labelsize(kFontSize);
  label.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  PushButton ok((W - bw) / 2, H - 12 - bh, bw, bh, true);
  ok.label("OK");
  ok.labelfont(kFont);
  ok.labelsize(kFontSize);
  ok.shortcut(FL_Enter);
  ok.callback([](Fl_Widget* w, void*) { w->window()->hide(); });
  box.end();
  box.set_modal();
  // Centred over the tool's window; Escape and the close box dismiss it too
  // (the window's default close).
  box.position(win_->x() + (win_->w() - W) / 2, win_->y() + (win_->h() - H) / 2);
  box.show();
  box.wait_for_expose();
  SetLegacyWindowName(&box, title_.c_str());
  ok.take_focus();
  while (box.shown()) Fl::wait();
}

void FormWindow::CloseWindow() {
  if (closing_) return;
  closing_ = true;
  RestartEscapeProbe();
  form_.FormClose();
  win_->hide();
}

// --- events ------------------------------------------------------------------

bool FormWindow::HandleShortcut() {
  const int key = Fl::event_key();
  const int state = Fl::event_state();
  if (state & (FL_CTRL | FL_META)) return false;
  if (key == FL_Escape) {
    form_.Button2Click();
    return true;
  }
  if (key == FL_Enter || key == FL_KP_Enter) {
    // The default button, unless Cancel holds the focus.
    if (Fl::focus() == button2_) {
      form_.Button2Click();
    } else {
      form_.Button1Click();
    }
    return true;
  }
  // The accelerators, with or without Alt.
  if (key == 'y') {
    form_.Button1Click();
    return true;
  }
  if (key == 'n') {
    form_.Button2Click();
    return true;
  }
  return false;
}

void FormWindow::CloseFromFrame() {
  // Escape never gets here: HandleShortcut takes it as Cancel.
  CloseWindow();
}

void FormWindow::OnButton1(Fl_Widget*, void* self) {
  static_cast<FormWindow*>(self)->form_.Button1Click();
}

void FormWindow::OnButton2(Fl_Widget*, void* self) {
  static_cast<FormWindow*>(self)->form_.Button2Click();
}

void FormWindow::OnFrameClose(Fl_Widget*, void* self) {
  static_cast<FormWindow*>(self)->CloseFromFrame();
}
