// Unit1: the line-to-solid tool. The window's handlers, the answer (the
// library's line-to-solid conversion) and the window position file. The
// window itself is reached only through IFormView.
#include "tool/Unit1.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "util/MyFunc.h"

namespace {

// The exchange file's name in the tool's folder.
const std::u16string kExchangeName = u"JWC_TEMP.TXT";

// Where the window opens when no position is remembered.
constexpr int32_t kDefaultLeft = 50;
constexpr int32_t kDefaultTop = 50;

}  // namespace

// ---------------------------------------------------------------------------
// TForm1

TForm1::TForm1(IFormView& view, std::u16string exePath)
    : view_(view), exePath_(std::move(exePath)) {}

TForm1::~TForm1() = default;

void TForm1::FormShow() {
  ExeDir_ = ExtractFilePath(exePath_);
  DatFile_ = ChangeFileExt(exePath_, u".dat");
  OpenDatFile();
  view_.SetStatusText(std::u16string());
  OKflag_ = false;
  notRead_.clear();
  const std::u16string file = ExeDir_ + kExchangeName;
  try {
    JG = std::make_unique<TJGdata>();
    // The answer never changes a text: a character the answer's encoding
    // cannot hold refuses the save rather than becoming "?".
    JG->RefuseReplacement = true;
    // A file that cannot be read leaves the container empty: the count
    // shows 0 and OK ends the tool without writing, saying why.
    if (!JG->OpenTempFile(file)) notRead_ = Texts::FileNotRead(file, JG->LastLoad);
    JG->S_Init();
  } catch (...) {
    // Out of memory while reading: hold nothing rather than a part of the
    // selection, so that no answer can drop what was not read.
    JG.reset();
    try {
      LoadResult why;
      why.status = LoadResult::NoMemory;
      why.reason = "out of memory";
      notRead_ = Texts::FileNotRead(file, why);
    } catch (...) {
      // No memory even for the message: OK then says no line was selected.
    }
  }
  const int32_t lines = JG ? JG->EntLineN : 0;
  view_.SetCountText(Texts::CountPrefix + IntToText(lines));
}

void TForm1::Button1Click() {
  if (JG && JG->EntLineN != 0) {
    OKflag_ = true;
  } else {
    view_.ShowMessage(notRead_.empty() ? Texts::NoLines : notRead_);
    OKflag_ = false;
  }
  view_.CloseWindow();
}

void TForm1::Button2Click() {
  OKflag_ = false;
  view_.CloseWindow();
}

void TForm1::FormClose() {
  if (OKflag_ && JG) {
    try {
      // The answer goes to the file while it is made, as line2solid writes
      // it, and is saved atomically: when the save fails or is refused the
      // exchange file keeps the bytes the host wrote, the same outcome as
      // Cancel. After an Escape the closing layer records alone are saved.
      const std::u16string file = ExeDir_ + kExchangeName;
      const auto status = [this](ConvertStep step) {
        view_.SetStatusText(step == ConvertStep::Started      ? Texts::StatusBusy
                            : step == ConvertStep::Converting ? Texts::StatusConverting
                                                              : Texts::StatusWriting);
      };
      if (!SaveConvertedAnswerFromLines(*JG, file, status)) TellNotSaved(file);
      SaveDatFile();
    } catch (...) {
      // Out of memory while building the answer: nothing is written, so
      // the exchange file keeps the host's bytes.
      try {
        SaveResult why;
        why.cause = SaveResult::Cause::NoMemory;
        view_.ShowMessage(Texts::SaveFailed(ExeDir_ + kExchangeName, why));
      } catch (...) {
        // No memory even for the message.
      }
    }
  }
  // A second close (the window layer closing after a button already did)
  // finds nothing left to do. Closing the window ends the tool: the
  // container is left to the system at exit.
  OKflag_ = false;
  if (JG) KeepUntilExit(std::move(JG));
}

void TForm1::TellNotSaved(const std::u16string& file) {
  // The host then finds its own file and the drawing does not change; the
  // window would otherwise close as if Cancel had been pressed. An answer
  // the user abandoned with Escape needs no word.
  const SaveResult& why = JG->LastSave;
  switch (why.status()) {
    case SaveResult::Status::Saved:
      return;
    case SaveResult::Status::Refused:
      // A character the answer cannot hold: the user is told which.
      view_.ShowMessage(Texts::AnswerNotSaved(
          file, why, JG->AnswerEncodingName()));
      return;
    case SaveResult::Status::Failed:
      if (!JG->ReplayStopped) view_.ShowMessage(Texts::SaveFailed(file, why));
      return;
  }
}

// ---------------------------------------------------------------------------
// The window position file

void TForm1::OpenDatFile() {
  view_.SetPosition(kDefaultLeft, kDefaultTop);
  if (!FileThere(DatFile_)) return;
  std::u16string text;
  if (!LoadTextFile(DatFile_, text)) return;

  int32_t left = kDefaultLeft;
  int32_t top = kDefaultTop;
  int row = 0;
  ForEachLine(text, [&](std::u16string_view line) {
    if (row == 0) {
      left = StrToIntZero(line);
    } else if (row == 1) {
      top = StrToIntZero(line);
    }
    ++row;
  });
  view_.SetPosition(left, top);
}

void TForm1::SaveDatFile() {
  const std::vector<std::u16string> lines{IntToText(view_.Left()), IntToText(view_.Top())};
  // Written atomically: a failed save leaves the previous file as it was.
  SaveFileAtomic(DatFile_, EncodeLines(lines, lines.size(), SaveEncoding::Utf8Bom));
}
