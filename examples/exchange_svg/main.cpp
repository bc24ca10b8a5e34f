// Draws exchange files as one SVG picture: one panel per file, side by side,
// each with the file's lines as thin strokes and its two-point solids as
// wide bands, all panels at the same scale. Given the host's selection and
// the tool's answer to it, the picture shows what "line to line solid" does.
//   exchange_svg OUT.svg CAPTION FILE [CAPTION FILE ...]
// Only what the exchange library reads is drawn: the held lines (EntLine)
// and two-point solids (EntSld2), in world coordinates, y upwards.
#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "exchange/JwwGaibu.h"
#include "util/MyFunc.h"

namespace {

struct Panel {
  std::string caption;
  TJGdata jg;
};

struct Box {
  double x0 = std::numeric_limits<double>::max(), y0 = std::numeric_limits<double>::max();
  double x1 = std::numeric_limits<double>::lowest(), y1 = std::numeric_limits<double>::lowest();
  void Add(double x, double y) {
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
};

// Numbers in the picture: short and locale-free.
std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '&') out += "&amp;";
    else out += c;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc % 2 != 0) {
    std::fprintf(stderr, "usage: exchange_svg OUT.svg CAPTION FILE [CAPTION FILE ...]\n");
    return 2;
  }
  std::vector<Panel> panels(static_cast<size_t>((argc - 2) / 2));
  Box box;
  for (size_t i = 0; i < panels.size(); ++i) {
    const char* file = argv[3 + 2 * i];
    panels[i].caption = argv[2 + 2 * i];
    TJGdata& jg = panels[i].jg;
    if (!jg.OpenTempFile(Utf8ToU16(file))) {
      std::fprintf(stderr, "exchange_svg: %s: %s\n", file, jg.LastLoad.reason.c_str());
      return 2;
    }
    for (int32_t k = 0; k < jg.EntLineN; ++k) {
      const TJwwEntLine& e = jg.EntLine[k];
      box.Add(e.x1, e.y1);
      box.Add(e.x2, e.y2);
    }
    for (int32_t k = 0; k < jg.EntSld2N; ++k) {
      const TJwwEntSld2& e = jg.EntSld2[k];
      box.Add(e.x1, e.y1);
      box.Add(e.x2, e.y2);
    }
  }
  if (box.x0 > box.x1) {
    std::fprintf(stderr, "exchange_svg: no line and no two-point solid to draw\n");
    return 1;
  }

  // Each panel: 300 pixels wide for the drawing, a margin around it and a
  // caption above it.
  const double span = std::max({box.x1 - box.x0, box.y1 - box.y0, 1e-9});
  const double scale = 280.0 / span;
  const double margin = 10.0, captionH = 28.0;
  const double panelW = (box.x1 - box.x0) * scale + 2 * margin;
  const double panelH = (box.y1 - box.y0) * scale + 2 * margin + captionH;
  const double band = std::max(4.0, 0.012 * span * scale);  // a solid's drawn width
  auto left = [&](size_t panel) { return static_cast<double>(panel) * panelW; };
  auto px = [&](size_t panel, double x) { return Num(left(panel) + margin + (x - box.x0) * scale); };
  auto py = [&](double y) { return Num(captionH + margin + (box.y1 - y) * scale); };

  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::fprintf(stderr, "exchange_svg: cannot write %s\n", argv[1]);
    return 3;
  }
  std::string svg;
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(left(panels.size())) +
         "\" height=\"" + Num(panelH) + "\" viewBox=\"0 0 " + Num(left(panels.size())) + " " +
         Num(panelH) + "\" font-family=\"sans-serif\" font-size=\"14\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  for (size_t i = 0; i < panels.size(); ++i) {
    const TJGdata& jg = panels[i].jg;
    svg += "<text x=\"" + Num(left(i) + margin) + "\" y=\"18\" fill=\"#222\">" +
           Escape(panels[i].caption) + "</text>\n";
    svg += "<g stroke=\"#2a62c9\" stroke-width=\"" + Num(band) + "\" stroke-linecap=\"butt\">\n";
    for (int32_t k = 0; k < jg.EntSld2N; ++k) {
      const TJwwEntSld2& e = jg.EntSld2[k];
      svg += "<line x1=\"" + px(i, e.x1) + "\" y1=\"" + py(e.y1) + "\" x2=\"" + px(i, e.x2) +
             "\" y2=\"" + py(e.y2) + "\"/>\n";
    }
    svg += "</g>\n<g stroke=\"#222\" stroke-width=\"1\">\n";
    for (int32_t k = 0; k < jg.EntLineN; ++k) {
      const TJwwEntLine& e = jg.EntLine[k];
      svg += "<line x1=\"" + px(i, e.x1) + "\" y1=\"" + py(e.y1) + "\" x2=\"" + px(i, e.x2) +
             "\" y2=\"" + py(e.y2) + "\"/>\n";
    }
    svg += "</g>\n";
    if (i > 0) {
      svg += "<line x1=\"" + Num(left(i)) + "\" y1=\"4\" x2=\"" + Num(left(i)) + "\" y2=\"" +
             Num(panelH - 4) + "\" stroke=\"#bbb\" stroke-dasharray=\"4 4\"/>\n";
    }
  }
  svg += "</svg>\n";
  const bool ok = std::fwrite(svg.data(), 1, svg.size(), out) == svg.size();
  if (std::fclose(out) != 0 || !ok) {
    std::fprintf(stderr, "exchange_svg: cannot write %s\n", argv[1]);
    return 3;
  }
  return 0;
}
