// The native Windows window of the line-to-solid tool: one window class, one
// message switch, the controls made from a small table. The window holds no
// logic of its own: it forwards show, click and close to TForm1 and gives
// TForm1 what it asks for through IFormView.
//
// The window is aware of each monitor's DPI (the manifest says so): its
// size, font, controls and panels follow LayoutForDpi for the DPI of the
// monitor it stands on, and are laid out again when it moves to a monitor
// of another DPI (WM_DPICHANGED). Positions are the screen's own pixels, so
// the remembered position means the same place at every DPI.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <memory>
#include <string>

#include "tool/Layout.h"
#include "tool/Unit1.h"

class MainWindow final : public IFormView {
 public:
  explicit MainWindow(HINSTANCE instance);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Registers the class and creates the hidden window with its controls.
  // False when Windows refuses (out of resources).
  bool Create();
  // Shows the window; the first showing runs TForm1::FormShow.
  void Show(int showCommand);
  // Runs the message loop until the window has been destroyed; returns the
  // program's exit code.
  int RunMessageLoop();

  // The window and the layout it stands in now (for the tests).
  HWND Handle() const { return hwnd_; }
  const WindowLayout& Layout() const { return layout_; }

  // IFormView
  void SetPosition(int32_t left, int32_t top) override;
  int32_t Left() const override;
  int32_t Top() const override;
  void SetCountText(const std::u16string& text) override;
  void SetStatusText(const std::u16string& text) override;
  void ShowMessage(const std::u16string& text) override;
  void CloseWindow() override;

 private:
  struct ControlDef;
  static const ControlDef kControls[];

  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);

  void CreateControls();
  // Lays the window out for dpi: font, controls, outer size. The window
  // goes to suggested's corner when given (the system's choice as the
  // window moves to a monitor of another DPI), except while SetPosition
  // places it, which keeps the place asked for.
  void ApplyDpi(UINT dpi, const RECT* suggested);
  void OnPaint();
  void OnCommand(int id, int code, HWND control);
  void OnClose();
  void MakeDefaultButton(int id);
  // Sets a label's text and fits the label to it.
  void SetLabelText(HWND label, const std::u16string& text, const Box& box);
  // Puts a label in its box; a label whose text is wider than its box grows
  // to the right (never past the client area), as a self-sizing label would.
  void FitLabel(HWND label, const Box& box);
  // Gives the window the icons drawn for dpi.
  void SetIcons(UINT dpi);

  HINSTANCE instance_;
  HWND hwnd_ = nullptr;
  HWND label1_ = nullptr;
  HWND label3_ = nullptr;
  HWND labelA1_ = nullptr;
  HWND labelM_ = nullptr;
  HWND button1_ = nullptr;
  HWND button2_ = nullptr;
  HWND lastFocus_ = nullptr;  // restored when the window is activated again
  HFONT font_ = nullptr;
  HBRUSH background_ = nullptr;
  HICON bigIcon_ = nullptr;  // set for a DPI other than the system's
  HICON smallIcon_ = nullptr;
  WindowLayout layout_ = kDesign;
  bool placing_ = false;  // SetPosition is moving the window
  int32_t wantLeft_ = 0, wantTop_ = 0;
  int defaultId_ = IDOK;  // the push button that Enter presses
  bool shown_ = false;    // FormShow has run
  bool closed_ = false;   // FormClose has run
  std::unique_ptr<TForm1> form_;
};
