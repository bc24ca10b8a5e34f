// The picture to a file: what m428-view does once it has read its files, and
// what line2solid does once its answer is written. The scene is made whole,
// then the SVG goes to a temporary file beside the picture as it is made (or
// is rasterised into PNG first), and the temporary file is renamed over the
// picture.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "util/MyFunc.h"
#include "view/View.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace m428_view {

namespace {

bool EndsWithNoCase(std::string_view s, std::string_view end) {
  if (s.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i) {
    char c = s[s.size() - end.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != end[i]) return false;
  }
  return true;
}

// The platform's reason as one sentence ending in a full stop.
std::string Sentence(const std::string& reason) {
  std::string s = reason.empty() ? std::string("unknown error") : reason;
  if (s.back() != '.') s += '.';
  return s;
}

bool WriteStdout(std::string_view bytes) {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
         std::fflush(stdout) == 0;
}

#ifdef _WIN32
// Windows' file names do not tell capitals from small letters.
std::filesystem::path::string_type Folded(const std::filesystem::path& p) {
  std::filesystem::path::string_type s = p.native();
  for (auto& c : s) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return s;
}
#endif

}  // namespace

bool PictureFormatOf(std::string_view name, PictureFormat& format) {
  if (EndsWithNoCase(name, ".svg")) {
    format = PictureFormat::Svg;
    return true;
  }
  if (EndsWithNoCase(name, ".png")) {
    format = PictureFormat::Png;
    return true;
  }
  return false;
}

bool SameFile(const std::u16string& a, const std::u16string& b) {
  namespace fs = std::filesystem;
  const fs::path pa(a), pb(b);
  std::error_code ec;
  if (fs::exists(pa, ec) && fs::exists(pb, ec)) return fs::equivalent(pa, pb, ec);
  // One of them is not there yet: the same path, made absolute, with the
  // links, "." and ".." of the part that is there resolved.
  std::error_code eca, ecb;
  const fs::path ca = fs::weakly_canonical(fs::absolute(pa, eca), eca);
  const fs::path cb = fs::weakly_canonical(fs::absolute(pb, ecb), ecb);
  if (eca || ecb) return pa.lexically_normal() == pb.lexically_normal();
#ifdef _WIN32
  return Folded(ca) == Folded(cb);
#else
  return ca == cb;
#endif
}

bool SavePicture(const Input& in, const std::string& path, PictureFormat format,
                 std::string& why) {
  const Scene scene = MakeScene(in);
  if (path == "-") {
    if (!WriteStdout(DrawSvg(scene))) {
      why = "cannot write the picture to standard output.";
      return false;
    }
    return true;
  }
  const std::u16string out = Utf8ToU16(path);
  const std::string keeps =
      FileThere(out) ? " The file keeps its previous bytes." : " No picture was written.";
  SaveResult saved;
  if (format == PictureFormat::Png) {
    std::string png, whyNot;
    if (!SvgToPng(DrawSvg(scene), png, whyNot)) {
      why = "cannot make the PNG picture " + path + ": " + whyNot + "." + keeps;
      return false;
    }
    saved = SaveFileAtomic(out, png);
  } else {
    // The SVG goes to the file piece by piece, as it is made.
    SvgWriter writer(scene);
    saved = SaveFileAtomicInPieces(out, [&] { return SavePiece(writer.Next()); });
  }
  if (!saved) {
    why = "cannot write " + path + ": " + Sentence(saved.reason) + keeps;
    return false;
  }
  return true;
}

}  // namespace m428_view
