// The CP932 tables of the POSIX platform layer against the system's iconv
// asked one character at a time. The layer fills its tables from a few
// conversions of whole rows, a lead byte's row only when a pair with that
// lead byte is first decoded, and the encoding only when a character is
// first encoded; whatever the order, every byte, byte pair and code unit
// must come out as the converter says it one by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Native.h"
#include "platform/posix/Iconv.h"

namespace {

using m428_platform::AppendAnsi;
using m428_platform::DecodeAnsi;

bool IsLeadByte(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// One character through the converter, the layer's own step: bytes to one
// UTF-16 unit.
bool DecodeOne(iconv_t cd, const std::string& bytes, char16_t& unit) {
  return m428_platform::DecodeWithIconv(cd, reinterpret_cast<const unsigned char*>(bytes.data()),
                                        bytes.size(), unit);
}

using m428_platform::EncodeWithIconv;

// The code page as the converter gives it character by character, with the
// layer's two rules: the lone byte 0x80 is U+0080 both ways, and a unit that
// several pairs decode to is written as the converter writes it when those
// bytes decode back to it (otherwise as its first pair).
struct Reference {
  bool ok = false;
  char16_t single[256] = {};
  char16_t pair[256][256] = {};
  uint16_t encode[65536] = {};
};

std::unique_ptr<Reference> BuildReference() {
  auto r = std::make_unique<Reference>();
  iconv_t dec = iconv_open("UTF-16BE", "CP932");
  iconv_t enc = iconv_open("CP932", "UTF-16BE");
  const iconv_t none = reinterpret_cast<iconv_t>(-1);
  if (dec == none || enc == none) return r;
  for (unsigned b = 0; b < 0x80; ++b) {
    r->single[b] = static_cast<char16_t>(b);
    r->encode[b] = static_cast<uint16_t>(b);
  }
  for (unsigned b = 0x80; b < 0x100; ++b) {
    char16_t u;
    if (!IsLeadByte(b) && DecodeOne(dec, std::string(1, static_cast<char>(b)), u)) r->single[b] = u;
  }
  if (r->single[0x80] == 0) r->single[0x80] = u'\u0080';
  for (unsigned l = 0x81; l < 0x100; ++l) {
    if (!IsLeadByte(l)) continue;
    for (unsigned t = 0x40; t <= 0xFC; ++t) {
      char16_t u;
      const std::string pair{static_cast<char>(l), static_cast<char>(t)};
      if (DecodeOne(dec, pair, u)) r->pair[l][t] = u;
    }
  }
  auto decodesTo = [&](uint16_t code) -> char16_t {
    return code < 0x100 ? r->single[code] : r->pair[code >> 8][code & 0xFF];
  };
  for (unsigned b = 0x80; b < 0x100; ++b)
    if (char16_t u = r->single[b]) r->encode[u] = static_cast<uint16_t>(b);
  for (unsigned l = 0x81; l < 0x100; ++l) {
    for (unsigned t = 0x40; t <= 0xFC; ++t) {
      const char16_t u = r->pair[l][t];
      if (u == 0) continue;
      if (r->encode[u] != 0) {
        uint16_t code;
        if (EncodeWithIconv(enc, u, code) && decodesTo(code) == u) r->encode[u] = code;
        continue;
      }
      r->encode[u] = static_cast<uint16_t>((l << 8) | t);
    }
  }
  iconv_close(dec);
  iconv_close(enc);
  r->ok = true;
  return r;
}

// What the layer makes of bytes: the one unit, or 0 when they do not decode
// (or decode to something other than one unit).
char16_t LayerDecodes(const std::string& bytes) {
  std::u16string text;
  size_t bad = 0;
  std::string why;
  if (!DecodeAnsi(bytes, text, bad, why) || text.size() != 1) return 0;
  return text[0];
}

// The expected bytes of a unit: its code, or "?" when it has none.
std::string Expected(uint16_t code) {
  if (code == 0) return "?";
  if (code < 0x100) return std::string(1, static_cast<char>(code));
  return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

class Cp932Tables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ref_ = BuildReference().release(); }
  static void TearDownTestSuite() {
    delete ref_;
    ref_ = nullptr;
  }
  void SetUp() override {
    if (!ref_->ok) GTEST_SKIP() << "the system's iconv has no CP932";
  }

  // Every single byte and every byte pair of a lead byte, lead bytes in the
  // order given (the layer fills a row when it first meets its lead byte).
  static void ExpectDecoding(const std::vector<unsigned>& leads) {
    for (unsigned b = 0x80; b < 0x100; ++b) {
      if (IsLeadByte(b)) continue;
      EXPECT_EQ(LayerDecodes(std::string(1, static_cast<char>(b))), ref_->single[b])
          << "byte " << b;
    }
    for (unsigned l : leads) {
      for (unsigned t = 0; t < 0x100; ++t) {
        const std::string pair{static_cast<char>(l), static_cast<char>(t)};
        ASSERT_EQ(LayerDecodes(pair), ref_->pair[l][t]) << "bytes " << l << " " << t;
      }
    }
  }

  // Every code unit beyond ASCII, one at a time.
  static void ExpectEncoding() {
    for (unsigned u = 0x80; u < 0x10000; ++u) {
      std::string out;
      AppendAnsi(std::u16string(1, static_cast<char16_t>(u)), out);
      ASSERT_EQ(out, Expected(ref_->encode[u])) << "unit " << u;
    }
  }

  static std::vector<unsigned> Leads() {
    std::vector<unsigned> leads;
    for (unsigned b = 0x81; b < 0x100; ++b)
      if (IsLeadByte(b)) leads.push_back(b);
    return leads;
  }

  static Reference* ref_;
};

Reference* Cp932Tables::ref_ = nullptr;

// ctest runs each test in a process of its own, so each starts with empty
// tables and fills them in its own order.
TEST_F(Cp932Tables, DecodingRowByRowThenEncodingMatchOneByOne) {
  std::vector<unsigned> leads = Leads();
  std::reverse(leads.begin(), leads.end());  // the last row first
  ExpectDecoding(leads);
  ExpectEncoding();
}

TEST_F(Cp932Tables, EncodingFirstThenDecodingMatchOneByOne) {
  ExpectEncoding();
  ExpectDecoding(Leads());
}

// Threads meeting the same rows for the first time at once: each gets the
// whole row (a row is published only once it is filled).
TEST_F(Cp932Tables, ThreadsFillingTheSameRowsAgree) {
  const std::vector<unsigned> leads = Leads();
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> threads;
  for (size_t k = 0; k < wrong.size(); ++k) {
    threads.emplace_back([&, k] {
      for (unsigned l : leads) {
        for (unsigned t = 0x40; t <= 0xFC; ++t) {
          const std::string pair{static_cast<char>(l), static_cast<char>(t)};
          if (LayerDecodes(pair) != ref_->pair[l][t]) ++wrong[k];
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (size_t k = 0; k < wrong.size(); ++k) EXPECT_EQ(wrong[k], 0) << "thread " << k;
}

}  // namespace
