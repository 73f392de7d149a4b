// The engine string service's formatting and text operations: place markers, numbers to text and
// back, searching, replacing and cutting, with positions, widths, bases and fills taken from the
// input. No call may fail on its own data, and numbers written exactly read back exactly.
#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "korvcore/string_service.h"

namespace {

const mzStringServiceS* g_svc = nullptr;

// Takes parameters from the front of the input; zeros once it is used up.
struct Reader {
  const uint8_t* data;
  size_t size;
  template <class T>
  T take() {
    T value{};
    const size_t n = size < sizeof(T) ? size : sizeof(T);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
  }
};

// A string handle released when the scope ends.
struct Str {
  mzStringHandle h = nullptr;
  ~Str() { g_svc->release(&h); }
  std::u16string text() const {
    std::u16string out;
    mzWCharSinkS sink{&out, [](void* r, const char16_t* d, int32_t n) {
                        static_cast<std::u16string*>(r)->append(d, size_t(n));
                        return 0;
                      }};
    g_svc->toWideString(h, &sink);
    return out;
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string path = std::string(KORV_FUZZ_BRELLIX_DIR) + "/bin/x86/64/KorvCore.so";
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) abort();
  auto entry = reinterpret_cast<mzGetStringServiceFn>(dlsym(module, "getStringService"));
  if (!entry) abort();
  entry(&g_svc);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  const int32_t width = in.take<int16_t>();
  const int32_t position = in.take<int32_t>();
  const int32_t count = in.take<int32_t>();
  const int32_t base = in.take<uint8_t>() % 40;
  const char16_t fill = in.take<char16_t>();
  const char format = in.take<char>();
  const int32_t precision = in.take<int16_t>();
  const int64_t number = in.take<int64_t>();
  double real;
  std::memcpy(&real, &number, sizeof real);
  const uint8_t split = in.take<uint8_t>();

  // The rest: a template text and a second text (needle, value, replacement).
  const size_t cut = in.size ? split % (in.size + 1) : 0;
  Str text, other;
  KORV_FUZZ_CHECK(g_svc->createFromChars(reinterpret_cast<const char*>(in.data), int32_t(cut), &text.h) == MZ_STRING_OK, "");
  KORV_FUZZ_CHECK(g_svc->createFromChars(reinterpret_cast<const char*>(in.data + cut), int32_t(in.size - cut), &other.h) ==
                      MZ_STRING_OK,
                  "");

  {
    Str a, b, c, d, e;
    g_svc->argString(text.h, other.h, width, fill, &a.h);
    g_svc->argDouble(text.h, real, width, format, precision, fill, &b.h);
    g_svc->argInt(text.h, int32_t(number), width, base, fill, &c.h);
    g_svc->argUInt(text.h, uint32_t(number), width, base, fill, &d.h);
    g_svc->argInt64(text.h, number, width, base, fill, &e.h);
  }
  {
    // Numbers to text and back: decimal integers and shortest-exact doubles read back as written.
    Str i, u, x, dbl;
    KORV_FUZZ_CHECK(g_svc->numberInt(int32_t(number), 10, &i.h) == MZ_STRING_OK, "");
    int32_t backInt = 0;
    bool ok = false;
    g_svc->toInt(i.h, &backInt, &ok);
    KORV_FUZZ_CHECK(ok && backInt == int32_t(number), std::to_string(int32_t(number)));
    g_svc->numberUInt(uint32_t(number), base, &u.h);
    g_svc->numberInt64(number, base, &x.h);
    g_svc->numberDouble(real, format, precision, &dbl.h);
    Str exact;
    g_svc->numberDouble(real, 'g', 17, &exact.h);
    double backReal = 0;
    g_svc->toDouble(exact.h, &backReal, &ok);
    KORV_FUZZ_CHECK(std::isnan(real) || (ok && backReal == real), std::to_string(real));
  }
  {
    // Text to numbers on any text.
    double dv;
    int32_t iv;
    uint32_t uv;
    int16_t sv;
    int64_t lv;
    bool ok;
    g_svc->toDouble(text.h, &dv, &ok);
    g_svc->toInt(text.h, &iv, &ok);
    g_svc->toUInt(text.h, &uv, &ok);
    g_svc->toShort(text.h, &sv, &ok);
    g_svc->toLong(text.h, &iv, &ok);
    g_svc->toInt64(text.h, &lv, &ok);
  }
  {
    // Searching and cutting.
    int32_t at = 0, last = 0, length = 0;
    g_svc->indexOf(text.h, other.h, position, count & 1, &at);
    g_svc->lastIndexOf(text.h, other.h, position, count & 2, &last);
    g_svc->length(text.h, &length);
    KORV_FUZZ_CHECK(at >= -1 && at <= length && last >= -1 && last <= length, "");
    Str m, l, r, t, up, low;
    g_svc->mid(text.h, position, count, &m.h);
    g_svc->left(text.h, count, &l.h);
    g_svc->right(text.h, count, &r.h);
    g_svc->trimmed(text.h, &t.h);
    g_svc->toUpper(text.h, &up.h);
    g_svc->toLower(text.h, &low.h);
    KORV_FUZZ_CHECK(m.text().size() <= size_t(length) && up.text().size() == size_t(length), "");
    char16_t ch = 0;
    g_svc->charAt(text.h, position, &ch);
  }
  {
    // Editing copies.
    Str copy, before;
    g_svc->createCopy(text.h, &copy.h);
    g_svc->left(other.h, count % 4, &before.h);
    g_svc->replaceText(copy.h, before.h, other.h, count & 1);
    g_svc->replaceRange(copy.h, position, count, other.h);
    g_svc->remove(copy.h, count, position);
    g_svc->setCharAt(copy.h, position, fill);
    g_svc->append(copy.h, other.h);
    g_svc->prepend(copy.h, other.h);
    g_svc->makeUpper(copy.h);
    g_svc->makeLower(copy.h);
    int32_t order = 0;
    g_svc->compare(copy.h, text.h, count & 1, &order);
    KORV_FUZZ_CHECK(order >= -1 && order <= 1, "");
  }
  return 0;
}
