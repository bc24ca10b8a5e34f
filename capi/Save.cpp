// The C interface: saving the answer, whole or while it is made, and the
// line-to-solid conversion of the tool.
#include <string>

#include "capi/Internal.h"

using namespace m428_capi;

namespace {

// The common frame of every save: the result checked and always filled,
// the path converted, save(path) run, its outcome reported.
template <class F>
m428_status SaveWith(m428_exchange* ex, const char* path, size_t path_len,
                     m428_save_result* result, F&& save) {
  if (result && !SizeOk(result)) return M428_E_ARGUMENT;
  if (!ex) {
    SaveNotTried("No handle was given (m428_create returned NULL?); nothing was written.",
                 result);
    return M428_E_ARGUMENT;
  }
  if (!path) {
    SaveNotTried("No file name was given; nothing was written.", result);
    return M428_E_ARGUMENT;
  }
  const m428_status s = Guard([&]() -> m428_status {
    std::u16string p;
    if (const m428_status t = TextIn(path, path_len, p); t != M428_OK) {
      SaveNotTried("The file name is not valid UTF-8; nothing was written.", result);
      return t;
    }
    const bool ok = save(p);
    FillSave(ex->jg->LastSave, result);
    return ok ? M428_OK : M428_E_SAVE;
  });
  if (s == M428_E_NO_MEMORY && result) {
    FillSave(SaveResult{false, "out of memory while saving; the file keeps its previous bytes"},
             result);
  }
  return s;
}

}  // namespace

m428_status m428_save(m428_exchange* ex, const char* path, size_t path_len,
                      m428_save_result* result) {
  return SaveWith(ex, path, path_len, result,
                  [&](const std::u16string& p) { return ex->jg->SaveTempFile(p); });
}

m428_status m428_set_refuse_replacement(m428_exchange* ex, int32_t refuse) {
  M428_HANDLE(ex);
  ex->jg->RefuseReplacement = refuse != 0;
  return M428_OK;
}

m428_status m428_s_ent_all_save(m428_exchange* ex, const char* path, size_t path_len,
                                const m428_replay_options* opts, m428_save_result* result) {
  ReplayArgs a;
  if (!ToReplayArgs(opts, a)) {
    if (result && !SizeOk(result)) return M428_E_ARGUMENT;
    SaveNotTried("The replay options' size is not sizeof(m428_replay_options); nothing was "
                 "written.",
                 result);
    return M428_E_ARGUMENT;
  }
  return SaveWith(ex, path, path_len, result, [&](const std::u16string& p) {
    return ex->jg->S_EntAllSave(p, a.a1, a.a2, a.a3, a.a4, a.a5, a.a6, a.a7, a.a8);
  });
}

// --- the line-to-solid conversion ---------------------------------------------------

m428_status m428_lines_to_solids(m428_exchange* ex) {
  M428_HANDLE(ex);
  return Guard([&] {
    ConvertLinesToSolids(*ex->jg);
    return M428_OK;
  });
}

m428_status m428_save_lines_to_solids(m428_exchange* ex, const char* path, size_t path_len,
                                      m428_save_result* result) {
  return SaveWith(ex, path, path_len, result,
                  [&](const std::u16string& p) { return SaveConvertedAnswer(*ex->jg, p); });
}
