// The C interface: saving the answer, whole, while it is made, or in one
// call, and the line-to-solid conversion of the tool.
#include <string>

#include "capi/Internal.h"

using namespace m428_capi;

namespace {

// The common frame of every save: the result checked and always filled,
// the path converted, save(session, path) run, its outcome and warnings
// reported.
template <class F>
m428_status SaveWith(m428_exchange* ex, const char* fn, const char* path, size_t path_len,
                     m428_save_result* result, F&& save) {
  // A result of the wrong size cannot be written to, so this one refusal reaches neither result
  // nor the handle's reason.
  if (result && !SizeOk(result)) return M428_E_ARGUMENT;
  const m428_status s = OnHandle(ex, fn, [&](Drawing& d) -> m428_status {
    // Refusals before the save fill result through SaveNotTried, so a caller can read it without
    // first working out how far the call got.
    if (!path) {
      SaveNotTried("No file name was given; nothing was written.", result);
      return d.Fail(M428_E_ARGUMENT, "path is NULL; nothing was written");
    }
    std::u16string p;
    std::string why;
    if (const m428_status t = TextIn(path, path_len, p, TextRule::Path, &why); t != M428_OK) {
      SaveNotTried("The file name " + why + "; nothing was written.", result);
      return d.Fail(t, "the file name " + why + "; nothing was written");
    }
    std::string refused;
    // save has two ways to say no. Text in refused means that the save was not tried; a plain
    // false means that it was tried and failed.
    const bool ok = save(d, p, refused);
    // Tested before LastSave is read, because after a refusal LastSave would still describe an
    // earlier save.
    if (!refused.empty()) {
      SaveNotTried(refused + ".", result);
      return d.Fail(M428_E_ARGUMENT, refused);
    }
    const SaveResult& r = d.jg().LastSave;
    FillSave(r, d.session.LastWarnings(), result);
    return ok ? M428_OK : d.Fail(M428_E_SAVE, r.reason);
  });
  // The lambda did not run for a dead handle, so result is filled here instead.
  if (s == M428_E_HANDLE) {
    SaveNotTried(
        "The handle is not live (m428_create returned NULL, or it was destroyed); "
        "nothing was written.",
        result);
  } else if (s == M428_E_NO_MEMORY && result && result->status == M428_SAVE_OK) {
    SaveResult r{false, "out of memory while saving; the file keeps its previous bytes"};
    FillSave(r, 0, result);
  }
  return s;
}

// The replay's overrides, or why they are refused.
bool Overrides(const m428_replay_options* opts, ReplayOverrides& o, std::string& refused) {
  // The flag and the text go together: false comes with a filled refused, which SaveWith turns
  // into M428_E_ARGUMENT.
  if (ToOverrides(opts, o)) return true;
  refused = "the replay options' size is not sizeof(m428_replay_options); nothing was written";
  return false;
}

}  // namespace

m428_status M428_CALL m428_save(m428_exchange* ex, const char* path, size_t path_len,
                                m428_save_result* result) {
  return SaveWith(
      ex, __func__, path, path_len, result,
      [&](Drawing& d, const std::u16string& p, std::string&) { return d.session.Save(p); });
}

m428_status M428_CALL m428_set_refuse_replacement(m428_exchange* ex, int32_t refuse) {
  return OnHandle(ex, __func__, [&](Drawing& d) -> m428_status {
    // Kept in the container and not passed per call, so it stays in force for later saves. Any
    // value but 0 turns it on.
    d.jg().RefuseReplacement = refuse != 0;
    return M428_OK;
  });
}

m428_status M428_CALL m428_s_ent_all_save(m428_exchange* ex, const char* path, size_t path_len,
                                          const m428_replay_options* opts,
                                          m428_save_result* result) {
  return SaveWith(ex, __func__, path, path_len, result,
                  [&](Drawing& d, const std::u16string& p, std::string& refused) {
                    ReplayOverrides o;
                    // When the options are refused the && skips the save, and SaveWith finds the
                    // reason in refused.
                    return Overrides(opts, o, refused) && d.session.SaveStreamed(p, o);
                  });
}

m428_status M428_CALL m428_save_answer(m428_exchange* ex, const char* path, size_t path_len,
                                       const m428_replay_options* opts, m428_save_result* result) {
  return SaveWith(ex, __func__, path, path_len, result,
                  [&](Drawing& d, const std::u16string& p, std::string& refused) {
                    ReplayOverrides o;
                    // Options first, then the session's state: bad options are reported even when
                    // the answer is blocked as well.
                    if (!Overrides(opts, o, refused)) return false;
                    // An empty string means that the session may go ahead. Otherwise it is the
                    // start of a sentence, completed below and sent back as a refusal, so no file
                    // is touched.
                    refused = d.session.SaveAnswerBlocked();
                    if (!refused.empty()) {
                      refused += " (m428_stop empties it); nothing was written";
                      return false;
                    }
                    return d.session.SaveAnswer(p, o);
                  });
}

// --- the line-to-solid conversion ---------------------------------------------------

m428_status M428_CALL m428_lines_to_solids(m428_exchange* ex) {
  return OnHandle(ex, __func__, [&](Drawing& d) -> m428_status {
    // Changes what is held and writes no file; the conversion reports nothing back, so a live
    // handle gets M428_OK.
    d.session.LinesToSolids();
    return M428_OK;
  });
}

m428_status M428_CALL m428_save_lines_to_solids(m428_exchange* ex, const char* path,
                                                size_t path_len, m428_save_result* result) {
  return SaveWith(ex, __func__, path, path_len, result,
                  [&](Drawing& d, const std::u16string& p, std::string&) {
                    // Conversion and saving in one session call, within the same frame as the
                    // other saves, so result is filled in the same way.
                    return d.session.SaveLinesToSolids(p);
                  });
}
