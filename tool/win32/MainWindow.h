// The native Windows window of the line-to-solid tool: one window class, one
// message switch, the controls made from a small table. The window holds no
// logic of its own: it forwards show, click and close to TForm1 and gives
// TForm1 what it asks for through IFormView.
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

#include "tool/Unit1.h"

class MainWindow final : public IFormView {
 public:
  // Client area of the window, in pixels, not scaled with the screen's DPI
  // (the manifest declares the program DPI-unaware, so Windows scales the
  // whole window as one picture on high-DPI screens).
  static constexpr int ClientWidth = 291;
  static constexpr int ClientHeight = 171;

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

  // IFormView
  void SetPosition(int32_t left, int32_t top) override;
  int32_t Left() const override;
  int32_t Top() const override;
  void SetCountText(const std::u16string& text) override;
  void SetStatusText(const std::u16string& text) override;
  void ShowMessage(const std::u16string& text) override;
  void CloseWindow() override;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);

  void CreateControls();
  void OnPaint();
  void OnCommand(int id, int code, HWND control);
  void OnClose();
  void MakeDefaultButton(int id);
  // Sets a label's text; a label whose text is wider than its box grows to
  // the right (never past the client area), as a self-sizing label would.
  void SetLabelText(HWND label, const std::u16string& text, int minWidth);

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
  int defaultId_ = IDOK;  // the push button that Enter presses
  bool shown_ = false;    // FormShow has run
  bool closed_ = false;   // FormClose has run
  std::unique_ptr<TForm1> form_;
};
