// Private to the POSIX platform layer: one character through the system's
// iconv, the step the CP932 tables are built from (posix/Posix.cpp) and
// checked against (tests/test_cp932.cpp). Not installed.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <cstdint>

namespace m428_platform {

// The n bytes at in (one or two) through the converter cd (to UCS-2 or
// UTF-16, big-endian) as exactly one code unit, not 0; false otherwise.
bool DecodeWithIconv(iconv_t cd, const unsigned char* in, size_t n, char16_t& unit);

// One code unit through the converter cd (from UCS-2 or UTF-16,
// big-endian) as its bytes, one or two, in code (the lead byte * 256 + the
// trail byte for two); false when the converter has none.
bool EncodeWithIconv(iconv_t cd, char16_t unit, uint16_t& code);

}  // namespace m428_platform
