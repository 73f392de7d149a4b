/*
 * Forwards string and character operations to the function table that getStringService returns,
 * looking it up again in each operation and testing it for null before use. Queries preset their
 * answer in a local, so that value stands when there is no table. Operations that yield a new
 * string start from a null handle and let the service fill it, while in-place edits pass the
 * string's own handle. Conversions to standard strings run the other way: the service pushes
 * pieces of text through a sink into a receiver, whose buffer is then copied out. Character
 * references hold a borrowed handle, so it matters which operations keep a string's handle and
 * which replace it.
 */
#include "KorvCore/loader/mzstring.h"

#include <new>

#include "KorvCore/loader/mzcomptr.h"
#include "KorvCore/loader/mzservices.h"
#include "win/debug.h"

namespace {

using ByteOp = int32_t (*)(mzStringHandle, const mzByteSinkS*);
using WideOp = int32_t (*)(mzStringHandle, const mzWCharSinkS*);

// The cast is valid only because mzByteSinkOf stores a pointer of exactly this interface type. The
// implementation class has several bases, so its own address may differ from that of its
// mzIByteReceiver part, and passing it as void* without converting first could reach the wrong
// object part.
int32_t deliverBytes(void* receiver, const char* data, int32_t count) {
  return static_cast<mzIByteReceiver*>(receiver)->receive(data, count);
}

int32_t deliverUnits(void* receiver, const char16_t* data, int32_t count) {
  return static_cast<mzIWCharReceiver*>(receiver)->receive(data, count);
}

// op points to a member of the service table that is itself a function pointer, so one body serves
// the three byte conversions. The call fills the receiver through the sink before it returns, and
// the collected text is read afterwards.
std::string convertToBytes(mzStringHandle h, ByteOp mzStringServiceS::*op) {
  const mzStringServiceS* s = getStringService();
  if (!s) return {};
  auto* impl = new mzIByteReceiverImpl();
  if (!impl) return {};
  // holder keeps the receiver alive during the conversion; impl is a plain second pointer to the
  // same object, kept because getData is not part of the interface.
  mzComPtrT<mzIByteReceiver> holder(static_cast<mzIByteReceiver*>(impl));
  const mzByteSinkS sink = mzByteSinkOf(holder.get());
  (s->*op)(h, &sink);
  // getData returns a copy, which is complete before holder is destroyed at the end of the scope,
  // so the result does not depend on the receiver's lifetime.
  return impl->getData();
}

std::u16string convertToUnits(mzStringHandle h, WideOp mzStringServiceS::*op) {
  const mzStringServiceS* s = getStringService();
  if (!s) return {};
  auto* impl = new mzIWCharReceiverImpl();
  if (!impl) return {};
  mzComPtrT<mzIWCharReceiver> holder(static_cast<mzIWCharReceiver*>(impl));
  const mzWCharSinkS sink = mzWCharSinkOf(holder.get());
  (s->*op)(h, &sink);
  return impl->getData();
}

// Shared body of the character class tests. The service answers through a byte, any non-zero value
// of which counts as true; out starts at 0, so the answer is false when no call is made.
bool charTest(char16_t c, int32_t (*mzStringServiceS::*op)(char16_t, uint8_t*)) {
  const mzStringServiceS* s = getStringService();
  uint8_t out = 0;
  if (s) (s->*op)(c, &out);
  return out != 0;
}

}  // namespace

// ---- characters --------------------------------------------------------------------------------

mzComCharC::mzComCharC(const mzComStringCharRefC& ref) noexcept : m_unit(ref.value().unicode()) {}

// The service changes the cell in place, so a local copy is passed and m_unit stays as it was. One
// code unit goes in and one comes out, so a mapping that needs more units cannot be expressed
// here.
mzComCharC mzComCharC::toUpper() const {
  char16_t cell = m_unit;
  if (const mzStringServiceS* s = getStringService()) s->charToUpper(&cell);
  return mzComCharC(cell);
}

mzComCharC mzComCharC::toLower() const {
  char16_t cell = m_unit;
  if (const mzStringServiceS* s = getStringService()) s->charToLower(&cell);
  return mzComCharC(cell);
}

bool mzComCharC::isSpace() const { return charTest(m_unit, &mzStringServiceS::charIsSpace); }
bool mzComCharC::isDigit() const { return charTest(m_unit, &mzStringServiceS::charIsDigit); }
bool mzComCharC::isLetterOrNumber() const { return charTest(m_unit, &mzStringServiceS::charIsLetterOrDigit); }
bool mzComCharC::isPunct() const { return charTest(m_unit, &mzStringServiceS::charIsPunct); }
bool mzComCharC::isUpper() const { return charTest(m_unit, &mzStringServiceS::charIsUpper); }
bool mzComCharC::isLetter() const { return charTest(m_unit, &mzStringServiceS::charIsLetter); }

int mzComCharC::digitValue() const {
  int32_t out = -1;
  if (const mzStringServiceS* s = getStringService()) s->charDigitValue(m_unit, &out);
  return out;
}

// Stores the cached value at the remembered index. The modifying members change m_value first and
// then call this, because the value sent is always the cached one.
void mzComStringCharRefC::writeBack() {
  if (const mzStringServiceS* s = getStringService()) s->setCharAt(m_string, m_index, m_value.unicode());
}

mzComStringCharRefC& mzComStringCharRefC::operator=(mzComCharC c) {
  m_value = c;
  writeBack();
  return *this;
}

// Copies the character only, not the handle or index, so s[0] = s[1] changes the text of s. A
// defaulted assignment would redirect the reference to the other position and leave the string
// untouched. The value taken is the one other has cached, which may be older than the text it
// refers to.
mzComStringCharRefC& mzComStringCharRefC::operator=(const mzComStringCharRefC& other) {
  m_value = other.m_value;
  writeBack();
  return *this;
}

// Works on the cached value without reading the string again: if the reference cached 'a', adding
// 1 writes 'b' even when the string has since received another character at that index.
mzComStringCharRefC& mzComStringCharRefC::operator+=(int n) {
  m_value += n;
  writeBack();
  return *this;
}

mzComStringCharRefC& mzComStringCharRefC::operator-=(int n) {
  m_value -= n;
  writeBack();
  return *this;
}

// Unlike mzComCharC::toUpper, this changes the string. On a non-const string s[0].toUpper() edits
// the text; on a const one, operator[] gives a plain character and the same expression only
// returns a copy.
mzComStringCharRefC& mzComStringCharRefC::toUpper() {
  m_value = m_value.toUpper();
  writeBack();
  return *this;
}

mzComStringCharRefC& mzComStringCharRefC::toLower() {
  m_value = m_value.toLower();
  writeBack();
  return *this;
}

// ---- lifetime ----------------------------------------------------------------------------------

mzComStringC::mzComStringC() {
  if (const mzStringServiceS* s = getStringService()) s->createEmpty(&m_handle);
}

mzComStringC::mzComStringC(const mzComStringC& other) {
  if (const mzStringServiceS* s = getStringService()) s->createCopy(other.m_handle, &m_handle);
}

mzComStringC::mzComStringC(const char* text, int length) {
  if (const mzStringServiceS* s = getStringService()) s->createFromChars(text, length, &m_handle);
}

mzComStringC::mzComStringC(const char16_t* text, int length) {
  if (const mzStringServiceS* s = getStringService()) s->createFromWide(text, length, &m_handle);
}

mzComStringC::mzComStringC(const _bstr_t& text) {
  // An empty wrapper is passed as a null text. For others the length of -1 makes the text end at
  // its first NUL, even if the wrapper's counted length goes further.
  const OLECHAR* wide = text.length() == 0 ? nullptr : static_cast<const OLECHAR*>(text);
  if (const mzStringServiceS* s = getStringService()) s->createFromWide(wide, -1, &m_handle);
}

// The count of 1 is needed because the single unit has no terminating NUL behind it.
mzComStringC::mzComStringC(mzComCharC c) {
  const char16_t unit = c.unicode();
  if (const mzStringServiceS* s = getStringService()) s->createFromUnits(&unit, 1, &m_handle);
}

mzComStringC::~mzComStringC() {
  // Strings that were moved from or detached own nothing, so they are destroyed without looking up
  // the service.
  if (!m_handle) return;
  if (const mzStringServiceS* s = getStringService()) s->release(&m_handle);
}

// Assigns into the existing service object when there is one, so the handle stays the same and
// character references into this string remain bound to it. After a move or a detach there is no
// object to assign into, and a new one is created instead.
mzComStringC& mzComStringC::operator=(const mzComStringC& other) {
  if (this == &other) return *this;
  const mzStringServiceS* s = getStringService();
  if (!s) return *this;
  if (m_handle)
    s->assign(m_handle, other.m_handle);
  else
    s->createCopy(other.m_handle, &m_handle);
  return *this;
}

// Takes over the other handle after releasing the present one, so character references made from
// this string before the call must not be used afterwards. Without the self test, a self-move
// would release the handle and end up null.
mzComStringC& mzComStringC::operator=(mzComStringC&& other) noexcept {
  if (this == &other) return *this;
  if (m_handle) {
    if (const mzStringServiceS* s = getStringService()) s->release(&m_handle);
  }
  m_handle = other.m_handle;
  other.m_handle = nullptr;
  return *this;
}

// Builds a temporary and moves it in, so this form replaces the handle, unlike assignment from
// another mzComStringC.
mzComStringC& mzComStringC::operator=(const char* text) { return *this = mzComStringC(text, -1); }

mzComStringC& mzComStringC::operator=(const char16_t* text) { return *this = mzComStringC(text, -1); }

mzComStringC mzComStringC::fromHandle(mzStringHandle owned) noexcept {
  // The null tag avoids creating an empty service object, whose handle the next line would
  // overwrite without releasing it.
  mzComStringC r{NullTag{}};
  r.m_handle = owned;
  return r;
}

// The member is cleared before returning, so the destructor will not release the handle that now
// belongs to the caller.
mzStringHandle mzComStringC::detachHandle() noexcept {
  mzStringHandle h = m_handle;
  m_handle = nullptr;
  return h;
}

// ---- editing -----------------------------------------------------------------------------------

mzComStringC& mzComStringC::append(const mzComStringC& other) {
  // The handle is passed by value here and in the other in-place edits, so the string keeps its
  // handle while the service changes the object behind it.
  if (const mzStringServiceS* s = getStringService()) s->append(m_handle, other.m_handle);
  return *this;
}

mzComStringC& mzComStringC::append(const char* text) { return append(mzComStringC(text, -1)); }

mzComStringC& mzComStringC::append(const char16_t* text) { return append(mzComStringC(text, -1)); }

mzComStringC& mzComStringC::prepend(const mzComStringC& other) {
  if (const mzStringServiceS* s = getStringService()) s->prepend(m_handle, other.m_handle);
  return *this;
}

mzComStringC& mzComStringC::replace(const mzComStringC& before, const mzComStringC& after, bool caseSensitive) {
  if (const mzStringServiceS* s = getStringService())
    s->replaceText(m_handle, before.m_handle, after.m_handle, caseSensitive ? 1 : 0);
  return *this;
}

mzComStringC& mzComStringC::replace(int position, int count, const mzComStringC& other) {
  if (const mzStringServiceS* s = getStringService()) s->replaceRange(m_handle, position, count, other.m_handle);
  return *this;
}

mzComStringC& mzComStringC::remove(int position, int count) {
  if (const mzStringServiceS* s = getStringService()) s->remove(m_handle, position, count);
  return *this;
}

mzComStringC& mzComStringC::clear() {
  if (const mzStringServiceS* s = getStringService()) s->clear(m_handle);
  return *this;
}

mzComStringC& mzComStringC::replaceRegExp(const mzComStringC& pattern, const mzComStringC& replacement) {
  if (const mzStringServiceS* s = getStringService()) s->replaceRegExp(m_handle, pattern.m_handle, replacement.m_handle);
  return *this;
}

mzComStringC& mzComStringC::makeUpper() {
  if (const mzStringServiceS* s = getStringService()) s->makeUpper(m_handle);
  return *this;
}

mzComStringC& mzComStringC::makeLower() {
  if (const mzStringServiceS* s = getStringService()) s->makeLower(m_handle);
  return *this;
}

mzComStringC mzComStringC::takeToken(const mzComStringC& separator) {
  mzComStringC result;
  // An empty separator would be found at 0 and leave the string as it is, so a caller looping
  // until the string is empty would never end: it takes the whole string instead.
  const int separatorLength = separator.length();
  // The search is case-sensitive. With "key=value" and "=", p is 3: the result is "key" and the
  // string becomes mid(4, -1), "value". Adjacent separators give empty tokens, so an empty result
  // does not mean that the input is used up; test the string itself.
  const int p = separatorLength == 0 ? -1 : indexOf(separator, 0, true);
  if (p == -1) {
    // The copy must come before clear, which empties the object behind this handle.
    result = *this;
    clear();
  } else {
    // The token has to be taken first, since the next statement replaces this string and its
    // handle. Character references into the string do not survive that, whereas the branch without
    // a separator keeps the handle.
    result = left(p);
    *this = mid(p + separatorLength, -1);
  }
  return result;
}

// ---- parts -------------------------------------------------------------------------------------

mzComStringC mzComStringC::left(int n) const {
  // Starts with a null handle so that the service can write the new object's handle straight into
  // r. A default-constructed string would already own an empty object, which would then have to be
  // released. The other functions that return a new string follow the same pattern.
  mzComStringC r{NullTag{}};
  if (const mzStringServiceS* s = getStringService()) s->left(m_handle, n, &r.m_handle);
  return r;
}

mzComStringC mzComStringC::right(int n) const {
  mzComStringC r{NullTag{}};
  if (const mzStringServiceS* s = getStringService()) s->right(m_handle, n, &r.m_handle);
  return r;
}

mzComStringC mzComStringC::mid(int position, int length) const {
  mzComStringC r{NullTag{}};
  if (const mzStringServiceS* s = getStringService()) s->mid(m_handle, position, length, &r.m_handle);
  return r;
}

mzComStringC mzComStringC::trimmed() const {
  mzComStringC r{NullTag{}};
  if (const mzStringServiceS* s = getStringService()) s->trimmed(m_handle, &r.m_handle);
  return r;
}

mzComStringC mzComStringC::toUpper() const {
  mzComStringC r{NullTag{}};
  if (const mzStringServiceS* s = getStringService()) s->toUpper(m_handle, &r.m_handle);
  return r;
}

mzComStringC mzComStringC::toLower() const {
  mzComStringC r{NullTag{}};
  if (const mzStringServiceS* s = getStringService()) s->toLower(m_handle, &r.m_handle);
  return r;
}

// ---- queries -----------------------------------------------------------------------------------

int mzComStringC::length() const {
  int32_t n = 0;
  if (const mzStringServiceS* s = getStringService()) s->length(m_handle, &n);
  return n;
}

int mzComStringC::compare(const mzComStringC& other, bool caseSensitive) const {
  int32_t r = 0;
  if (const mzStringServiceS* s = getStringService()) s->compare(m_handle, other.m_handle, caseSensitive ? 1 : 0, &r);
  return r;
}

int mzComStringC::indexOf(const mzComStringC& needle, int from, bool caseSensitive) const {
  int32_t r = -1;
  if (const mzStringServiceS* s = getStringService())
    s->indexOf(m_handle, needle.m_handle, from, caseSensitive ? 1 : 0, &r);
  return r;
}

int mzComStringC::lastIndexOf(const mzComStringC& needle, int from, bool caseSensitive) const {
  int32_t r = -1;
  if (const mzStringServiceS* s = getStringService())
    s->lastIndexOf(m_handle, needle.m_handle, from, caseSensitive ? 1 : 0, &r);
  return r;
}

bool mzComStringC::contains(const mzComStringC& needle, bool caseSensitive) const {
  return indexOf(needle, 0, caseSensitive) >= 0;
}

// Only a match at 0 counts: "ca" is found in "abcab" at 2, so the answer is false. When the text
// does not begin with the needle, the search may run through the rest of it.
bool mzComStringC::startsWith(const mzComStringC& needle, bool caseSensitive) const {
  return indexOf(needle, 0, caseSensitive) == 0;
}

bool mzComStringC::endsWith(const mzComStringC& needle, bool caseSensitive) const {
  // Searching from d, the one place where a final match can begin, keeps an earlier occurrence
  // from hiding it. In "a.txt.txt" (9 units) ".txt" also occurs at 1, but the search starts at 9 -
  // 4 = 5 and finds 5.
  const int d = length() - needle.length();
  // Needed for more than speed: a needle one unit longer than the text gives d = -1, which equals
  // the "not found" result of indexOf and would be reported as a match.
  if (d < 0) return false;
  return indexOf(needle, d, caseSensitive) == d;
}

// The character is wrapped in a temporary string so that the service's own case rules apply; each
// call therefore creates and releases a service object.
bool mzComStringC::contains(mzComCharC c, bool caseSensitive) const { return contains(mzComStringC(c), caseSensitive); }

bool mzComStringC::startsWith(mzComCharC c, bool caseSensitive) const {
  return startsWith(mzComStringC(c), caseSensitive);
}

bool mzComStringC::endsWith(mzComCharC c, bool caseSensitive) const {
  const int n = length();
  // For an empty text n - 1 is -1, the same as the "not found" result, so the comparison below
  // would wrongly succeed.
  if (n == 0) return false;
  return indexOf(mzComStringC(c), n - 1, caseSensitive) == n - 1;
}

// A result of 0 is ambiguous, since a NUL inside the text reads the same as an index outside it;
// compare the index with length() to tell them apart.
mzComCharC mzComStringC::charAt(int index) const {
  char16_t c = 0;
  if (const mzStringServiceS* s = getStringService()) s->charAt(m_handle, index, &c);
  return mzComCharC(c);
}

// The character is read now and cached in the reference, together with this string's handle, for
// which no ownership is taken.
mzComStringCharRefC mzComStringC::operator[](int index) { return mzComStringCharRefC(charAt(index), m_handle, index); }

// ---- numbers -----------------------------------------------------------------------------------

mzComStringC mzComStringC::number(int value, int base) {
  mzComStringC r{NullTag{}};
  if (const mzStringServiceS* s = getStringService()) s->numberInt(value, base, &r.m_handle);
  return r;
}

mzComStringC mzComStringC::number(unsigned value, int base) {
  mzComStringC r{NullTag{}};
  if (const mzStringServiceS* s = getStringService()) s->numberUInt(value, base, &r.m_handle);
  return r;
}

mzComStringC mzComStringC::number(int64_t value, int base) {
  mzComStringC r{NullTag{}};
  if (const mzStringServiceS* s = getStringService()) s->numberInt64(value, base, &r.m_handle);
  return r;
}

mzComStringC mzComStringC::number(double value, char format, int precision) {
  mzComStringC r{NullTag{}};
  if (const mzStringServiceS* s = getStringService()) s->numberDouble(value, format, precision, &r.m_handle);
  return r;
}

int mzComStringC::toInt(bool* ok) const {
  int32_t out = 0;
  // Cleared first so that a caller sees failure even if the service is not reached. A null ok is
  // passed on as it is. The other numeric parsers do the same.
  if (ok) *ok = false;
  if (const mzStringServiceS* s = getStringService()) s->toInt(m_handle, &out, ok);
  return out;
}

unsigned mzComStringC::toUInt(bool* ok) const {
  uint32_t out = 0;
  if (ok) *ok = false;
  if (const mzStringServiceS* s = getStringService()) s->toUInt(m_handle, &out, ok);
  return out;
}

int64_t mzComStringC::toInt64(bool* ok) const {
  int64_t out = 0;
  if (ok) *ok = false;
  if (const mzStringServiceS* s = getStringService()) s->toInt64(m_handle, &out, ok);
  return out;
}

double mzComStringC::toDouble(bool* ok) const {
  double out = 0.0;
  if (ok) *ok = false;
  if (const mzStringServiceS* s = getStringService()) s->toDouble(m_handle, &out, ok);
  return out;
}

// ---- place markers -----------------------------------------------------------------------------

mzComStringC mzComStringC::arg(const mzComStringC& value, int width, mzComCharC fill) const {
  // The receiver is const and the result is a new string, so calls are chained:
  // "%1-%2".arg(a).arg(b). The second call works on the text the first produced, so markers
  // contained in a take part in it as well.
  mzComStringC r{NullTag{}};
  if (const mzStringServiceS* s = getStringService())
    s->argString(m_handle, value.m_handle, width, fill.unicode(), &r.m_handle);
  return r;
}

mzComStringC mzComStringC::arg(unsigned value, int base, int width, mzComCharC fill) const {
  mzComStringC r{NullTag{}};
  // The service takes width before base, the reverse of this method's parameters. Both are plain
  // integers, so the compiler would not notice a swap: arg(7u, 10, 3, '0') gives "007", but with
  // the two exchanged it would give 7 in base 3 padded to ten places, "0000000021". The signed
  // overloads reorder them too.
  if (const mzStringServiceS* s = getStringService()) s->argUInt(m_handle, value, width, base, fill.unicode(), &r.m_handle);
  return r;
}

mzComStringC mzComStringC::arg(int value, int base, int width, mzComCharC fill) const {
  mzComStringC r{NullTag{}};
  if (const mzStringServiceS* s = getStringService()) s->argInt(m_handle, value, width, base, fill.unicode(), &r.m_handle);
  return r;
}

mzComStringC mzComStringC::arg(int64_t value, int base, int width, mzComCharC fill) const {
  mzComStringC r{NullTag{}};
  if (const mzStringServiceS* s = getStringService())
    s->argInt64(m_handle, value, width, base, fill.unicode(), &r.m_handle);
  return r;
}

mzComStringC mzComStringC::argDouble(double value, char format, int precision, int width, mzComCharC fill) const {
  mzComStringC r{NullTag{}};
  // The order changes here as well: the service expects width ahead of format and precision.
  if (const mzStringServiceS* s = getStringService())
    s->argDouble(m_handle, value, width, format, precision, fill.unicode(), &r.m_handle);
  return r;
}

mzComStringC mzComStringC::translate(const mzComStringC& text, const mzComStringC& context) {
  // Without the service the result is a null string, not the untranslated text.
  mzComStringC r{NullTag{}};
  if (const mzStringServiceS* s = getStringService()) s->translate(text.m_handle, context.m_handle, &r.m_handle);
  return r;
}

// ---- conversions -------------------------------------------------------------------------------

std::string mzComStringC::toStdString() const { return convertToBytes(m_handle, &mzStringServiceS::toStdString); }

std::string mzComStringC::toByteString() const { return convertToBytes(m_handle, &mzStringServiceS::toByteString); }

std::string mzComStringC::toEncodedString() const {
  return convertToBytes(m_handle, &mzStringServiceS::toEncodedString);
}

std::u16string mzComStringC::toStdWString() const { return convertToUnits(m_handle, &mzStringServiceS::toWideString); }

_bstr_t mzComStringC::toBstr() const {
  const std::u16string text = convertToUnits(m_handle, &mzStringServiceS::toBstrText);
  return _bstr_t(text.c_str());
}

// ---- free functions ----------------------------------------------------------------------------

mzComStringC operator+(const mzComStringC& a, const mzComStringC& b) {
  // The left operand is copied and the copy extended, so both operands stay unchanged. A chain a +
  // b + c copies the growing left part at each step; repeated append on one string avoids that.
  mzComStringC r(a);
  r.append(b);
  return r;
}

mzComStringC operator+(const mzComStringC& a, const char* b) {
  mzComStringC r(a);
  r.append(b);
  return r;
}

mzComStringC operator+(const mzComStringC& a, const char16_t* b) {
  mzComStringC r(a);
  r.append(b);
  return r;
}

mzComStringC operator+(const char* a, const mzComStringC& b) {
  mzComStringC r(a, -1);
  r.append(b);
  return r;
}

mzComStringC operator+(const char16_t* a, const mzComStringC& b) {
  mzComStringC r(a, -1);
  r.append(b);
  return r;
}

// The temporary std::string lives until the end of the full expression, so the pointer is valid
// for the whole call. Output stops at the first NUL in the text.
void mzComDebugOutput(const mzComStringC& text) { OutputDebugStringA(text.toStdString().c_str()); }

mzComStringC& mzIIDSToText(const mzIIDS& id, mzComStringC& out) {
  const std::string text = mzIIDSToText(id);
  // The size is passed explicitly instead of searching for a NUL. The move assignment gives out a
  // new handle and releases its old one.
  out = mzComStringC(text.c_str(), static_cast<int>(text.size()));
  return out;
}

// The char pointer selects the plain text overload, which does the parsing. mzComStringC converts
// implicitly from const char*, so without that overload this line could resolve to this very
// function and recurse without end. Text after the first NUL is not seen by the parser.
bool mzIIDSFromText(mzIIDS& out, const mzComStringC& text) { return mzIIDSFromText(out, text.toStdString().c_str()); }

// ---- receivers ---------------------------------------------------------------------------------

mzByteSinkS mzByteSinkOf(mzIByteReceiver* receiver) { return mzByteSinkS{receiver, &deliverBytes}; }

// Takes no reference on the receiver, so the caller must keep it alive for as long as the sink is
// in use, as convertToUnits does with its holder. The delivery function and the pointer type
// belong together: deliverUnits casts back to this same interface.
mzWCharSinkS mzWCharSinkOf(mzIWCharReceiver* receiver) { return mzWCharSinkS{receiver, &deliverUnits}; }
