// Unit1: the line-to-solid tool's logic, written against a tiny window
// interface so that the FLTK and Win32 window layers hold no logic of their
// own and the tests can drive it through a test double.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "exchange/JwwGaibu.h"
#include "tool/Texts.h"

// The window as the logic sees it. A window layer implements it; the tests
// use a double.
class IFormView {
 public:
  virtual ~IFormView() = default;
  // Outer window position in screen pixels.
  virtual void SetPosition(int32_t left, int32_t top) = 0;
  virtual int32_t Left() const = 0;
  virtual int32_t Top() const = 0;
  // LabelA1: the line count.
  virtual void SetCountText(const std::u16string& text) = 0;
  // LabelM: the status line, painted at once (the message loop is not
  // running while the close work goes on).
  virtual void SetStatusText(const std::u16string& text) = 0;
  // Modal message box with one OK button and the title as its caption.
  virtual void ShowMessage(const std::u16string& text) = 0;
  // Closes the window; the layer calls TForm1::FormClose as it closes.
  virtual void CloseWindow() = 0;
};

class TForm1 {
 public:
  // exePath: the executable's full path (ExeDir and DatFile derive from it).
  TForm1(IFormView& view, std::u16string exePath);
  ~TForm1();

  void FormShow();
  void Button1Click();  // OK, Enter, Y
  void Button2Click();  // Cancel, Escape, N
  void FormClose();     // the window closes, whichever way

  void OpenDatFile();
  void SaveDatFile();

  std::unique_ptr<TJGdata> JG;  // from FormShow to FormClose

  const std::u16string& ExeDir() const { return ExeDir_; }
  const std::u16string& DatFile() const { return DatFile_; }
  bool OKflag() const { return OKflag_; }

 private:
  IFormView& view_;
  std::u16string exePath_;
  std::u16string ExeDir_;
  std::u16string DatFile_;
  // Tells the user why the answer was not saved (JG->LastSave), if it was
  // not and the user did not abandon it.
  void TellNotSaved(const std::u16string& file);

  bool OKflag_ = false;
  // Why the exchange file, which is there, was not read (empty when it was
  // read or is missing): OK shows it in place of NoLines.
  std::u16string notRead_;
};
