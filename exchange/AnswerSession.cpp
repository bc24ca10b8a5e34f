// The protocol of an answer (AnswerSession.h): reading into a fresh
// container, the adding attributes, the one-call answer and the warnings of
// an answer's order.
#include "exchange/AnswerSession.h"

#include <optional>
#include <utility>

namespace {

constexpr AnswerWarningInfo kWarnings[] = {
    {kWarnNothingBack, "nothing-back",
     "The answer drops every entity the host handed over (\"hd\") and gives nothing back: "
     "the host deletes the whole selection. Replay the held entities after \"hd\" unless "
     "deleting them is what the tool is for."},
    {kWarnTwice, "entities-twice",
     "Entities are written twice: the host keeps what it handed over and gets it again (a "
     "replay without \"hd\" before it, or more than one replay). Send \"hd\" once, first, "
     "and replay once."},
    {kWarnHdNotFirst, "hd-not-first",
     "\"hd\" is not the first line of the answer: what stands before it may be dropped with "
     "the selection. Send \"hd\" first, once."},
    {kWarnAddedNotWritten, "added-not-written",
     "Entities were added to the held data after the last replay (or with no replay at all) "
     "and are not in the answer. Add them before the replay."},
    {kWarnAfterStreamedSave, "after-streamed-save",
     "The answer was already saved while it was made; this save found nothing new and wrote "
     "nothing (an empty answer, \"hq\", would have replaced the saved one)."},
};

// A width the adders take: -1 and anything outside 0..30000 as A_Wid has it.
int32_t WidthOf(int32_t wid, int32_t current) {
  if (wid == -1) wid = current;
  return wid < 0 || wid > 30000 ? 0 : wid;
}

}  // namespace

const AnswerWarningInfo* AnswerWarningTable::begin() const { return kWarnings; }
const AnswerWarningInfo* AnswerWarningTable::end() const {
  return kWarnings + sizeof kWarnings / sizeof kWarnings[0];
}
AnswerWarningTable AnswerWarningList() { return {}; }

const AnswerWarningInfo* FindAnswerWarning(uint32_t bit) {
  for (const AnswerWarningInfo& w : kWarnings) {
    if (w.bit == bit) return &w;
  }
  return nullptr;
}

// What the entities added in code take. The five attributes the host
// reports are the host's current ones until a setter sets them; the rest
// start as a fresh container's.
struct AnswerSession::Adding {
  std::optional<int32_t> lgrp, lay, col, ltp, wid;
  int32_t attr = 0;
  int32_t pcol = 1;
  int32_t scol = 0;
  int32_t mjs = 1;
  double mw = 2.0, mh = 2.0, md = 0.0;
  int32_t mjsCol = 1;
  int32_t mbs = 0;
  std::u16string font = kDefaultFont;
};

AnswerSession::AnswerSession() { Fresh(std::make_unique<TJGdata>()); }

AnswerSession::~AnswerSession() = default;

void AnswerSession::Fresh(std::unique_ptr<TJGdata> jg) {
  jg_ = std::move(jg);
  adding_ = std::make_unique<Adding>();
  AnswerStartsAgain();
  streamed_ = false;
  added_ = 0;
  addedSinceReplay_ = 0;
  lastWarnings_ = 0;
}

void AnswerSession::AnswerStartsAgain() {
  hdLine_ = 0;
  hdElsewhere_ = false;
  replays_ = 0;
  replayWithoutHd_ = false;
}

// --- reading ------------------------------------------------------------------------

bool AnswerSession::Open(const std::u16string& fn) {
  auto fresh = std::make_unique<TJGdata>();
  fresh->RefuseReplacement = jg_->RefuseReplacement;
  if (!fresh->OpenTempFile(fn)) {
    jg_->LastLoad = fresh->LastLoad;
    return false;
  }
  fresh->S_Init();
  Fresh(std::move(fresh));
  return true;
}

bool AnswerSession::OpenBytes(std::string_view bytes) {
  auto fresh = std::make_unique<TJGdata>();
  fresh->RefuseReplacement = jg_->RefuseReplacement;
  if (!fresh->OpenTempBytes(bytes)) {
    jg_->LastLoad = fresh->LastLoad;
    return false;
  }
  fresh->S_Init();
  Fresh(std::move(fresh));
  return true;
}

void AnswerSession::Clear() {
  auto fresh = std::make_unique<TJGdata>();
  fresh->RefuseReplacement = jg_->RefuseReplacement;
  Fresh(std::move(fresh));
}

// --- the answer's lines ---------------------------------------------------------------

void AnswerSession::SendMem(std::u16string_view line) {
  const int32_t before = jg_->t_MemN;
  jg_->SendMem(line);
  if (line == u"hd" && jg_->t_MemN > before) {
    if (jg_->t_MemN != 1) hdElsewhere_ = true;
    if (hdLine_ == 0) hdLine_ = jg_->t_MemN;
  }
}

void AnswerSession::Stop() {
  jg_->StopJwwGaibu();
  AnswerStartsAgain();
}

void AnswerSession::Replay(const ReplayOverrides& o, bool curvesLast) {
  if (hdLine_ == 0 && HandedOver() > 0) replayWithoutHd_ = true;
  ++replays_;
  addedSinceReplay_ = 0;
  if (curvesLast) {
    jg_->S_EntAllp(o.lgrp, o.lay, o.col, o.ltp, o.wid, o.textCol, o.cc, o.solidRgb);
  } else {
    jg_->S_EntAll(o.lgrp, o.lay, o.col, o.ltp, o.wid, o.textCol, o.cc, o.solidRgb);
  }
}

// --- adding -------------------------------------------------------------------------
// Each setter lets the container convert the value (host codes, ranges) and
// keeps what it made of it.

void AnswerSession::SetLGrp(int32_t v) {
  jg_->A_LGrp(v);
  adding_->lgrp = jg_->GetWState().LGrp;
}
void AnswerSession::SetLay(int32_t v) {
  jg_->A_Lay(v);
  adding_->lay = jg_->GetWState().Lay;
}
void AnswerSession::SetCol(int32_t v, int32_t mode) {
  jg_->A_Col(v, mode);
  adding_->col = jg_->GetWState().Col;
}
void AnswerSession::SetLtp(int32_t v, int32_t mode) {
  jg_->A_Ltp(v, mode);
  adding_->ltp = jg_->GetWState().Ltp;
}
void AnswerSession::SetWid(int32_t v) {
  jg_->A_Wid(v);
  adding_->wid = jg_->GetWState().Wid;
}
void AnswerSession::SetMjs(int32_t mjs, double mw, double mh, double md, int32_t col,
                           int32_t mode) {
  jg_->A_Mjs(mjs, mw, mh, md, col, mode);
  const TJGdata::WState w = jg_->GetWState();
  adding_->mjs = w.Mjs;
  adding_->mw = w.MjsW;
  adding_->mh = w.MjsH;
  adding_->md = w.MjsD;
  adding_->mjsCol = w.MjsC;
}
void AnswerSession::SetMbs(int32_t v) {
  jg_->A_Mbs(v);
  adding_->mbs = jg_->GetWState().Mbs;
}
void AnswerSession::SetFont(std::u16string_view font) {
  jg_->A_Font(font);
  adding_->font = jg_->GetWState().Font;
}
void AnswerSession::SetPCol(int32_t v, int32_t mode) {
  jg_->A_PCol(v, mode);
  adding_->pcol = jg_->GetWState().PtCol;
}
void AnswerSession::SetSCol(int32_t v) {
  jg_->A_SCol(v);
  adding_->scol = jg_->GetWState().SlCol;
}
void AnswerSession::SetSColRGB(int32_t r, int32_t g, int32_t b) {
  jg_->A_SColRGB(r, g, b);
  adding_->scol = jg_->GetWState().SlCol;
}
void AnswerSession::SetAttr(int32_t v) {
  jg_->A_Attr(v);
  adding_->attr = jg_->GetWState().Attr;
}

// The container's adders take what they add from its attribute state,
// which the answer's records and S_Init also use: before an adder runs, the
// values it takes are put there through the setters (which also make the
// next record of each changed kind be written: the state no longer says
// what the host was last told).
void AnswerSession::Sync(AddSync what) {
  if (what == AddSync::None) return;
  TJGdata& jg = *jg_;
  const Adding& a = *adding_;
  const TJGdata::WState w = jg.GetWState();
  if (what & AddSync::Attributes) {
    const int32_t lgrp = a.lgrp.value_or(jg.CurLGrp), lay = a.lay.value_or(jg.CurLay);
    const int32_t col = a.col.value_or(jg.CurCol), ltp = a.ltp.value_or(jg.CurLtp);
    const int32_t wid = a.wid ? *a.wid : WidthOf(jg.CurWid, jg.CurWid);
    if (w.LGrp != lgrp) jg.A_LGrp(lgrp);
    if (w.Lay != lay) jg.A_Lay(lay);
    if (w.Col != col) jg.A_Col(col, 0);
    if (w.Ltp != ltp) jg.A_Ltp(ltp, 0);
    if (w.Wid != wid) jg.A_Wid(wid);
    if (w.Attr != a.attr) jg.A_Attr(a.attr);
  }
  if ((what & AddSync::PointColour) && w.PtCol != a.pcol) jg.A_PCol(a.pcol, 0);
  if ((what & AddSync::SolidColour) && w.SlCol != a.scol) jg.A_SCol(a.scol);
  if (what & AddSync::TextSettings) {
    if (w.Mjs != a.mjs || w.MjsW != a.mw || w.MjsH != a.mh || w.MjsD != a.md ||
        w.MjsC != a.mjsCol) {
      jg.A_Mjs(a.mjs, a.mw, a.mh, a.md, a.mjsCol, 0);
    }
    if (w.Mbs != a.mbs) jg.A_Mbs(a.mbs);
    if (w.Font != a.font) jg.A_Font(a.font);
  }
}

void AnswerSession::Added(int32_t indexEntries) {
  if (indexEntries <= 0) return;
  added_ += indexEntries;
  addedSinceReplay_ += indexEntries;
}

void AnswerSession::LinesToSolids() {
  const int32_t before = jg_->HeldCount(ekRemoved);
  ConvertLinesToSolids(*jg_);
  Added(jg_->HeldCount(ekRemoved) - before);
}

bool AnswerSession::RemoveEntity(int32_t pos) {
  if (pos < 0 || pos >= jg_->HeldCount(ekRemoved)) return false;
  jg_->EntNo[static_cast<size_t>(pos)].yn = ekRemoved;
  return true;
}

// --- the order of the answer ------------------------------------------------------------

// The entities the host handed over (or a program read line by line), as
// opposed to those added in code.
int32_t AnswerSession::HandedOver() const {
  const int32_t n = jg_->HeldCount(ekRemoved) - added_;
  return n > 0 ? n : 0;
}

// The warnings of a save of the buffer, or (replayFollows) of a streamed
// save, whose replay comes after what the buffer holds.
uint32_t AnswerSession::WarningsOf(bool replayFollows) const {
  const int32_t lines = jg_->t_MemN > 0 ? jg_->t_MemN : 0;
  if (!replayFollows && streamed_ && lines == 0) return kWarnAfterStreamedSave;
  uint32_t w = 0;
  if (!replayFollows && hdLine_ == 1 && lines == 1 && HandedOver() > 0) {
    w |= kWarnNothingBack;  // "hd", and nothing else
  }
  const int32_t replays = replays_ + (replayFollows ? 1 : 0);
  const bool withoutHd = replayWithoutHd_ || (replayFollows && hdLine_ == 0 && HandedOver() > 0);
  if (replays >= 2 || (replays >= 1 && withoutHd)) w |= kWarnTwice;
  if (hdElsewhere_) w |= kWarnHdNotFirst;
  if (!replayFollows && addedSinceReplay_ > 0) w |= kWarnAddedNotWritten;
  return w;
}

// --- saving ---------------------------------------------------------------------------

bool AnswerSession::Save(const std::u16string& fn) {
  lastWarnings_ = WarningsOf(false);
  if (lastWarnings_ & kWarnAfterStreamedSave) {
    jg_->LastSave = SaveResult{true, ""};
    return true;
  }
  streamed_ = false;
  return jg_->SaveTempFile(fn);
}

bool AnswerSession::SaveStreamed(const std::u16string& fn, const ReplayOverrides& o) {
  lastWarnings_ = WarningsOf(true);
  const bool ok =
      jg_->S_EntAllSave(fn, o.lgrp, o.lay, o.col, o.ltp, o.wid, o.textCol, o.cc, o.solidRgb);
  // The buffer is empty now: what follows is a new answer.
  AnswerStartsAgain();
  addedSinceReplay_ = 0;
  streamed_ = ok;
  return ok;
}

std::string AnswerSession::SaveAnswerBlocked() const {
  const int32_t lines = jg_->t_MemN > 0 ? jg_->t_MemN : 0;
  if (lines == 0) return {};
  return "the answer already holds " + std::to_string(lines) + (lines == 1 ? " line" : " lines") +
         ", and the one-call save writes the whole answer itself, \"hd\" included: empty the "
         "answer first, or finish it with the replay and a plain save";
}

bool AnswerSession::SaveAnswer(const std::u16string& fn, const ReplayOverrides& o) {
  if (const std::string why = SaveAnswerBlocked(); !why.empty()) {
    lastWarnings_ = 0;
    jg_->LastSave = SaveResult{false, why};
    return false;
  }
  jg_->S_Init();
  SendMem(u"hd");  // the host drops the entities it handed over
  return SaveStreamed(fn, o);
}

bool AnswerSession::SaveLinesToSolids(const std::u16string& fn) {
  SendMem(u"hd");
  LinesToSolids();
  return SaveStreamed(fn, ReplayOverrides{});
}

bool AnswerSession::BuildLinesToSolids() {
  SendMem(u"hd");
  LinesToSolids();
  Replay(ReplayOverrides{});
  return !jg_->ReplayStopped;
}
