#pragma once
// Binary data in a meta tree.
//
// Any byte sequence is stored under a node as three children, created in this order:
//   "CODE"  integer: a code chosen by the writer (0 everywhere in this system; never read back)
//   "SIZE"  integer: the number of bytes n
//   "DATA"  string:  the bytes in the 6-bit text code; absent when n is 0
//
// Text code: the bytes form one bit stream (each byte most significant bit first), cut into 6-bit
// groups from the start, the last group filled with zero bits; a group is written as the character
// at its value in the code alphabet ("0"-"9", "a"-"z", "A"-"Z", ",", ";"). n bytes give
// (8n + 5) / 6 characters; there is no padding and no separator.
//
// SIZE and DATA come from documents and are checked before anything is decoded: a SIZE that is
// negative or above kMaxBytes, a DATA text whose length does not fit SIZE exactly, or a character
// outside the code's 64 characters makes the data unreadable (get gives -1, the string forms 0,
// saveToFile false without creating a file). No operation ever hands out bytes it did not decode.
//
// The accessors of the three children create a missing child first, as every model accessor does.
#include <cstdint>
#include <string>

#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metaobject.h"

class metaObjBinDataC : public metaObjectC {
 public:
  // The largest byte count: 8n + 5 must stay below 2^31.
  static constexpr int32_t kMaxBytes = 268435455;
  // The 84 characters of the code; a character's value is its position. Encoding uses the first 64.
  static constexpr const char* kAlphabet =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ,;.:-_#'+*~!$%&/(){}=?";

  metaObjBinDataC() noexcept = default;
  metaObjBinDataC(metaTreePtrT node, int owned) noexcept : metaObjectC(node, owned) {}
  explicit metaObjBinDataC(const metaObjectC& other, int owned = -1) : metaObjectC(other, owned) {}
  metaObjBinDataC(const metaObjBinDataC& other) : metaObjectVirtualDataBaseC(), metaObjectC(other, -1) {}
  metaObjBinDataC& operator=(const metaObjBinDataC& other) = default;

  // Replaces the node's children by CODE, SIZE and (for n > 0) DATA. False, and the node is left
  // as it was, without a node, for n above kMaxBytes, or for n > 0 without bytes.
  bool set(const void* bytes, uint32_t n, int32_t code = 0);
  // Decodes into the buffer: the byte count, or -1 when SIZE is 0 or invalid, the buffer is
  // smaller than SIZE, or DATA does not hold exactly SIZE bytes in the code.
  int32_t get(void* buffer, int32_t capacity);

  // "SIZE" (0 with found false when it holds no number).
  int32_t getSize(bool& found);
  int32_t getSize();
  // "DATA" as stored (empty with found false when it holds no string).
  void getText(mzComStringC& out, bool& found);
  void getText(mzComStringC& out);
  void setText(const mzComStringC& text);
  void setSize(int32_t n);
  void setCode(int32_t code);

  // The decoded bytes as a byte string / an engine string (the bytes read as UTF-8); their count,
  // 0 (and `out` empty) when there are none or they cannot be decoded.
  int32_t getStdString(std::string& out);
  int32_t getString(mzComStringC& out);

  // Writes the decoded bytes to the file (created or truncated); true when every byte was written.
  // False, and no file is touched, when there are no bytes or they cannot be decoded.
  bool saveToFile(const mzComStringC& path);
  // Stores the bytes of the file (code 0); true when the whole file was read. On failure (no such
  // file, a read error, a file longer than kMaxBytes) the node is left as it was.
  bool loadFromFile(const mzComStringC& path);

  // The digest of the stored DATA text, computed by the engine's helper component; "" when the
  // component cannot be created or its call fails.
  void md5(mzComStringC& out);

  // Regroups inCount symbols of inBits bits (each first mapped through inTable, the identity by
  // default) into symbols of outBits bits (each mapped through outTable), most significant bit
  // first, zero bits supplied after the last input symbol. The output count is
  // inBits * inCount / outBits, rounded up when outBits < inBits and down otherwise. Writes the
  // count and returns true, or returns false and writes nothing when the count exceeds outCapacity
  // or the widths are not 1 to 8 bits.
  static bool regroupBits(const uint8_t* in, int32_t inCount, int32_t inBits, uint8_t* out, int32_t outCapacity,
                          int32_t outBits, int32_t& outCount, const uint8_t* inTable = nullptr,
                          const uint8_t* outTable = nullptr);

  // The code on its own: the text of n bytes, and the bytes of a text (false for a character
  // outside the code's 64 characters or a length that no byte count gives).
  static std::string encodeText(const void* bytes, uint32_t n);
  static bool decodeText(const std::string& text, std::string& bytes);

 private:
  // The checked byte count: SIZE when it lies in 1..kMaxBytes, else 0.
  int32_t checkedSize();
  // DATA as bytes when it is the text of exactly n bytes in the code's 64 characters; else false
  // and `chars` is left empty. Checked before any buffer of n bytes is made, since SIZE is
  // whatever the document says.
  bool readTextOf(int32_t n, std::string& chars);
  // Decodes text that readTextOf accepted into exactly n bytes.
  static bool decodeChecked(const std::string& chars, uint8_t* buffer, int32_t n);
};

// The process-wide tables of the code: the alphabet, the reverse table (a character's value, or
// kUnset) and the identity table.
class metaBinCodeTableC {
 public:
  static constexpr uint8_t kUnset = 0xFF;
  static constexpr int32_t kExitPriority = 0;

  metaBinCodeTableC();
  static metaBinCodeTableC& instance();

  const char* alphabet = metaObjBinDataC::kAlphabet;
  uint8_t reverse[256];
  uint8_t identity[256];
};
