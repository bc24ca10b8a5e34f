// MyFunc: the text and number helpers every other module uses.
//
// Conversions are forgiving: text that does not convert gives 0 instead of an
// error, which lets the exchange-file reader treat missing or malformed fields
// as zero. FltToStr fixes how every real number in an answer to the host is
// spelled. Numbers are always read and written with "." as the decimal
// separator, whatever the locale: the host's reader accepts nothing else.
//
// Texts are UTF-16 (std::u16string); lengths and positions count code units
// from 0. No function here throws or touches the platform (file services and
// the Escape probe live in platform/Platform.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "util/Utf8.h"  // Utf8ToU16, U16ToUtf8

// Whole-text integer: optional leading blanks (U+0020 only), optional sign,
// then "$", "x", "X", "0x" or "0X" and 1..8 hexadecimal digits (a 32-bit
// pattern, negated by a leading "-"), or decimal digits within the 32-bit
// range. Anything else, an empty text included, gives 0.
int32_t StrToIntZero(std::u16string_view s);

// The same on the bytes of a field of an exchange file, as they stand
// before they are decoded: a byte beyond ASCII is no digit, so the result
// is that of the field's decoded text.
int32_t StrToIntZero(std::string_view s);

// Decimal text of v: "-" for negatives, no "+", no leading zeros.
std::u16string IntToText(int32_t v);

// Whole-text real: optional leading blanks, optional sign, digits with an
// optional "." part («5.», «.5», «5»), optional exponent "E"/"e" with optional
// sign and at least one digit. Anything else gives 0.0. The digits are scaled
// in extended precision and rounded to a Double once. A value beyond the
// Double range gives 0.0 (it would otherwise be written back as "INF", which
// the host cannot read).
double StrToFloatZero(std::u16string_view s);

// StrToFloatZero on the bytes of a field (see StrToIntZero).
double StrToFloatZero(std::string_view s);

// The general 15-significant-digit format: "0" for zero, "INF", "-INF",
// "NAN"; fixed notation for exponents -3..15, scientific ("1.5E-7") otherwise.
std::u16string FltToStr(double x);

// The most characters FltToStr gives («-4.94065645841247E-324» is 22).
inline constexpr size_t kMaxFltChars = 32;
// Writes FltToStr(x) as ASCII bytes at out, which has room for
// kMaxFltChars; returns the end. The answer's records are made of these.
char* PutFlt(double x, char* out);
// Writes IntToText(v) as ASCII bytes at out (room for 11); returns the end.
char* PutInt(int32_t v, char* out);

// Appends FltToStr(x) to out without building a temporary (hot path of the
// writers).
void AppendFlt(std::u16string& out, double x);
// Appends a blank and FltToStr(x) to out in one step: one number field of
// a record.
void AppendFltField(std::u16string& out, double x);
// Appends IntToText(v) to out.
void AppendInt(std::u16string& out, int32_t v);

// Cuts (mode 0), rounds away from zero beyond 0.1 of a unit (mode 1) or rounds
// half away from zero (other modes) x to n decimal places (n 1..14, else 0).
double RoundDigits(int32_t n, int32_t mode, double x);

// Distance between two points, computed in extended precision.
double PointDist(double x1, double y1, double x2, double y2);

int32_t TextLength(std::u16string_view s);
// One code unit of s; the caller keeps 0 <= i < TextLength(s).
std::u16string CharAt(std::u16string_view s, int32_t i);
// Position of the first occurrence of sub in s, or -1 (also for an empty sub
// or an empty s).
int32_t PosZero(std::u16string_view sub, std::u16string_view s);
// s from position i to the end (negative i counts as 0).
std::u16string SubFrom(std::u16string_view s, int32_t i);
// At most n units of s from position i (negative i counts as 0).
std::u16string SubStr(std::u16string_view s, int32_t i, int32_t n);
// s without U+3000, U+0020 and control units below U+0020.
std::u16string StripSpaces(std::u16string_view s);
// True for one printable ASCII unit (U+0020..U+007E) or one half-width
// katakana unit (U+FF61..U+FF9F).
bool IsHalfWidth(std::u16string_view s);
// First unit of s: 1 high surrogate, 2 low surrogate, 0 otherwise. s must not
// be empty.
int32_t SurrogateKind(std::u16string_view s);
// Copies s into buf followed by a zero unit; buf holds TextLength(s) + 1.
void TextToWideBuf(char16_t* buf, std::u16string_view s);

// r + g * 256 + b * 65536, red in the low byte; nothing masked or clamped.
int32_t MakeRGB(int32_t r, int32_t g, int32_t b);

