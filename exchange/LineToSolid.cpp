// The line-to-solid conversion: every held line becomes a two-point solid
// with the line's end points and attributes, and the answer for the host is
// "hd" followed by every held entity. The window tool and line2solid both do
// exactly this, and so does the C interface.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "exchange/JwwGaibu.h"
#include "platform/Platform.h"

void ConvertLinesToSolids(TJGdata& jg) {
  // Counts beyond the arrays' lengths are never stored; clamping keeps a
  // damaged container from being read past its end.
  const int32_t L = jg.HeldCount(ekLine);
  const int32_t S0 = jg.HeldCount(ekSolid2);
  const int32_t N0 = jg.HeldCount(ekRemoved);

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

bool SaveConvertedAnswer(TJGdata& jg, const std::u16string& fn,
                         const std::function<void(ConvertStep)>& step) {
  if (step) step(ConvertStep::Started);
  jg.SendMem(u"hd");  // the host drops the entities it handed over

  if (step) step(ConvertStep::Converting);
  ConvertLinesToSolids(jg);

  // The replay writes the answer's records to the file as it makes them:
  // from here on the file is being made.
  if (step) step(ConvertStep::Writing);
  return jg.S_EntAllSave(fn, -1, -1, -1, -1, -1, -1, -1, 0);
}

bool SaveConvertedAnswerFromLines(TJGdata& jg, const std::u16string& fn,
                                  const std::function<void(ConvertStep)>& step) {
  if (step) step(ConvertStep::Started);
  jg.SendMem(u"hd");  // the host drops the entities it handed over

  // The lines become solids as the answer is written: nothing to do first.
  if (step) step(ConvertStep::Converting);
  if (step) step(ConvertStep::Writing);
  return jg.SaveLinesAsSolids(fn);
}

void KeepUntilExit(std::unique_ptr<TJGdata> jg) {
  // Never destroyed: the pointer's holder outlives every static destructor.
  static auto* const kept = new std::unique_ptr<TJGdata>();
  kept->reset();
  *kept = std::move(jg);
}
