#include "MainWindow.h"

#include <commctrl.h>

#include <algorithm>

#include "Dpi.h"
#include "platform/Platform.h"
#include "resource.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows texts are UTF-16");

namespace {

const wchar_t kClassName[] = L"m428.MainWindow";

// The window's colour: red 192, green 220, blue 192.
constexpr COLORREF kBackground = RGB(192, 220, 192);

// Window styles: caption with system menu and minimise box, a single fixed
// border, neither resizable nor maximisable.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kExStyle = WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;

const wchar_t* W(const std::u16string& s) {
  return reinterpret_cast<const wchar_t*>(s.c_str());
}

RECT ToRect(const Box& b) { return RECT{b.left, b.top, b.right, b.bottom}; }

// Tahoma with characters `height` pixels high, for every part of the
// window. On Windows, font linking supplies the Japanese glyphs that Tahoma
// lacks.
HFONT MakeFont(int height) {
  return CreateFontW(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
}

constexpr DWORD kLabel = WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX;
constexpr DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_NOTIFY;

}  // namespace

// One control of the window, its box taken from the layout.
struct MainWindow::ControlDef {
  HWND MainWindow::*slot;
  const wchar_t* windowClass;
  DWORD style;
  int id;
  Box WindowLayout::*box;
  const std::u16string* text;  // nullptr: empty
  bool label;                  // a label that grows to its text
};

// In tab order where it matters: OK first (the default button), then Cancel.
const MainWindow::ControlDef MainWindow::kControls[] = {
    {&MainWindow::label1_, L"STATIC", kLabel, IDC_LABEL1, &WindowLayout::label1, &Texts::Label1,
     true},
    {&MainWindow::label3_, L"STATIC", kLabel, IDC_LABEL3, &WindowLayout::label3, &Texts::Label3,
     true},
    {&MainWindow::labelA1_, L"STATIC", kLabel, IDC_LABELA1, &WindowLayout::labelA1, nullptr, true},
    // The status line: along the bottom of Panel1, inside its bevel.
    {&MainWindow::labelM_, L"STATIC", WS_CHILD | WS_VISIBLE | SS_CENTER | SS_NOPREFIX, IDC_LABELM,
     &WindowLayout::labelM, nullptr, false},
    {&MainWindow::button1_, L"BUTTON", kButton | WS_GROUP | BS_DEFPUSHBUTTON, IDOK,
     &WindowLayout::button1, &Texts::OkCaption, false},
    {&MainWindow::button2_, L"BUTTON", kButton | BS_PUSHBUTTON, IDCANCEL, &WindowLayout::button2,
     &Texts::CancelCaption, false},
};

MainWindow::MainWindow(HINSTANCE instance) : instance_(instance) {}

MainWindow::~MainWindow() {
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
  if (font_ != nullptr) DeleteObject(font_);
  if (background_ != nullptr) DeleteObject(background_);
  if (bigIcon_ != nullptr) DestroyIcon(bigIcon_);
  if (smallIcon_ != nullptr) DestroyIcon(smallIcon_);
}

bool MainWindow::Create() {
  background_ = CreateSolidBrush(kBackground);
  if (background_ == nullptr) return false;

  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &MainWindow::WindowProc;
  wc.hInstance = instance_;
  wc.hIcon = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(IDI_M428), IMAGE_ICON,
                                           GetSystemMetrics(SM_CXICON),
                                           GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
  wc.hIconSm = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(IDI_M428), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = background_;
  wc.lpszClassName = kClassName;
  if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;

  // Made at the design's size; WM_CREATE lays it out for the DPI of the
  // monitor it lands on.
  const SIZE outer = OuterSize(layout_.clientWidth, layout_.clientHeight, kStyle, kExStyle,
                               kDesignDpi);
  form_ = std::make_unique<TForm1>(*this, ExePath());
  HWND hwnd = CreateWindowExW(kExStyle, kClassName, W(Texts::Title), kStyle, CW_USEDEFAULT,
                              CW_USEDEFAULT, outer.cx, outer.cy, nullptr, nullptr, instance_, this);
  if (hwnd == nullptr) return false;
  if (font_ == nullptr || labelA1_ == nullptr || labelM_ == nullptr || button1_ == nullptr ||
      button2_ == nullptr) {
    return false;  // out of resources: the destructor removes the window
  }
  // Show the accelerator underlines and focus rectangles from the start,
  // not only after Alt has been pressed.
  SendMessageW(hwnd, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEACCEL | UISF_HIDEFOCUS), 0);
  return true;
}

void MainWindow::CreateControls() {
  layout_ = LayoutForDpi(static_cast<int>(WindowDpi(hwnd_)));
  font_ = MakeFont(layout_.fontHeight);
  for (const ControlDef& c : kControls) {
    const Box& b = layout_.*c.box;
    HWND h = CreateWindowExW(0, c.windowClass, c.text != nullptr ? W(*c.text) : L"", c.style,
                             b.left, b.top, b.Width(), b.Height(), hwnd_,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), instance_,
                             nullptr);
    this->*c.slot = h;
    if (h != nullptr) SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  }
  // Labels whose text is wider than their box grow to fit it.
  FitLabel(label1_, layout_.label1);
  FitLabel(label3_, layout_.label3);
  // The window was made at the design's size.
  if (layout_.dpi != kDesignDpi) ApplyDpi(static_cast<UINT>(layout_.dpi), nullptr);
}

void MainWindow::ApplyDpi(UINT dpi, const RECT* suggested) {
  layout_ = LayoutForDpi(static_cast<int>(dpi));
  HFONT old = nullptr;
  if (HFONT font = MakeFont(layout_.fontHeight)) {
    old = font_;
    font_ = font;
  }
  for (const ControlDef& c : kControls) {
    HWND h = this->*c.slot;
    if (h == nullptr) continue;
    SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    if (c.label) {
      FitLabel(h, layout_.*c.box);
    } else {
      const Box& b = layout_.*c.box;
      SetWindowPos(h, nullptr, b.left, b.top, b.Width(), b.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  if (old != nullptr) DeleteObject(old);

  RECT now = {};
  GetWindowRect(hwnd_, &now);
  POINT at = {now.left, now.top};
  if (placing_) {
    at = POINT{wantLeft_, wantTop_};
  } else if (suggested != nullptr) {
    at = POINT{suggested->left, suggested->top};
  }
  SIZE outer = OuterSize(layout_.clientWidth, layout_.clientHeight, kStyle, kExStyle, dpi);
  SetWindowPos(hwnd_, nullptr, at.x, at.y, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  // The client area is what counts: should the frame the system draws
  // differ from the one it said it would (a frame still drawn at the old
  // DPI), the outer size makes up the difference.
  RECT client = {};
  GetClientRect(hwnd_, &client);
  const int dx = layout_.clientWidth - client.right, dy = layout_.clientHeight - client.bottom;
  if (dx != 0 || dy != 0) {
    SetWindowPos(hwnd_, nullptr, 0, 0, outer.cx + dx, outer.cy + dy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  SetIcons(dpi);
  // The panels and every control in the new font.
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void MainWindow::SetIcons(UINT dpi) {
  struct Kind {
    WPARAM which;
    int metric;
    HICON MainWindow::*slot;
  };
  static const Kind kKinds[] = {{ICON_BIG, SM_CXICON, &MainWindow::bigIcon_},
                                {ICON_SMALL, SM_CXSMICON, &MainWindow::smallIcon_}};
  for (const Kind& k : kKinds) {
    const int size = MetricForDpi(k.metric, dpi);
    auto icon = static_cast<HICON>(
        LoadImageW(instance_, MAKEINTRESOURCEW(IDI_M428), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    if (icon == nullptr) continue;
    SendMessageW(hwnd_, WM_SETICON, k.which, reinterpret_cast<LPARAM>(icon));
    if (this->*k.slot != nullptr) DestroyIcon(this->*k.slot);
    this->*k.slot = icon;
  }
}

void MainWindow::Show(int showCommand) {
  if (hwnd_ == nullptr) return;
  ShowWindow(hwnd_, showCommand);
  UpdateWindow(hwnd_);
}

int MainWindow::RunMessageLoop() {
  MSG msg = {};
  BOOL got;
  while ((got = GetMessageW(&msg, nullptr, 0, 0)) != 0) {
    if (got == -1) return 1;
    // The dialog manager's keyboard handling: Tab and the arrow keys move the
    // focus, Enter presses the default button, Escape presses IDCANCEL, the
    // accelerator letters press their buttons.
    if (hwnd_ != nullptr && IsDialogMessageW(hwnd_, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

LRESULT CALLBACK MainWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  MainWindow* self = nullptr;
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    self = static_cast<MainWindow*>(cs->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  } else {
    self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }
  if (self == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  LRESULT result = 0;
  try {
    result = self->HandleMessage(msg, wp, lp);
  } catch (...) {
    // Nothing may unwind through the system's callback (out of memory is
    // the only thing that can throw here): the message counts as handled.
  }
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
  }
  return result;
}

LRESULT MainWindow::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      CreateControls();
      return 0;

    case WM_SHOWWINDOW:
      // The first showing runs FormShow before the window becomes visible:
      // it moves the window to its remembered place and reads the exchange
      // file.
      if (wp != FALSE && !shown_) {
        shown_ = true;
        form_->FormShow();
      }
      break;

    case WM_ACTIVATE:
      if (LOWORD(wp) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(hwnd_, focus)) lastFocus_ = focus;
      } else if (HIWORD(wp) == 0) {  // not minimised
        // OK has the focus at start; afterwards the control that had it.
        SetFocus(lastFocus_ != nullptr ? lastFocus_ : button1_);
        return 0;
      }
      break;

    case WM_PAINT:
      OnPaint();
      return 0;

    case WM_DPICHANGED:
      // Moved to a monitor of another DPI (or that monitor's scale
      // changed): the new DPI and the rectangle the system suggests.
      ApplyDpi(HIWORD(wp), reinterpret_cast<const RECT*>(lp));
      return 0;

    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wp);
      SetBkColor(dc, kBackground);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      return reinterpret_cast<LRESULT>(background_);
    }
    case WM_CTLCOLORBTN:
      // The corners around a themed button show the window's colour.
      return reinterpret_cast<LRESULT>(background_);

    case DM_GETDEFID:
      return MAKELRESULT(defaultId_, DC_HASDEFID);
    case DM_SETDEFID:
      MakeDefaultButton(static_cast<int>(wp));
      return TRUE;

    case WM_COMMAND:
      OnCommand(LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp));
      return 0;

    case WM_CLOSE:
      OnClose();
      return 0;

    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;

    default:
      break;
  }
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

void MainWindow::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  // Each panel's raised bevel, as thick as the DPI makes one pixel.
  for (const Box* panel : {&layout_.panel1, &layout_.panel2}) {
    RECT r = ToRect(*panel);
    for (int i = 0; i < layout_.bevel; ++i) {
      DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
      InflateRect(&r, -1, -1);
    }
  }
  EndPaint(hwnd_, &ps);
}

void MainWindow::OnCommand(int id, int code, HWND control) {
  const bool fromButton = control == button1_ || control == button2_;
  if (fromButton && code == BN_SETFOCUS) {
    // A push button with the focus is the one Enter presses; OK again once
    // the focus is back on it.
    MakeDefaultButton(id);
    return;
  }
  if (code != BN_CLICKED) return;  // also 0 from the dialog manager's keys
  if (id == IDOK) {
    form_->Button1Click();
  } else if (id == IDCANCEL) {
    form_->Button2Click();
  }
}

void MainWindow::MakeDefaultButton(int id) {
  if (id != IDOK && id != IDCANCEL) return;
  defaultId_ = id;
  SendMessageW(button1_, BM_SETSTYLE, id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  SendMessageW(button2_, BM_SETSTYLE, id == IDCANCEL ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void MainWindow::OnClose() {
  // FormClose runs once, whichever way the window is closed (the buttons,
  // the close box, the system menu, Alt+F4); then the window goes and the
  // message loop ends.
  if (!closed_) {
    closed_ = true;
    if (shown_) form_->FormClose();
  }
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
}

void MainWindow::SetLabelText(HWND label, const std::u16string& text, const Box& box) {
  if (label == nullptr) return;
  SetWindowTextW(label, W(text));
  FitLabel(label, box);
}

void MainWindow::FitLabel(HWND label, const Box& box) {
  if (label == nullptr) return;
  int width = box.Width();
  wchar_t text[256] = {};
  const int n = GetWindowTextW(label, text, 256);
  if (HDC dc = GetDC(label)) {
    HGDIOBJ old = SelectObject(dc, font_);
    SIZE size = {};
    if (n > 0 && GetTextExtentPoint32W(dc, text, n, &size)) {
      width = std::max(width, static_cast<int>(size.cx));
    }
    SelectObject(dc, old);
    ReleaseDC(label, dc);
  }
  width = std::min(width, layout_.clientWidth - box.left);
  SetWindowPos(label, nullptr, box.left, box.top, width, box.Height(),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::SetPosition(int32_t left, int32_t top) {
  if (hwnd_ == nullptr) return;
  // Moving onto a monitor of another DPI lays the window out again on the
  // way (WM_DPICHANGED); the corner stays where it was asked to be, so that
  // the remembered position is kept exactly.
  placing_ = true;
  wantLeft_ = left;
  wantTop_ = top;
  SetWindowPos(hwnd_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  placing_ = false;
}

int32_t MainWindow::Left() const {
  RECT r = {};
  if (hwnd_ != nullptr) GetWindowRect(hwnd_, &r);
  return r.left;
}

int32_t MainWindow::Top() const {
  RECT r = {};
  if (hwnd_ != nullptr) GetWindowRect(hwnd_, &r);
  return r.top;
}

void MainWindow::SetCountText(const std::u16string& text) {
  SetLabelText(labelA1_, text, layout_.labelA1);
}

void MainWindow::SetStatusText(const std::u16string& text) {
  if (labelM_ == nullptr) return;
  SetWindowTextW(labelM_, W(text));
  // The message loop is not running during the close work: paint now.
  RedrawWindow(labelM_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void MainWindow::ShowMessage(const std::u16string& text) {
  MessageBoxW(hwnd_, W(text), W(Texts::Title), MB_OK);
}

void MainWindow::CloseWindow() {
  if (hwnd_ != nullptr) SendMessageW(hwnd_, WM_CLOSE, 0, 0);
}
