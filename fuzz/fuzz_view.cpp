// Fuzz target: the viewer's drawing step. The first byte chooses whether
// the rest is a selection alone or a selection and an answer to it, and
// where the rest is cut in two; both are read as exchange files, compared
// and drawn.
//
// Besides the sanitizers' findings, any of these aborts: a picture that is
// not well-formed SVG (tests/support/SvgTree.h), a file that reads but
// gives no picture, and counts of the comparison that do not add up to the
// entities of each drawing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tests/support/SvgTree.h"
#include "view/View.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz_view: %s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned control = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const bool withAnswer = control & 1;
  const size_t cut = withAnswer ? rest.size() * (control >> 1) / 127 : rest.size();
  const std::string_view selection = rest.substr(0, cut), answer = rest.substr(cut);

  m428_view::Files files;
  std::string why;
  if (!m428_view::LoadBytes(selection, "sel.txt", withAnswer ? &answer : nullptr, "ans.txt",
                            files, why)) {
    if (why.empty()) Fail("a file was refused without a reason");
    return 0;
  }
  const m428_view::Scene scene = m428_view::MakeScene(files.input);
  const m428_view::Diff& d = scene.diff;
  if (withAnswer) {
    if (d.kept + d.changed + d.dropped != static_cast<int32_t>(scene.before.size()) ||
        d.kept + d.changed + d.added != static_cast<int32_t>(scene.after.size()))
      Fail("the comparison's counts do not add up");
  }
  const std::string svg = m428_view::DrawSvg(scene);
  if (!svg_tree::Parse(svg, why)) Fail("the picture is not well-formed: " + why);
  return 0;
}
