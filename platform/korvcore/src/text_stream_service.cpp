// The text-stream service: encoded text read from and written to the file service's open files.
#include "korvcore/text_stream_service.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "file_object.h"
#include "service_support.h"

using namespace korv::services;

// The stream borrows the file and does not close it. Bytes go from the file into `pending`, then
// as text into `decoded`, which `pos` walks through. `use` leaves none once, for reading or for
// writing, and does not change again, so one stream cannot do both.
struct mzTextStreamObjS {
  mzFileObjS* file = nullptr;
  uint32_t encoding = mzTEXT_UTF8;
  enum class Use { none, reading, writing } use = Use::none;
  bool markChecked = false;
  bool eof = false;
  std::string pending;     // bytes read and not yet decoded
  std::u16string decoded;  // decoded text; decoded[pos] is the next unit to hand out
  size_t pos = 0;
};

namespace {

constexpr size_t kChunk = 64 * 1024;

int32_t serviceQuery(const mzEngineIIDS*, void**) { return 1; }
int32_t serviceCount() { return 1; }

bool validEncoding(int64_t e) { return e >= mzTEXT_UTF8 && e <= mzTEXT_LATIN1; }

std::string encode(const std::u16string& text, uint32_t encoding) {
  std::string out;
  switch (encoding) {
    case mzTEXT_UTF16LE:
    case mzTEXT_UTF16BE:
      out.reserve(text.size() * 2);
      for (char16_t c : text) {
        const char lo = char(c & 0xFF), hi = char(c >> 8);
        if (encoding == mzTEXT_UTF16LE)
          out += lo, out += hi;
        else
          out += hi, out += lo;
      }
      return out;
    case mzTEXT_LATIN1:
      for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A surrogate pair is one character, so its low half is skipped and the pair gives a
        // single '?'; a lone surrogate gives its own.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) ++i;
        out += c <= 0xFF ? char(c) : '?';
      }
      return out;
    default:
      return toUtf8(text);
  }
}

std::string mark(uint32_t encoding) {
  switch (encoding) {
    case mzTEXT_UTF8_BOM: return "\xEF\xBB\xBF";
    case mzTEXT_UTF16LE: return "\xFF\xFE";
    case mzTEXT_UTF16BE: return "\xFE\xFF";
    default: return {};
  }
}

// Decodes what `pending` holds; at the end of the file an incomplete sequence becomes U+FFFD.
void decodePending(mzTextStreamObjS& s) {
  std::string& in = s.pending;
  size_t i = 0;
  switch (s.encoding) {
    case mzTEXT_UTF16LE:
    case mzTEXT_UTF16BE:
      // Takes whole units only: with 5 bytes pending, 4 are decoded and the fifth waits for the
      // next chunk.
      for (; i + 1 < in.size(); i += 2) {
        const auto a = uint8_t(in[i]), b = uint8_t(in[i + 1]);
        s.decoded += s.encoding == mzTEXT_UTF16LE ? char16_t(a | (b << 8)) : char16_t((a << 8) | b);
      }
      if (s.eof && i < in.size()) s.decoded += u'\xFFFD', i = in.size();
      break;
    case mzTEXT_LATIN1:
      for (; i < in.size(); ++i) s.decoded += char16_t(uint8_t(in[i]));
      break;
    default:
      while (i < in.size()) {
        uint32_t c = 0;
        const size_t n = decodeUtf8(in, i, c);
        // Zero means no whole sequence is left at `i`. Before the end, the tail stays in `pending`
        // for the next chunk; at the end the whole tail, however many bytes, gives one U+FFFD.
        if (n == 0) {
          if (!s.eof) break;
          appendCodePoint(s.decoded, 0xFFFD);
          i = in.size();
          break;
        }
        appendCodePoint(s.decoded, c);
        i += n;
      }
  }
  in.erase(0, i);
}

// Takes the encoding from a byte-order mark at the file's start.
void checkMark(mzTextStreamObjS& s) {
  const std::string& in = s.pending;
  auto starts = [&](const char* m, size_t n) { return in.size() >= n && in.compare(0, n, m, n) == 0; };
  // A mark found here overrides the encoding chosen through setEncoding, and its bytes are removed
  // so that they are not decoded as text.
  if (starts("\xEF\xBB\xBF", 3)) {
    s.encoding = mzTEXT_UTF8_BOM;
    s.pending.erase(0, 3);
  } else if (starts("\xFF\xFE", 2)) {
    s.encoding = mzTEXT_UTF16LE;
    s.pending.erase(0, 2);
  } else if (starts("\xFE\xFF", 2)) {
    s.encoding = mzTEXT_UTF16BE;
    s.pending.erase(0, 2);
  } else if (!s.eof && in.size() < 3) {
    return;  // too few bytes yet to tell
  }
  s.markChecked = true;
}

// Reads and decodes one more chunk; false when the file has nothing more.
bool more(mzTextStreamObjS& s) {
  if (s.eof) return false;
  // Erasing shifts the rest of the string, so it waits until more than 64K units are delivered. It
  // also moves `pos`, so callers must keep offsets relative to `pos` across a call.
  if (s.pos > kChunk) {
    s.decoded.erase(0, s.pos);
    s.pos = 0;
  }
  const size_t before = s.decoded.size();
  const size_t held = s.pending.size();
  s.pending.resize(held + kChunk);
  const size_t got = fileRead(s.file, s.pending.data() + held, kChunk);
  s.pending.resize(held + got);
  if (got == 0) s.eof = true;
  if (!s.markChecked) checkMark(s);
  if (s.markChecked) decodePending(s);
  // True may come without new text, for instance while the mark is undecided or half a sequence is
  // pending, so callers loop and test available() again.
  return s.decoded.size() > before || !s.eof;
}

bool startReading(mzTextStreamObjS* s) {
  if (!s || s->use == mzTextStreamObjS::Use::writing || !fileReadable(s->file)) return false;
  if (s->use == mzTextStreamObjS::Use::none) {
    s->use = mzTextStreamObjS::Use::reading;
    // A mark is looked for only when the stream starts at the file's beginning.
    s->markChecked = !fileAtStart(s->file);
  }
  return true;
}

size_t available(const mzTextStreamObjS& s) { return s.decoded.size() - s.pos; }

// Hands out `count` units and passes over `skip` more, which drops a line break: for "ab\r\ncd" at
// pos 0, count 2 and skip 2 give "ab" and leave pos at 4.
int32_t deliver(mzTextStreamObjS& s, size_t count, size_t skip, mzComStringC* out) {
  const std::u16string piece = s.decoded.substr(s.pos, count);
  s.pos += count + skip;
  return writeText(out, piece) ? 0 : 1;
}

int32_t atEndResult(mzComStringC* out) {
  writeText(out, u"");
  return 1;
}

int32_t create(mzFileH file, mzTextStreamH* out) {
  return guarded([&] {
    if (!out || !file) return 1;
    auto* s = new mzTextStreamObjS;
    s->file = file;
    *out = s;
    return 0;
  });
}

int32_t destroy(mzTextStreamH* handle) {
  if (!handle) return 1;
  delete *handle;
  *handle = nullptr;
  return 0;
}

int32_t write(const mzComStringC* text, mzTextStreamH h) {
  return guarded([&] {
    if (!h || h->use == mzTextStreamObjS::Use::reading || !fileWritable(h->file)) return 1;
    std::string bytes;
    // The mark goes out only with the stream's first write and only into an empty file, so
    // appending does not put one in the middle of existing text.
    if (h->use == mzTextStreamObjS::Use::none && fileIsEmpty(h->file)) bytes = mark(h->encoding);
    h->use = mzTextStreamObjS::Use::writing;
    bytes += encode(readText(text), h->encoding);
    return fileWrite(h->file, bytes) ? 0 : 1;
  });
}

int32_t read(int32_t count, mzTextStreamH h, mzComStringC* out) {
  return guarded([&] {
    if (!out || !startReading(h)) return 1;
    const size_t want = count < 0 ? SIZE_MAX : size_t(count);
    while (available(*h) < want && more(*h)) {
    }
    // A request for zero units succeeds with empty text even at the end.
    if (available(*h) == 0 && count != 0) return atEndResult(out);
    return deliver(*h, std::min(want, available(*h)), 0, out);
  });
}

int32_t readLine(mzTextStreamH h, mzComStringC* out) {
  return guarded([&] {
    if (!out || !startReading(h)) return 1;
    // Units past `pos` known to hold no break, so a long line is not scanned again after each
    // chunk.
    size_t searched = 0;
    for (;;) {
      const size_t at = h->decoded.find_first_of(u"\r\n", h->pos + searched);
      if (at != std::u16string::npos) {
        const size_t length = at - h->pos;
        if (h->decoded[at] == u'\n') return deliver(*h, length, 1, out);
        // "\r": one more unit tells whether "\n" follows (more() keeps offsets from pos).
        while (h->pos + length + 1 >= h->decoded.size() && more(*h)) {
        }
        // Computed afresh because more() may have moved `pos`. A "\r" that ends the file is a
        // break by itself.
        const size_t cr = h->pos + length;
        const bool crlf = cr + 1 < h->decoded.size() && h->decoded[cr + 1] == u'\n';
        return deliver(*h, length, crlf ? 2 : 1, out);
      }
      searched = available(*h);
      if (!more(*h)) break;
    }
    // Text after the last break is still a line; the call after it reports the end.
    if (available(*h) == 0) return atEndResult(out);
    return deliver(*h, available(*h), 0, out);
  });
}

int32_t readAll(int32_t maxCount, mzTextStreamH h, mzComStringC* out) {
  return guarded([&] {
    if (!out || !startReading(h)) return 1;
    const size_t limit = maxCount < 0 ? SIZE_MAX : size_t(maxCount);
    while (available(*h) < limit && more(*h)) {
    }
    if (available(*h) == 0 && maxCount != 0) return atEndResult(out);
    return deliver(*h, std::min(limit, available(*h)), 0, out);
  });
}

int32_t setEncoding(mzTextStreamH h, int64_t encoding) {
  if (!h || !validEncoding(encoding)) return 1;
  // Text already decoded stays as it is; only bytes still pending and later ones use the new
  // value.
  h->encoding = uint32_t(encoding);
  return 0;
}

int32_t encodingOf(mzTextStreamH h, uint32_t* out) {
  if (!h || !out) return 1;
  *out = h->encoding;
  return 0;
}

int32_t atEnd(mzTextStreamH h, uint8_t* out) {
  return guarded([&] {
    if (!out) return 1;
    // A stream that cannot be read counts as at its end. Otherwise the question itself sets an
    // unused stream to reading, so later writes return 1.
    if (!startReading(h)) return putByte(out, true);
    while (available(*h) == 0 && more(*h)) {
    }
    return putByte(out, available(*h) == 0);
  });
}

const mzTextStreamServiceS kService = {serviceQuery, serviceCount, serviceCount, create,      destroy,  write,
                                       read,         readLine,     readAll,      setEncoding, encodingOf, atEnd};

}  // namespace

KORV_ENGINE_EXPORT void getTextStreamService(const mzTextStreamServiceS** out) {
  if (out) *out = &kService;
}
