// exchange_floor: the floor of line2solid's work on this machine. It only
// streams an exchange file's bytes to another file, line by line, and reads
// and writes every number on the way with the project's own number code
// (StrToFloatZero on the field's bytes, PutFlt), the same code line2solid
// uses; everything else is copied as it stands. No entity is held, no text
// decoded, no record built.
//
//   exchange_floor IN OUT
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "util/MyFunc.h"

namespace {

bool StartsNumber(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.'; }

// One line, without its line end, to out with CR LF: each field that starts
// like a number goes through the number code; a double quote ends the
// fields (the rest of the line is a text).
void Line(std::string_view line, std::string& out) {
  size_t i = 0;
  const size_t n = line.size();
  while (i < n) {
    const char c = line[i];
    if (c == ' ' || c == '\t') {
      out += c;
      ++i;
      continue;
    }
    if (c == '"') {
      out.append(line.substr(i));
      break;
    }
    size_t end = i;
    while (end < n && line[end] != ' ' && line[end] != '\t' && line[end] != '"') ++end;
    const std::string_view field = line.substr(i, end - i);
    if (StartsNumber(c)) {
      char buf[kMaxFltChars];
      out.append(buf, static_cast<size_t>(PutFlt(StrToFloatZero(field), buf) - buf));
    } else {
      out.append(field);
    }
    i = end;
  }
  out += "\r\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: exchange_floor IN OUT\n");
    return 2;
  }
  std::FILE* in = std::fopen(argv[1], "rb");
  if (!in) {
    std::fprintf(stderr, "exchange_floor: cannot open %s\n", argv[1]);
    return 1;
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out) {
    std::fprintf(stderr, "exchange_floor: cannot create %s\n", argv[2]);
    std::fclose(in);
    return 1;
  }
  std::vector<char> buf(size_t(1) << 16);
  std::string carry, text;
  text.reserve(buf.size() + 4096);
  bool ok = true;
  for (;;) {
    const size_t got = std::fread(buf.data(), 1, buf.size(), in);
    std::string_view piece(buf.data(), got);
    // Whole lines of carry + piece go out; the last, unended line is carried.
    size_t start = 0;
    for (size_t i = 0; i < piece.size(); ++i) {
      if (piece[i] != '\n') continue;
      std::string_view line = piece.substr(start, i - start);
      if (!carry.empty()) {
        carry.append(line);
        line = carry;
      }
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      Line(line, text);
      carry.clear();
      start = i + 1;
    }
    carry.append(piece.substr(start));
    if (got < buf.size()) break;
    ok = ok && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    text.clear();
  }
  if (!carry.empty()) Line(carry, text);
  ok = ok && std::fwrite(text.data(), 1, text.size(), out) == text.size();
  ok = !std::ferror(in) && ok;
  std::fclose(in);
  ok = std::fclose(out) == 0 && ok;
  if (!ok) {
    std::fprintf(stderr, "exchange_floor: reading %s or writing %s failed\n", argv[1], argv[2]);
    return 1;
  }
  return 0;
}
