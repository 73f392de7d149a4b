#pragma once
// The engine-backed string.
//
// mzComStringC holds no characters itself: it owns one handle on a string object of the engine's
// string service (korvcore/string_service.h), and every operation, down to reading one character,
// is one call into that service. Text is UTF-16; lengths, positions and counts are signed 32-bit
// numbers of code units.
//
// - Copying makes a new service object, a move transfers the handle and leaves the source null, the
//   destructor releases the handle. A null handle reads as the empty string.
// - Byte conversions (toStdString, toByteString, toEncodedString) give UTF-8; wide conversions give
//   UTF-16. Char texts handed in are read as UTF-8.
// - When the string service cannot be bound (the loader has shown its fatal message), no call is
//   made: strings stay null, so every query answers as for the empty string (length 0, indexOf -1,
//   compare 0, conversions empty, numbers 0 with *ok false) and in-place edits do nothing.
// - One object is not synchronised; distinct objects may be used on different threads at once.
#include <compare>
#include <concepts>
#include <cstdint>
#include <new>
#include <string>

#include "KorvCore/loader/mzcombase.h"
#include "KorvCore/loader/mziids.h"
#include "KorvCore/loader/mzunknown.h"
#include "com/bstr.h"
#include "korvcore/string_service.h"

class mzComStringCharRefC;

// One UTF-16 code unit.
class mzComCharC {
 public:
  constexpr mzComCharC() noexcept = default;
  constexpr mzComCharC(char16_t unit) noexcept : m_unit(unit) {}
  // A char is taken as its 8-bit code (0x80..0xFF widen as Latin-1).
  constexpr mzComCharC(char c) noexcept : m_unit(static_cast<unsigned char>(c)) {}
  // The low 16 bits of the value.
  constexpr explicit mzComCharC(int value) noexcept : m_unit(static_cast<char16_t>(value)) {}
  mzComCharC(const mzComStringCharRefC& ref) noexcept;

  constexpr char16_t unicode() const noexcept { return m_unit; }

  // 16-bit wrap-around.
  constexpr mzComCharC& operator+=(int n) noexcept {
    m_unit = static_cast<char16_t>(m_unit + n);
    return *this;
  }
  constexpr mzComCharC& operator-=(int n) noexcept {
    m_unit = static_cast<char16_t>(m_unit - n);
    return *this;
  }

  // Copies in upper or lower case (unchanged without the service).
  mzComCharC toUpper() const;
  mzComCharC toLower() const;

  // Character classes (false, digitValue -1, without the service).
  bool isSpace() const;
  bool isDigit() const;
  bool isLetterOrNumber() const;
  bool isPunct() const;
  int digitValue() const;
  bool isUpper() const;
  bool isLetter() const;

 private:
  char16_t m_unit = 0;
};

// Comparisons by code unit; a char is taken as its 8-bit code. Namespace-scope, so that a character
// reference compares through its conversion too.
constexpr bool operator==(mzComCharC a, mzComCharC b) noexcept { return a.unicode() == b.unicode(); }
constexpr bool operator==(mzComCharC a, char16_t b) noexcept { return a.unicode() == b; }
constexpr bool operator==(mzComCharC a, char b) noexcept { return a.unicode() == static_cast<unsigned char>(b); }
constexpr std::strong_ordering operator<=>(mzComCharC a, mzComCharC b) noexcept { return a.unicode() <=> b.unicode(); }

// A writable character of a string: the value as read (or last written), the borrowed handle of
// the string and the index. Writing through it changes the cached value and writes it back to the
// string object. The string must outlive the reference and keep its handle.
class mzComStringCharRefC {
 public:
  mzComStringCharRefC(mzComCharC value, mzStringHandle string, int32_t index) noexcept
      : m_value(value), m_string(string), m_index(index) {}
  mzComStringCharRefC(const mzComStringCharRefC&) noexcept = default;

  // The cached character; mzComCharC converts from a reference.
  mzComCharC value() const noexcept { return m_value; }

  mzComStringCharRefC& operator=(mzComCharC c);
  // Writes the other reference's character here.
  mzComStringCharRefC& operator=(const mzComStringCharRefC& other);
  mzComStringCharRefC& operator+=(int n);
  mzComStringCharRefC& operator-=(int n);
  mzComStringCharRefC& toUpper();
  mzComStringCharRefC& toLower();

 private:
  void writeBack();

  mzComCharC m_value;
  mzStringHandle m_string;
  int32_t m_index;
};

class mzComStringC {
 public:
  // --- lifetime
  mzComStringC();
  mzComStringC(const mzComStringC& other);
  mzComStringC(mzComStringC&& other) noexcept : m_handle(other.m_handle) { other.m_handle = nullptr; }
  // UTF-8 text; length -1 means up to the terminating NUL.
  mzComStringC(const char* text, int length = -1);
  // UTF-16 text; length -1 means up to the terminating NUL; a null text is empty.
  mzComStringC(const char16_t* text, int length = -1);
  // The wrapper's wide text; an empty wrapper gives an empty string.
  mzComStringC(const _bstr_t& text);
  explicit mzComStringC(mzComCharC c);
  ~mzComStringC();

  mzComStringC& operator=(const mzComStringC& other);
  mzComStringC& operator=(mzComStringC&& other) noexcept;
  mzComStringC& operator=(const char* text);
  mzComStringC& operator=(const char16_t* text);

  static mzComStringC fromCharText(const char* text, int length = -1) { return mzComStringC(text, length); }
  static mzComStringC fromWideText(const char16_t* text, int length = -1) { return mzComStringC(text, length); }
  static mzComStringC fromBstr(const _bstr_t& text) { return mzComStringC(text); }

  // The engine handle: for passing the string to engine services. fromHandle takes ownership of a
  // handle the service made; detachHandle gives it up (the string becomes null).
  mzStringHandle handle() const noexcept { return m_handle; }
  static mzComStringC fromHandle(mzStringHandle owned) noexcept;
  mzStringHandle detachHandle() noexcept;
  bool isNullHandle() const noexcept { return m_handle == nullptr; }

  // --- concatenation and editing (in place)
  mzComStringC& append(const mzComStringC& other);
  mzComStringC& append(const char* text);
  mzComStringC& append(const char16_t* text);
  mzComStringC& operator+=(const mzComStringC& other) { return append(other); }
  mzComStringC& prepend(const mzComStringC& other);
  // Every occurrence of before becomes after.
  mzComStringC& replace(const mzComStringC& before, const mzComStringC& after, bool caseSensitive = true);
  // count code units at position become other.
  mzComStringC& replace(int position, int count, const mzComStringC& other);
  mzComStringC& remove(int position, int count);
  mzComStringC& clear();
  // ECMAScript pattern; $1, $& ... in the replacement.
  mzComStringC& replaceRegExp(const mzComStringC& pattern, const mzComStringC& replacement);
  mzComStringC& makeUpper();
  mzComStringC& makeLower();
  // Splits off the text before the first separator (or the whole text when there is none) and
  // returns it; the string keeps the rest after the separator.
  mzComStringC takeToken(const mzComStringC& separator);

  // --- parts and copies (new)
  mzComStringC left(int n) const;
  mzComStringC right(int n) const;
  mzComStringC mid(int position, int length = -1) const;
  mzComStringC trimmed() const;
  mzComStringC toUpper() const;
  mzComStringC toLower() const;

  // --- queries
  int length() const;
  bool isEmpty() const { return length() == 0; }
  // Negative, 0 or positive.
  int compare(const mzComStringC& other, bool caseSensitive = true) const;
  int indexOf(const mzComStringC& needle, int from = 0, bool caseSensitive = true) const;
  // from -1: from the end of the text.
  int lastIndexOf(const mzComStringC& needle, int from = -1, bool caseSensitive = true) const;
  bool contains(const mzComStringC& needle, bool caseSensitive = true) const;
  bool startsWith(const mzComStringC& needle, bool caseSensitive = true) const;
  bool endsWith(const mzComStringC& needle, bool caseSensitive = true) const;
  bool contains(mzComCharC c, bool caseSensitive = true) const;
  bool startsWith(mzComCharC c, bool caseSensitive = true) const;
  bool endsWith(mzComCharC c, bool caseSensitive = true) const;
  // The character at index (0 outside the text).
  mzComCharC charAt(int index) const;
  mzComStringCharRefC operator[](int index);
  mzComCharC operator[](int index) const { return charAt(index); }

  friend bool operator==(const mzComStringC& a, const mzComStringC& b) { return a.compare(b, true) == 0; }
  friend bool operator!=(const mzComStringC& a, const mzComStringC& b) { return a.compare(b, true) != 0; }
  friend bool operator<(const mzComStringC& a, const mzComStringC& b) { return a.compare(b, true) < 0; }
  friend bool operator<=(const mzComStringC& a, const mzComStringC& b) { return a.compare(b, true) <= 0; }
  friend bool operator>(const mzComStringC& a, const mzComStringC& b) { return a.compare(b, true) > 0; }
  friend bool operator>=(const mzComStringC& a, const mzComStringC& b) { return a.compare(b, true) >= 0; }

  // --- numbers
  static mzComStringC number(int value, int base = 10);
  static mzComStringC number(unsigned value, int base = 10);
  static mzComStringC number(int64_t value, int base = 10);
  // Format letters as printf's e, E, f, g, G.
  static mzComStringC number(double value, char format = 'g', int precision = 6);
  // 0 (0.0) when the text is no number; *ok tells which.
  int toInt(bool* ok = nullptr) const;
  unsigned toUInt(bool* ok = nullptr) const;
  int64_t toInt64(bool* ok = nullptr) const;
  double toDouble(bool* ok = nullptr) const;

  // --- place markers: a new string with the lowest-numbered marker "%1", "%2", ... replaced by the
  // value, padded to |width| with fill (positive width: in front, negative: behind).
  mzComStringC arg(const mzComStringC& value, int width = 0, mzComCharC fill = u' ') const;
  mzComStringC arg(unsigned value, int base = 10, int width = 0, mzComCharC fill = u' ') const;
  mzComStringC arg(int value, int base = 10, int width = 0, mzComCharC fill = u' ') const;
  mzComStringC arg(int64_t value, int base = 10, int width = 0, mzComCharC fill = u' ') const;
  // A template, so that integer calls such as arg(n, 10, 10, '0') never compete with it.
  template <std::floating_point D>
  mzComStringC arg(D value, char format = 'g', int precision = -1, int width = 0, mzComCharC fill = u' ') const {
    return argDouble(static_cast<double>(value), format, precision, width, fill);
  }

  // The translation of text in a translation context (a module or catalogue name).
  static mzComStringC translate(const mzComStringC& text, const mzComStringC& context);

  // --- conversions
  std::string toStdString() const;      // UTF-8, the general 8-bit form
  std::string toByteString() const;     // UTF-8
  std::string toEncodedString() const;  // UTF-8; the form that is hashed
  std::u16string toStdWString() const;  // UTF-16
  // A COM string of the text up to its first NUL.
  _bstr_t toBstr() const;

 private:
  mzComStringC argDouble(double value, char format, int precision, int width, mzComCharC fill) const;

  struct NullTag {};
  explicit mzComStringC(NullTag) noexcept {}

  mzStringHandle m_handle = nullptr;
};
static_assert(sizeof(mzComStringC) == sizeof(void*), "a string is one handle");

mzComStringC operator+(const mzComStringC& a, const mzComStringC& b);
mzComStringC operator+(const mzComStringC& a, const char* b);
mzComStringC operator+(const mzComStringC& a, const char16_t* b);
mzComStringC operator+(const char* a, const mzComStringC& b);
mzComStringC operator+(const char16_t* a, const mzComStringC& b);

// Writes toStdString of the text to the debugger output.
void mzComDebugOutput(const mzComStringC& text);

// The text form of an identifier record (see mzIIDSToText(const mzIIDS&)) as a new string in `out`;
// returns out.
mzComStringC& mzIIDSToText(const mzIIDS& id, mzComStringC& out);
// Parses the text form held by a string.
bool mzIIDSFromText(mzIIDS& out, const mzComStringC& text);

// ---- receivers: the service hands converted text to them piece by piece.

class mzIByteReceiver : public mzIUnknown {
 public:
  // Appends count bytes; 0 on success.
  virtual int32_t receive(const char* data, int32_t count) = 0;

 protected:
  ~mzIByteReceiver() = default;
};
MZ_INTERFACE_ID(mzIByteReceiver, IID_mzIByteReceiver)

class mzIWCharReceiver : public mzIUnknown {
 public:
  // Appends count UTF-16 code units; 0 on success.
  virtual int32_t receive(const char16_t* data, int32_t count) = 0;

 protected:
  ~mzIWCharReceiver() = default;
};
MZ_INTERFACE_ID(mzIWCharReceiver, IID_mzIWCharReceiver)

// A receiver that collects the text the string service hands it. queryInterface releases what
// `out` holds and answers the receiver's interface with this receiver, other ids as mzComBaseC
// (result 0 or 1).
template <class Receiver, class Char>
class mzTextReceiverT : public mzComBaseC, public Receiver {
 public:
  int32_t queryInterface(const mzIIDS& id, mzIUnknown*& out) override {
    mzComSlotRelease(out);
    if (mzIIDSEqual(id, mzInterfaceIdOf<Receiver>())) {
      mzComSlotAssign(out, static_cast<mzIUnknown*>(static_cast<Receiver*>(this)));
      return 0;
    }
    return mzComBaseC::queryInterface(id, out) == 0 ? 0 : 1;
  }
  int32_t addRef() override { return mzComBaseC::addRef(); }
  int32_t release() override { return mzComBaseC::releaseRef(false); }
  int32_t receive(const Char* data, int32_t count) override {
    if (count <= 0) return 0;
    if (!data) return 1;
    try {
      m_buffer.append(data, static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
      return 1;
    }
    return 0;
  }

  std::basic_string<Char> getData() const { return m_buffer; }

 private:
  std::basic_string<Char> m_buffer;
};

class mzIByteReceiverImpl : public mzTextReceiverT<mzIByteReceiver, char> {};
class mzIWCharReceiverImpl : public mzTextReceiverT<mzIWCharReceiver, char16_t> {};

// The sinks through which the service reaches a receiver (receiver pointer plus delivery function).
mzByteSinkS mzByteSinkOf(mzIByteReceiver* receiver);
mzWCharSinkS mzWCharSinkOf(mzIWCharReceiver* receiver);
