// AnswerSession: the protocol of an answer, held by the library for the
// programs that reach it through the C interface (and line2solid).
//
// TJGdata does what each of its calls says, in whatever order it is called:
// a tool that forgets S_Init, saves without the replay or replays twice gets
// the answer it asked for. The session keeps the same container and adds
// what a hurried author needs:
//   - after Open the container is ready to answer (S_Init done);
//   - an entity added without attributes takes the host's current layer
//     group, layer, colour, line type and width (or what the setters set),
//     wherever S_Init stands; text settings, point and solid colours and
//     the font keep their own defaults (the font «<ＭＳ ゴシック>»);
//   - SaveAnswer does the common case in one call: "hd", the replay of
//     everything held, the save;
//   - every save says, with warnings, when the answer's order is one that
//     usually loses the user's work (answers that mean it stay possible: a
//     tool that deletes what it was handed answers "hd" alone).
//
//   AnswerSession s;
//   if (!s.Open(u"JWC_TEMP.TXT")) { s.Data().LastLoad says why }
//   s.Add(nullptr, AddSync::Attributes, [](TJGdata& jg) { jg.A_Circle(0, 0, 5); });
//   s.SaveAnswer(u"JWC_TEMP.TXT", ReplayOverrides{});
//   for (const AnswerWarningInfo& w : AnswerWarningList()) if (s.LastWarnings() & w.bit) ...
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "exchange/JwwGaibu.h"

// The warnings of a save: bits of one value, each a call order that saves
// an answer the host will apply, but that usually is a slip.
enum AnswerWarning : uint32_t {
  kWarnNothingBack = 1u << 0,        // "hd" alone: the selection is deleted
  kWarnTwice = 1u << 1,              // entities the host kept written again
  kWarnHdNotFirst = 1u << 2,         // "hd" stands after other lines of the answer
  kWarnAddedNotWritten = 1u << 3,    // entities added after the last replay are not in it
  kWarnAfterStreamedSave = 1u << 4,  // a save after a streamed save (nothing written)
};

// One warning: its bit, a short name and a sentence for the tool's author.
struct AnswerWarningInfo {
  uint32_t bit;
  const char* name;
  const char* sentence;
};
// Every warning, in the order of their bits.
struct AnswerWarningTable {
  const AnswerWarningInfo* begin() const;
  const AnswerWarningInfo* end() const;
};
AnswerWarningTable AnswerWarningList();
// The warning of one bit; null for a value that is not one warning's bit.
const AnswerWarningInfo* FindAnswerWarning(uint32_t bit);

// The eight overrides of a replay (S_EntAll's a1 .. a8); the defaults keep
// every entity's own attributes.
struct ReplayOverrides {
  int32_t lgrp = -1, lay = -1, col = -1, ltp = -1, wid = -1, textCol = -1, cc = -1;
  int32_t solidRgb = 0;
};

// What an adder takes from the session's adding attributes besides what it
// is given (Add).
enum class AddSync : uint8_t {
  None = 0,
  Attributes = 1,    // layer group, layer, colour, line type, width, bits
  PointColour = 2,   // points and marks
  SolidColour = 4,   // solids
  TextSettings = 8,  // texts and dimensions: text type, cc digit, font
};
constexpr AddSync operator|(AddSync a, AddSync b) {
  return static_cast<AddSync>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr bool operator&(AddSync a, AddSync b) {
  return (static_cast<uint8_t>(a) & static_cast<uint8_t>(b)) != 0;
}

class AnswerSession {
 public:
  AnswerSession();
  ~AnswerSession();
  AnswerSession(const AnswerSession&) = delete;
  AnswerSession& operator=(const AnswerSession&) = delete;

  TJGdata& Data() { return *jg_; }
  const TJGdata& Data() const { return *jg_; }

  // --- reading ----------------------------------------------------------------
  // Reads the file into a fresh container that replaces the held one only
  // when it was read (all or nothing; Data().LastLoad says what was found
  // either way). Afterwards the container is ready to answer, as after
  // S_Init. RefuseReplacement is a setting of the session and stays.
  bool Open(const std::u16string& fn);
  bool OpenBytes(std::string_view bytes);
  // A fresh, empty container (RefuseReplacement stays).
  void Clear();

  // --- the answer's lines -------------------------------------------------------
  // SendMem, noting where "hd" stands.
  void SendMem(std::u16string_view line);
  // StopJwwGaibu: the answer starts again from nothing.
  void Stop();
  // The replays (S_EntAll; S_EntAllp with curvesLast).
  void Replay(const ReplayOverrides& o, bool curvesLast = false);

  // --- adding -------------------------------------------------------------------
  // The setters (A_LGrp ... A_Attr): the value as the container takes it,
  // kept for the entities added later, whatever S_Init does meanwhile.
  void SetLGrp(int32_t v);
  void SetLay(int32_t v);
  void SetCol(int32_t v, int32_t mode);
  void SetLtp(int32_t v, int32_t mode);
  void SetWid(int32_t v);
  void SetMjs(int32_t mjs, double mw, double mh, double md, int32_t col, int32_t mode);
  void SetMbs(int32_t v);
  void SetFont(std::u16string_view font);
  void SetPCol(int32_t v, int32_t mode);
  void SetSCol(int32_t v);
  void SetSColRGB(int32_t r, int32_t g, int32_t b);
  void SetAttr(int32_t v);
  // Runs add(Data()), an adder of the container, after putting into the
  // container what sync names of the adding attributes (at null: the
  // attributes too). Counts what it added as added in code.
  template <class F>
  void Add(const TJwwEntAttr* at, AddSync sync, F&& add) {
    Sync(at ? sync : sync | AddSync::Attributes);
    const int32_t before = jg_->HeldCount(ekRemoved);
    add(*jg_);
    Added(jg_->HeldCount(ekRemoved) - before);
  }
  // Entities put into the index by other means (appenders), counted as added.
  void Added(int32_t indexEntries);
  // ConvertLinesToSolids, its solids counted as added.
  void LinesToSolids();
  // The entity at index position pos leaves the answer: its entry becomes
  // ekRemoved; every other entity keeps its place (in the index and in its
  // array). False for a position outside the index.
  bool RemoveEntity(int32_t pos);

  // --- saving -------------------------------------------------------------------
  // SaveTempFile with the warnings of the answer's order. After a streamed
  // save, with nothing written since, nothing is saved (the file holds the
  // streamed answer, which an empty buffer's "hq" would replace): true, and
  // kWarnAfterStreamedSave.
  bool Save(const std::u16string& fn);
  // S_EntAllSave with the warnings of the answer's order.
  bool SaveStreamed(const std::u16string& fn, const ReplayOverrides& o);
  // The common answer in one call: "hd", the replay of everything held, the
  // save, written while it is made. The answer must hold nothing yet
  // (SaveAnswerBlocked); the written attributes start afresh (S_Init).
  bool SaveAnswer(const std::u16string& fn, const ReplayOverrides& o);
  // Why SaveAnswer would not start: the answer already holds lines. Empty
  // when it may.
  std::string SaveAnswerBlocked() const;
  // The line-to-solid tool's answer: "hd", the conversion, the replay;
  // saved while it is made, or held in the buffer (BuildLinesToSolids:
  // false when the replay was stopped with Escape).
  bool SaveLinesToSolids(const std::u16string& fn);
  bool BuildLinesToSolids();

  // What a save would warn of now, and what the last save warned of.
  uint32_t Warnings() const { return WarningsOf(false); }
  uint32_t LastWarnings() const { return lastWarnings_; }

 private:
  struct Adding;  // the adding attributes (AnswerSession.cpp)

  void Fresh(std::unique_ptr<TJGdata> jg);
  void Sync(AddSync what);
  int32_t HandedOver() const;
  uint32_t WarningsOf(bool replayFollows) const;
  void AnswerStartsAgain();

  std::unique_ptr<TJGdata> jg_;
  std::unique_ptr<Adding> adding_;
  // The order of the answer in the buffer.
  int32_t hdLine_ = 0;        // the first "hd" (from 1), 0 none
  bool hdElsewhere_ = false;  // an "hd" after the answer's first line
  int32_t replays_ = 0;       // replays into the buffer
  bool replayWithoutHd_ = false;
  bool streamed_ = false;  // the last save was streamed; the buffer emptied
  // Index entries made in code: since the container was filled, and since
  // the last replay.
  int32_t added_ = 0;
  int32_t addedSinceReplay_ = 0;
  uint32_t lastWarnings_ = 0;
};
