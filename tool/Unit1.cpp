// Unit1: the line-to-solid tool. The window's handlers, the conversion of
// the held lines into two-point solids, the answer and the window position
// file. The window itself is reached only through IFormView.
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
// The conversion

void ConvertLinesToSolids(TJGdata& jg) {
  // Counts beyond the arrays' lengths are never stored; clamping keeps a
  // damaged container from being read past its end.
  const int32_t L = std::min<int32_t>(std::max<int32_t>(jg.EntLineN, 0),
                                      static_cast<int32_t>(jg.EntLine.size()));
  const int32_t S0 = std::min<int32_t>(std::max<int32_t>(jg.EntSld2N, 0),
                                       static_cast<int32_t>(jg.EntSld2.size()));
  const int32_t N0 = std::min<int32_t>(std::max<int32_t>(jg.EntN, 0),
                                       static_cast<int32_t>(jg.EntNo.size()));

  // Both arrays get their exact final length: room for all of it first, then
  // each element written once (no zeroing pass over what is then written).
  const size_t sldLen = static_cast<size_t>(S0) + static_cast<size_t>(L);
  const size_t idxLen = static_cast<size_t>(N0) + static_cast<size_t>(L);
  jg.EntSld2.resize(static_cast<size_t>(S0));
  jg.EntSld2.reserve(sldLen);
  jg.EntNo.resize(static_cast<size_t>(N0));
  jg.EntNo.reserve(idxLen);

  // The lines' memory goes back to the system a step at a time as the
  // solids take their place: the two arrays are never whole together.
  constexpr int32_t kStep = 16384;  // lines, 1 MiB
  for (int32_t i = 0; i < L; ++i) {
    if (i % kStep == 0 && i > 0)
      DiscardPages(jg.EntLine.data() + (i - kStep), jg.EntLine.data() + i);
    const TJwwEntLine& line = jg.EntLine[static_cast<size_t>(i)];
    TJwwEntSld2 solid;  // Color stays 0
    solid.att = line.att;
    solid.att.Ltp = 1;   // solid line type
    solid.att.Attr = 0;  // the line's attribute bits are dropped
    solid.x1 = line.x1;
    solid.y1 = line.y1;
    solid.x2 = line.x2;
    solid.y2 = line.y2;
    jg.EntSld2.push_back(solid);
    jg.EntNo.push_back(TJwwEntNo{ekSolid2, S0 + i});
  }
  jg.EntSld2N = S0 + L;
  jg.EntN = N0 + L;

  jg.EntLineN = 0;
  jg.EntLine.clear();
  jg.EntLine.shrink_to_fit();

  // The lines' old index entries stay, marked removed, so that the replay
  // skips them; the solids' entries appended above are not touched.
  for (int32_t p = 0; p < N0; ++p) {
    TJwwEntNo& e = jg.EntNo[static_cast<size_t>(p)];
    if (e.yn == ekLine) e.yn = ekRemoved;
  }
}

bool BuildAnswer(TJGdata& jg) {
  jg.SendMem(u"hd");  // the host drops the entities it handed over
  ConvertLinesToSolids(jg);
  jg.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
  // An Escape abort empties the buffer, "hd" included; at most the closing
  // layer-group and layer records follow.
  return !jg.ReplayStopped;
}

bool SaveConvertedAnswer(TJGdata& jg, const std::u16string& fn, IFormView* status) {
  if (status) status->SetStatusText(Texts::StatusBusy);
  jg.SendMem(u"hd");  // the host drops the entities it handed over

  if (status) status->SetStatusText(Texts::StatusConverting);
  ConvertLinesToSolids(jg);

  // The replay writes the answer's records to the file as it makes them:
  // from here on the file is being made.
  if (status) status->SetStatusText(Texts::StatusWriting);
  return jg.S_EntAllSave(fn, -1, -1, -1, -1, -1, -1, -1, 0);
}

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
      why.status = LoadResult::ReadFailed;
      why.cause = LoadResult::Cause::NoMemory;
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
      if (!SaveConvertedAnswer(*JG, file, &view_)) TellNotSaved(file);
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
  // finds nothing left to do.
  OKflag_ = false;
  JG.reset();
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
          file, why, JG->MojiCode ? "UTF-8" : EncodingName(TextEncoding::Ansi)));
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
