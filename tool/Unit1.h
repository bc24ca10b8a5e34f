// Unit1: the line-to-solid tool's logic, written against a tiny window
// interface so that the FLTK and Win32 window layers hold no logic of their
// own and the tests can drive it through a test double.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "exchange/JwwGaibu.h"

// The texts the user sees, shared by both window layers.
namespace Texts {
// Window caption and application title: "m428－線を線ソリッドに変更".
extern const std::u16string Title;
extern const std::u16string Label1;         // "◆線データを線ソリッドデータに変換します"
extern const std::u16string Label3;         // "※線種は無効化され実線状態となります"
extern const std::u16string CountPrefix;    // "選択した線数："
extern const std::u16string OkCaption;      // "ＯＫ (&Y)"
extern const std::u16string CancelCaption;  // "キャンセル (&N)"
extern const std::u16string NoLines;        // "線は選択されていませんので何もせず終了します"
extern const std::u16string StatusBusy;     // "処理中です"
extern const std::u16string StatusConverting;  // "線→線ソリッド　変更中です"
extern const std::u16string StatusWriting;     // "ファイル生成中です"

// OK's message when the exchange file at path exists but was not read (why):
// the file, the reason and what to do. Empty when why is Ok or NotFound,
// which keep the message NoLines.
std::u16string FileNotRead(const std::u16string& path, const LoadResult& why);
// The message when the answer was not saved because a character of it has
// no code in the answer's encoding (why.replaced != 0): the character, its
// line of the answer, the file, and what to do.
std::u16string AnswerNotSaved(const std::u16string& path, const SaveResult& why,
                              std::string_view encoding);
// The message when saving the answer failed (why.status() is Failed): the
// drawing does not change, the file, the reason and what to do.
std::u16string SaveFailed(const std::u16string& path, const SaveResult& why);
}  // namespace Texts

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
