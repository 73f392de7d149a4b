#pragma once
// The engine's character-set conversion: the component "mzICharsetFactory" (created by that class
// name) hands out converters between two character sets.
//
// Text in a character set, as an mzComStringC holds it: for the byte sets ("UTF-8", "ISO-8859-1")
// and the explicit UTF-16 byte orders ("UTF-16LE", "UTF-16BE") each code unit holds one byte
// (0 to 255) of the encoded text; "UTF-16" is the engine's own text form, whose units are the text.
// Names compare without regard to case; "UTF8", "Latin-1", "Latin1" and "ISO8859-1" are accepted as
// aliases. A conversion decodes the input in the source set and encodes it in the target set; it
// fails, leaving the output as it was, on a unit above 255 in a byte form, malformed UTF-8, an odd
// number of UTF-16 bytes, an unpaired surrogate, or a character the target set cannot hold.
#include <cstdint>

#include "korvcore/engine.h"

class mzComStringC;

// "mzICharsetFactory".
class mzEngineCharsetFactoryI : public mzEngineUnknownI {
 public:
  // 3: a converter ("mzICharsetConverter") from one set to another; 1 (out empty) when either name
  // is unknown or null.
  virtual int32_t getConverter(const char* from, const char* to, mzEngineUnknownI*& out) = 0;

 protected:
  ~mzEngineCharsetFactoryI() = default;
};

// "mzICharsetConverter".
class mzEngineCharsetConverterI : public mzEngineUnknownI {
 public:
  // 3: 0 with the converted text in `output`; 1 when the input does not convert.
  virtual int32_t convert(const mzComStringC& input, mzComStringC& output) = 0;

 protected:
  ~mzEngineCharsetConverterI() = default;
};
