// The tool's window on FLTK: the widgets, their layout and the keys. All
// decisions are TForm1's; this class only shows what it is told and reports
// the buttons and the close box.
#pragma once

#include <memory>
#include <string>

#include "tool/Unit1.h"

class Fl_Box;
class Fl_Button;
class Fl_Group;
class Fl_Pixmap;
class Fl_RGB_Image;
class Fl_Widget;

class FormWindow final : public IFormView {
 public:
  explicit FormWindow(std::u16string exePath);
  ~FormWindow() override;
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  // Shows the window (FormShow first) and runs the message loop until the
  // window has closed. Returns the program's exit status.
  int Run();

  // IFormView
  void SetPosition(int32_t left, int32_t top) override;
  int32_t Left() const override;
  int32_t Top() const override;
  void SetCountText(const std::u16string& text) override;
  void SetStatusText(const std::u16string& text) override;
  void ShowMessage(const std::u16string& text) override;
  void CloseWindow() override;

  // Keys that reach the window without a widget taking them.
  bool HandleShortcut();
  // The close box, the system menu or the window manager's close.
  void CloseFromFrame();

 private:
  class MainWindow;

  static void OnButton1(Fl_Widget*, void* self);
  static void OnButton2(Fl_Widget*, void* self);
  static void OnFrameClose(Fl_Widget*, void* self);

  std::string title_;  // UTF-8 for FLTK
  std::unique_ptr<MainWindow> win_;
  Fl_Group* panel1_ = nullptr;
  Fl_Group* panel2_ = nullptr;
  Fl_Box* label1_ = nullptr;
  Fl_Box* label3_ = nullptr;
  Fl_Box* labelA1_ = nullptr;
  Fl_Box* labelM_ = nullptr;
  Fl_Button* button1_ = nullptr;
  Fl_Button* button2_ = nullptr;
  std::unique_ptr<Fl_Pixmap> iconPixmap_;
  std::unique_ptr<Fl_RGB_Image> icon_;

  int32_t wantLeft_ = 50;  // the position TForm1 asked for
  int32_t wantTop_ = 50;
  bool closing_ = false;

  TForm1 form_;
};
