/*
 * Stores a byte sequence under a meta tree node as text and turns it back into bytes. Both
 * directions go through regroupBits, which recuts a bit stream from one symbol width to another
 * using the shared tables of metaBinCodeTableC. Writing encodes first and then rebuilds the node's
 * children. Reading goes through checkedSize, readTextOf and decodeChecked in that order, so the
 * size and the characters are validated before decoding starts. The file and string forms are
 * built on set and getStdString, while the digest is taken from the stored text without decoding
 * it.
 */
#include "KorvMetaApi/metaread/metabinary.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "KorvCore/loader/mzcomdsp.h"
#include "KorvCore/loader/mzprocess.h"
#include "KorvCore/loader/mzvariant.h"
#include "KorvMetaApi/metaread/metaleaf.h"

namespace {

// The three keys are function-local statics: each is built on first use, whatever the order in
// which source files initialise their globals.
const mzComStringC& keyCode() {
  static const mzComStringC k("CODE");
  return k;
}
const mzComStringC& keySize() {
  static const mzComStringC k("SIZE");
  return k;
}
const mzComStringC& keyData() {
  static const mzComStringC k("DATA");
  return k;
}

// Characters of n bytes; n is at most kMaxBytes, so this stays below 2^31.
int32_t encodedLength(int64_t n) { return static_cast<int32_t>((8 * n + 5) / 6); }

// Closes a C stream when the scope ends.
struct FileCloser {
  // The result of fclose is dropped here, so saveToFile closes its stream itself to learn of a
  // late write error.
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr openFile(const mzComStringC& path, const char* mode) {
  const std::string bytes = path.toByteString();
  if (bytes.empty()) return FilePtr();
  return FilePtr(std::fopen(bytes.c_str(), mode));
}

}  // namespace

// ---- code table --------------------------------------------------------------------------------

metaBinCodeTableC::metaBinCodeTableC() {
  // The alphabet runs past 64 characters, so reverse also holds values of 64 and above. Validity
  // checks therefore compare with 64, not with kUnset.
  std::memset(reverse, kUnset, sizeof reverse);
  for (int i = 0; alphabet[i] != 0; ++i) reverse[static_cast<unsigned char>(alphabet[i])] = static_cast<uint8_t>(i);
  for (int i = 0; i < 256; ++i) identity[i] = static_cast<uint8_t>(i);
}

metaBinCodeTableC& metaBinCodeTableC::instance() { return mzSingletonT<metaBinCodeTableC, kExitPriority>::instance(); }

// ---- the codec ---------------------------------------------------------------------------------

bool metaObjBinDataC::regroupBits(const uint8_t* in, int32_t inCount, int32_t inBits, uint8_t* out,
                                  int32_t outCapacity, int32_t outBits, int32_t& outCount, const uint8_t* inTable,
                                  const uint8_t* outTable) {
  if (inBits < 1 || inBits > 8 || outBits < 1 || outBits > 8 || inCount < 0) return false;
  // Computed in 64 bits because inCount times 8 can exceed an int32_t.
  const int64_t bits = int64_t(inBits) * inCount;
  // Encoding rounds up so the tail bits get a symbol: 1 byte is 8 bits and gives 2 characters.
  // Decoding rounds down to drop the fill: 2 characters are 12 bits and give 1 byte.
  const int64_t count = outBits < inBits ? (bits + outBits - 1) / outBits : bits / outBits;
  if (count > outCapacity || (count > 0 && (!in || !out))) return false;

  const uint8_t* identity = metaBinCodeTableC::instance().identity;
  if (!inTable) inTable = identity;
  if (!outTable) outTable = identity;
  const uint32_t inMask = (1u << inBits) - 1;
  const uint32_t outMask = (1u << outBits) - 1;

  uint32_t acc = 0;  // the bits not yet emitted, at most 15
  int32_t held = 0;
  int64_t emitted = 0;
  for (int32_t i = 0; i < inCount && emitted < count; ++i) {
    // The mask cuts a table value to inBits, so kUnset would pass as 63 in a 6-bit decode. Callers
    // must reject foreign characters beforehand.
    acc = (acc << inBits) | (inTable[in[i]] & inMask);
    held += inBits;
    // For the single byte 0xFF cut into 6 bits, this loop emits 63 and keeps two 1 bits; the step
    // after the input loop shifts them left by 4 and emits 48.
    while (held >= outBits && emitted < count) {
      held -= outBits;
      out[emitted++] = outTable[(acc >> held) & outMask];
    }
    // Drops the bits already emitted, so that acc holds just the remainder before the next shift.
    acc &= (1u << held) - 1;
  }
  // Zero bits after the last input symbol fill the last output symbol.
  if (emitted < count) out[emitted++] = outTable[(acc << (outBits - held)) & outMask];
  outCount = static_cast<int32_t>(count);
  return true;
}

std::string metaObjBinDataC::encodeText(const void* bytes, uint32_t n) {
  std::string text;
  // Empty text stands for no bytes as well as for refused input, so set checks its arguments
  // itself before calling.
  if (n == 0 || !bytes || n > uint32_t(kMaxBytes)) return text;
  text.resize(static_cast<size_t>(encodedLength(n)));
  int32_t written = 0;
  const auto* alphabet = reinterpret_cast<const uint8_t*>(metaBinCodeTableC::instance().alphabet);
  regroupBits(static_cast<const uint8_t*>(bytes), static_cast<int32_t>(n), 8, reinterpret_cast<uint8_t*>(text.data()),
              static_cast<int32_t>(text.size()), 6, written, nullptr, alphabet);
  return text;
}

bool metaObjBinDataC::decodeText(const std::string& text, std::string& bytes) {
  bytes.clear();
  if (text.size() > size_t(encodedLength(kMaxBytes))) return false;
  const int32_t m = static_cast<int32_t>(text.size());
  // Five characters would give 30 / 8 = 3 bytes, but 3 bytes encode to 4 characters, so that
  // length is refused. Empty text passes and yields no bytes.
  const int32_t n = static_cast<int32_t>(int64_t(6) * m / 8);
  if (encodedLength(n) != m) return false;  // no byte count gives this length
  const metaBinCodeTableC& table = metaBinCodeTableC::instance();
  for (char c : text)
    if (table.reverse[static_cast<unsigned char>(c)] >= 64) return false;
  bytes.resize(static_cast<size_t>(n));
  int32_t written = 0;
  return regroupBits(reinterpret_cast<const uint8_t*>(text.data()), m, 6, reinterpret_cast<uint8_t*>(bytes.data()), n,
                     8, written, table.reverse, nullptr);
}

// ---- the view ----------------------------------------------------------------------------------

bool metaObjBinDataC::set(const void* bytes, uint32_t n, int32_t code) {
  if (!getNode() || n > uint32_t(kMaxBytes) || (n > 0 && !bytes)) return false;
  // Encode first: a failed allocation leaves the node as it was.
  const std::string text = encodeText(bytes, n);
  // Clearing the old children first gives the fixed order CODE, SIZE, DATA and leaves no stale
  // DATA behind when n is 0.
  removeAllChildren();
  setCode(code);
  setSize(static_cast<int32_t>(n));
  if (n > 0) setText(mzComStringC(text.data(), static_cast<int>(text.size())));
  return true;
}

// A result of 0 covers both an empty value and an unusable SIZE, which is why get answers -1 for
// empty data too.
int32_t metaObjBinDataC::checkedSize() {
  bool found = false;
  const int32_t n = getSize(found);
  return (found && n > 0 && n <= kMaxBytes) ? n : 0;
}

bool metaObjBinDataC::readTextOf(int32_t n, std::string& chars) {
  mzComStringC text;
  getText(text);
  chars = text.toByteString();
  // The text must hold exactly n bytes: a shorter one would leave bytes unset, a longer one does
  // not belong to this size.
  bool valid = chars.size() == size_t(encodedLength(n));
  const metaBinCodeTableC& table = metaBinCodeTableC::instance();
  for (size_t i = 0; valid && i < chars.size(); ++i) valid = table.reverse[static_cast<unsigned char>(chars[i])] < 64;
  if (!valid) chars.clear();
  return valid;
}

// The lengths agree by arithmetic: 4 bytes are stored as 6 characters, whose 36 bits give 4 bytes
// again with 4 fill bits dropped.
bool metaObjBinDataC::decodeChecked(const std::string& chars, uint8_t* buffer, int32_t n) {
  int32_t written = 0;
  return regroupBits(reinterpret_cast<const uint8_t*>(chars.data()), static_cast<int32_t>(chars.size()), 6, buffer, n,
                     8, written, metaBinCodeTableC::instance().reverse, nullptr) &&
         written == n;
}

// The text is validated in full before decoding, so a malformed one leaves the caller's buffer
// unwritten.
int32_t metaObjBinDataC::get(void* buffer, int32_t capacity) {
  const int32_t n = checkedSize();
  if (n == 0 || !buffer || capacity < n) return -1;
  std::string chars;
  if (!readTextOf(n, chars)) return -1;
  return decodeChecked(chars, static_cast<uint8_t*>(buffer), n) ? n : -1;
}

// Reading the size can add a SIZE child to the tree, so even the read operations are not const.
int32_t metaObjBinDataC::getSize(bool& found) {
  int32_t f = 0;
  const int32_t n = metaObjIntC(getOrCreateChild(keySize()), 0).get(f);
  found = f != 0;
  return n;
}

int32_t metaObjBinDataC::getSize() {
  bool found = false;
  return getSize(found);
}

void metaObjBinDataC::getText(mzComStringC& out, bool& found) {
  int32_t f = 0;
  out = metaObjStrC(getOrCreateChild(keyData()), 0).get(f);
  found = f != 0;
}

void metaObjBinDataC::getText(mzComStringC& out) {
  bool found = false;
  getText(out, found);
}

void metaObjBinDataC::setText(const mzComStringC& text) { metaObjStrC(getOrCreateChild(keyData()), 0).set(text); }
void metaObjBinDataC::setSize(int32_t n) { metaObjIntC(getOrCreateChild(keySize()), 0).set(n); }
void metaObjBinDataC::setCode(int32_t code) { metaObjIntC(getOrCreateChild(keyCode()), 0).set(code); }

int32_t metaObjBinDataC::getStdString(std::string& out) {
  out.clear();
  const int32_t n = checkedSize();
  if (n == 0) return 0;
  std::string chars;
  if (!readTextOf(n, chars)) return 0;
  // Decoded into a local and swapped in at the end, so out stays empty on failure.
  std::string bytes(static_cast<size_t>(n), '\0');
  if (!decodeChecked(chars, reinterpret_cast<uint8_t*>(bytes.data()), n)) return 0;
  out.swap(bytes);
  return n;
}

int32_t metaObjBinDataC::getString(mzComStringC& out) {
  out.clear();
  std::string bytes;
  const int32_t n = getStdString(bytes);
  // The length is passed along because the bytes may contain zeros. The returned count is in
  // bytes, not in characters of out.
  if (n > 0) out = mzComStringC(bytes.data(), n);
  return n;
}

bool metaObjBinDataC::saveToFile(const mzComStringC& path) {
  std::string bytes;
  const int32_t n = getStdString(bytes);
  if (n == 0) return false;  // nothing readable: no file is created
  FilePtr file = openFile(path, "wb");
  if (!file) return false;
  // The count is judged after fclose, so a short write still closes the stream; release() keeps
  // FileCloser from closing it a second time.
  const size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file.get());
  // Buffered bytes may still fail on close.
  return std::fclose(file.release()) == 0 && written == bytes.size();
}

bool metaObjBinDataC::loadFromFile(const mzComStringC& path) {
  if (!getNode()) return false;
  FilePtr file = openFile(path, "rb");
  if (!file) return false;
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return false;
  const long length = std::ftell(file.get());
  // The length is bounded before the buffer is allocated and before it is narrowed to uint32_t for
  // set.
  if (length < 0 || length > kMaxBytes || std::fseek(file.get(), 0, SEEK_SET) != 0) return false;
  std::string bytes(static_cast<size_t>(length), '\0');
  const size_t got = length > 0 ? std::fread(bytes.data(), 1, bytes.size(), file.get()) : 0;
  // A short read (the file shrank, a read error) stores nothing rather than unread bytes.
  if (got != bytes.size()) return false;
  // An empty file succeeds and stores SIZE 0 without DATA; saveToFile on that node then returns
  // false.
  return set(bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
}

void metaObjBinDataC::md5(mzComStringC& out) {
  mzComStringC text;
  getText(text);
  // Cleared up front so that each early return below leaves an empty digest.
  out = "";
  const mzIDispatchC helper = mzIDispatchC::createObject("brxtools.helpfu");
  if (!helper) return;
  // The arguments are positional: the text, the digest's character set, then the number 16.
  mzComVariantArrayC arguments;
  arguments.append(mzComVariantC(text));
  arguments.append(mzComVariantC("abcdefghijklmnopqrstuvwxyz0123456789"));
  arguments.append(mzComVariantC(16));
  mzComVariantC result;
  if (mzComCallByName(helper, mzComStringC("MD5Calculate"), arguments, result) != 0) return;
  mzComStringC digest;
  if (result.toString(digest) == 0) out = digest;
}
