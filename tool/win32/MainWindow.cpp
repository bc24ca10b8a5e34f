#include "MainWindow.h"

#include <commctrl.h>

#include <algorithm>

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

// The two panels are painted areas of the window itself, in client pixels:
// Panel1 above, Panel2 along the bottom. Both carry a raised one-pixel bevel.
constexpr RECT kPanel1 = {0, 0, 291, 130};
constexpr RECT kPanel2 = {0, 130, 291, 171};

const wchar_t* W(const std::u16string& s) {
  return reinterpret_cast<const wchar_t*>(s.c_str());
}

// One control of the window. Positions are client pixels; controls placed on
// Panel2 are offset by its top (130).
struct ControlDef {
  HWND MainWindow::*slot;
  const wchar_t* windowClass;
  DWORD style;
  int id;
  int x, y, width, height;
  const std::u16string* text;  // nullptr: empty
};

constexpr DWORD kLabel = WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX;
constexpr DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_NOTIFY;

}  // namespace

MainWindow::MainWindow(HINSTANCE instance) : instance_(instance) {}

MainWindow::~MainWindow() {
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
  if (font_ != nullptr) DeleteObject(font_);
  if (background_ != nullptr) DeleteObject(background_);
}

bool MainWindow::Create() {
  background_ = CreateSolidBrush(kBackground);
  // Tahoma with characters 13 pixels high for every part of the window. On
  // Windows, font linking supplies the Japanese glyphs that Tahoma lacks.
  font_ = CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                      DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
  if (background_ == nullptr || font_ == nullptr) return false;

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
  if (RegisterClassExW(&wc) == 0) return false;

  // The outer size that gives a client area of exactly 291 x 171.
  RECT outer = {0, 0, ClientWidth, ClientHeight};
  AdjustWindowRectEx(&outer, kStyle, FALSE, kExStyle);

  form_ = std::make_unique<TForm1>(*this, ExePath());
  HWND hwnd = CreateWindowExW(kExStyle, kClassName, W(Texts::Title), kStyle, CW_USEDEFAULT,
                              CW_USEDEFAULT, outer.right - outer.left, outer.bottom - outer.top,
                              nullptr, nullptr, instance_, this);
  if (hwnd == nullptr) return false;
  if (labelA1_ == nullptr || labelM_ == nullptr || button1_ == nullptr || button2_ == nullptr) {
    return false;  // out of resources: the destructor removes the window
  }
  // Show the accelerator underlines and focus rectangles from the start,
  // not only after Alt has been pressed.
  SendMessageW(hwnd, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEACCEL | UISF_HIDEFOCUS), 0);
  return true;
}

void MainWindow::CreateControls() {
  static const ControlDef kControls[] = {
      {&MainWindow::label1_, L"STATIC", kLabel, IDC_LABEL1, 8, 8, 241, 16, &Texts::Label1},
      {&MainWindow::label3_, L"STATIC", kLabel, IDC_LABEL3, 24, 32, 241, 16, &Texts::Label3},
      {&MainWindow::labelA1_, L"STATIC", kLabel, IDC_LABELA1, 8, 96, 91, 16, nullptr},
      // The status line: along the bottom of Panel1, inside its bevel.
      {&MainWindow::labelM_, L"STATIC", WS_CHILD | WS_VISIBLE | SS_CENTER | SS_NOPREFIX,
       IDC_LABELM, 1, 113, 289, 16, nullptr},
      // The buttons, in tab order: OK first (the default button), then Cancel.
      {&MainWindow::button1_, L"BUTTON", kButton | WS_GROUP | BS_DEFPUSHBUTTON, IDOK, 4, 134, 85,
       35, &Texts::OkCaption},
      {&MainWindow::button2_, L"BUTTON", kButton | BS_PUSHBUTTON, IDCANCEL, 100, 134, 130, 35,
       &Texts::CancelCaption},
  };
  for (const ControlDef& c : kControls) {
    HWND h = CreateWindowExW(0, c.windowClass, c.text != nullptr ? W(*c.text) : L"", c.style, c.x,
                             c.y, c.width, c.height, hwnd_,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), instance_,
                             nullptr);
    this->*c.slot = h;
    if (h != nullptr) SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  }
  // Labels whose text is wider than their box grow to fit it.
  SetLabelText(label1_, Texts::Label1, 241);
  SetLabelText(label3_, Texts::Label3, 241);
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
  RECT r1 = kPanel1;
  RECT r2 = kPanel2;
  DrawEdge(dc, &r1, BDR_RAISEDINNER, BF_RECT);
  DrawEdge(dc, &r2, BDR_RAISEDINNER, BF_RECT);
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

void MainWindow::SetLabelText(HWND label, const std::u16string& text, int minWidth) {
  if (label == nullptr) return;
  SetWindowTextW(label, W(text));
  RECT r;
  GetWindowRect(label, &r);
  MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&r), 2);
  int width = minWidth;
  if (HDC dc = GetDC(label)) {
    HGDIOBJ old = SelectObject(dc, font_);
    SIZE size = {};
    if (GetTextExtentPoint32W(dc, W(text), static_cast<int>(text.size()), &size)) {
      width = std::max(width, static_cast<int>(size.cx));
    }
    SelectObject(dc, old);
    ReleaseDC(label, dc);
  }
  width = std::min(width, ClientWidth - static_cast<int>(r.left));
  SetWindowPos(label, nullptr, 0, 0, width, r.bottom - r.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::SetPosition(int32_t left, int32_t top) {
  if (hwnd_ == nullptr) return;
  SetWindowPos(hwnd_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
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

void MainWindow::SetCountText(const std::u16string& text) { SetLabelText(labelA1_, text, 91); }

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
