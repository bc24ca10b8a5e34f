// viewbench: the viewer's phases on one exchange file and its answer, in
// process: reading both files (with the replay counts of the selection),
// making the scene (the comparison, the sheet area, the order of drawing),
// and writing the SVG (its bytes made, not saved). Prints the median of each
// phase over the runs (and, measured on their own, the selection's reading,
// its replay counts and the comparison), and the picture's size.
//   viewbench [--runs N] SELECTION ANSWER
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "util/MyFunc.h"
#include "view/View.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) {
    std::fprintf(stderr, "usage: viewbench [--runs N] SELECTION ANSWER\n");
    return 2;
  }
  const std::u16string sel = Utf8ToU16(files[0]), ans = Utf8ToU16(files[1]);
  std::vector<double> load, scene, svg, total, openSel, replay, compare;
  size_t bytes = 0;
  int32_t entities = 0;
  for (int r = 0; r < runs; ++r) {
    const Clock::time_point t0 = Clock::now();
    m428_view::Files f;
    std::string why;
    if (!m428_view::LoadFiles(sel, &ans, f, why)) {
      std::fprintf(stderr, "viewbench: %s\n", why.c_str());
      return 1;
    }
    const Clock::time_point t1 = Clock::now();
    const m428_view::Scene s = m428_view::MakeScene(f.input);
    const Clock::time_point t2 = Clock::now();
    m428_view::SvgWriter w(s);
    bytes = 0;
    for (std::string_view piece = w.Next(); !piece.empty(); piece = w.Next()) bytes += piece.size();
    const Clock::time_point t3 = Clock::now();
    entities = f.selection.EntN;
    {
      // The reading's parts on their own, for the breakdown.
      const Clock::time_point p0 = Clock::now();
      TJGdata a;
      a.OpenTempFile(sel);
      const Clock::time_point p1 = Clock::now();
      m428_view::ReplayCounts(a);
      const Clock::time_point p2 = Clock::now();
      m428_view::Compare(s.before, s.after);
      const Clock::time_point p3 = Clock::now();
      openSel.push_back(Ms(p0, p1));
      replay.push_back(Ms(p1, p2));
      compare.push_back(Ms(p2, p3));
    }
    load.push_back(Ms(t0, t1));
    scene.push_back(Ms(t1, t2));
    svg.push_back(Ms(t2, t3));
    total.push_back(Ms(t0, t3));
  }
  std::printf("entities %d, picture %.1f MB, medians over %d runs\n", entities,
              static_cast<double>(bytes) / 1e6, runs);
  std::printf("reading both files   %8.1f ms\n", Median(load));
  std::printf("  the selection      %8.1f ms\n", Median(openSel));
  std::printf("  its replay counts  %8.1f ms\n", Median(replay));
  std::printf("scene                %8.1f ms\n", Median(scene));
  std::printf("  comparing          %8.1f ms\n", Median(compare));
  std::printf("writing the SVG      %8.1f ms\n", Median(svg));
  std::printf("all                  %8.1f ms\n", Median(total));
  return 0;
}
