// The rows of the reader's dispatch table (exchange/Read.cpp): what a line
// of the exchange file is, decided by its field 0 and its field count.
// Private to exchange/: Read.cpp finds the row, Read.cpp reads the setting
// rows and ReadEntities.cpp the entity rows.
#pragma once

#include <cstdint>

enum class RecordRow : uint8_t {
  // Header records.
  File = 1,         // file=path
  Jikukaku,         // hk a
  LGrpScales,       // hs s0 .. s15
  DrawingSize,      // hzs x y
  TextWidths,       // hcw w1 .. w10
  TextHeights,      // hch h1 .. h10
  TextSpacings,     // hcd d1 .. d10
  TextColours,      // hcc c1 .. c10
  Zusun,            // bz
  Area,             // hn x1 y1 x2 y2
  RgbTable,         // hrgb v1 v2 ...
  // Attribute records.
  LGrpName,         // lgn name ...
  LayName,          // lyn name ...
  LGrp,             // lg<hex digit> [status]
  Lay,              // ly<hex digit> [status]
  Colour,           // lc<n> [packed RGB]
  LineType,         // lt<n>
  Width,            // lw<n>
  Font,             // cn$font
  TextType,         // cn<t> [w h d c]
  TextCc,           // cc<digit>
  AttrBit,          // z1 .. z5
  PointColour,      // pn<n>
  // Curve-run and dimension records.
  RunBegin,         // pl
  DimBegin,         // msg
  RunEnd,           // #
  // Indicated-point records.
  IndPoint,         // hp<n>[suffix] x y
  NextIndPoint,     // hhp<n>[suffix]
  // Entity records.
  Circle,           // ci cx cy r
  Arc,              // ci cx cy r sa ea he ka
  Text,             // ch cv cs cr co cp ct ck cz c2
  Point,            // pt x y
  Mark,             // pt x y bai ang cod
  Block,            // BL x y name
  SolidSl2,         // sl with 2 points
  SolidSl3,         // sl with 3 points
  SolidSl4,         // sl with 4 points
  SolidC,           // sc
  SolidE,           // se
  SolidO,           // so
  SolidG,           // sg
  BareLine,         // x1 y1 x2 y2
  Ignored,          // anything else
};

// Rows before the first entity row set values; the others append entities.
constexpr RecordRow kFirstEntityRow = RecordRow::Circle;
constexpr RecordRow kFirstAttributeRow = RecordRow::LGrpName;
constexpr RecordRow kFirstRunRow = RecordRow::RunBegin;
constexpr RecordRow kFirstIndPointRow = RecordRow::IndPoint;

static_assert(static_cast<int>(RecordRow::Circle) == 29 &&
                  static_cast<int>(RecordRow::Ignored) == 43,
              "the rows keep their numbers 1..43");
