/*
 * Checks conversion, copying and clearing of variants. A table drives most conversions: each row
 * makes a source, names a target type and gives the expected result code and text, and show()
 * turns the result into that text. Separate tests cover what a row cannot express, such as
 * converting in place, references, objects with a value property and reference counts. The last
 * one checks that the support class raises an exception where the plain functions return a code.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "testobject.h"

namespace {

// Sets the type tag and leaves the value to the caller. EMPTY and NULL need no value, so for them
// this is enough.
VARIANT make(VARTYPE vt) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  return v;
}
VARIANT i2(SHORT x) { VARIANT v = make(VT_I2); v.iVal = x; return v; }
VARIANT i4(LONG x) { VARIANT v = make(VT_I4); v.lVal = x; return v; }
VARIANT ui1(BYTE x) { VARIANT v = make(VT_UI1); v.bVal = x; return v; }
VARIANT ui4(ULONG x) { VARIANT v = make(VT_UI4); v.ulVal = x; return v; }
VARIANT r4(float x) { VARIANT v = make(VT_R4); v.fltVal = x; return v; }
VARIANT r8(double x) { VARIANT v = make(VT_R8); v.dblVal = x; return v; }
VARIANT date(double x) { VARIANT v = make(VT_DATE); v.date = x; return v; }
VARIANT boolean(bool x) { VARIANT v = make(VT_BOOL); v.boolVal = x ? VARIANT_TRUE : VARIANT_FALSE; return v; }
VARIANT error(SCODE x) { VARIANT v = make(VT_ERROR); v.scode = x; return v; }
// Allocates a string that belongs to the returned variant, so whoever receives it must clear it.
VARIANT text(const char16_t* s) { VARIANT v = make(VT_BSTR); v.bstrVal = SysAllocString(s); return v; }

// The converted value as comparable text: "<vt>:<value>".
std::string show(const VARIANT& v) {
  switch (v.vt) {
    case VT_EMPTY: return "EMPTY";
    case VT_I2: return "I2:" + std::to_string(v.iVal);
    case VT_I4: return "I4:" + std::to_string(v.lVal);
    case VT_INT: return "INT:" + std::to_string(v.intVal);
    case VT_UI1: return "UI1:" + std::to_string(v.bVal);
    case VT_UI2: return "UI2:" + std::to_string(v.uiVal);
    case VT_UI4: return "UI4:" + std::to_string(v.ulVal);
    // std::to_string prints six decimals, so 0.5 appears as "0.500000" in the expected texts.
    case VT_R4: return "R4:" + std::to_string(v.fltVal);
    case VT_R8: return "R8:" + std::to_string(v.dblVal);
    case VT_DATE: return "DATE:" + std::to_string(v.date);
    // "odd" stands for a value that is neither VARIANT_TRUE nor zero. A conversion that stored 1
    // for true would fail the comparison instead of passing as true.
    case VT_BOOL: return std::string("BOOL:") + (v.boolVal == VARIANT_TRUE ? "true" : v.boolVal ? "odd" : "false");
    case VT_ERROR: return "ERROR:" + std::to_string(v.scode);
    case VT_BSTR: {
      std::string s = "BSTR:";
      // Goes by the stored length and narrows each unit to one char, which is enough for the ASCII
      // texts in the table.
      for (UINT i = 0; i < SysStringLen(v.bstrVal); ++i) s += static_cast<char>(v.bstrVal[i]);
      return s;
    }
    default: return "vt" + std::to_string(v.vt);
  }
}

// One row of the conversion table.
struct coercionS {
  const char* name;
  // A function and not a ready value, so that each row allocates its source when it runs and the
  // test can clear it afterwards. Lambdas without captures convert to this pointer type.
  VARIANT (*source)();
  VARTYPE to;
  HRESULT hr;
  const char* expected;  // show() of the result; unused on failure
};

// Many rows sit on a limit: 32767 is the largest I2 and 32768 overflows, and 0x80000000 is one
// more than the largest I4. Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. True
// is -1, all bits set, which is 255 in one byte. A double becomes text with up to 15 significant
// digits. DISP_E_PARAMNOTFOUND is 0x80020004, which reads as -2147352572 when signed.
const coercionS kCoercions[] = {
    // Integers between widths, with range checks.
    {"I2 to I4", [] { return i2(-7); }, VT_I4, S_OK, "I4:-7"},
    {"I4 to I2 fits", [] { return i4(32767); }, VT_I2, S_OK, "I2:32767"},
    {"I4 to I2 overflows", [] { return i4(32768); }, VT_I2, DISP_E_OVERFLOW, nullptr},
    {"negative to UI4 overflows", [] { return i4(-1); }, VT_UI4, DISP_E_OVERFLOW, nullptr},
    {"UI4 above I4 overflows", [] { return ui4(0x80000000u); }, VT_I4, DISP_E_OVERFLOW, nullptr},
    {"UI1 to INT", [] { return ui1(200); }, VT_INT, S_OK, "INT:200"},
    // Reals to integers round half to even.
    {"R8 2.5 to I4", [] { return r8(2.5); }, VT_I4, S_OK, "I4:2"},
    {"R8 3.5 to I4", [] { return r8(3.5); }, VT_I4, S_OK, "I4:4"},
    {"R8 -2.5 to I2", [] { return r8(-2.5); }, VT_I2, S_OK, "I2:-2"},
    {"R8 to I2 overflows", [] { return r8(40000.0); }, VT_I2, DISP_E_OVERFLOW, nullptr},
    {"R8 NaN to I4 overflows", [] { return r8(std::nan("")); }, VT_I4, DISP_E_OVERFLOW, nullptr},
    {"R8 to R4 overflows", [] { return r8(1e300); }, VT_R4, DISP_E_OVERFLOW, nullptr},
    {"R4 to R8", [] { return r4(0.5f); }, VT_R8, S_OK, "R8:0.500000"},
    {"DATE is a double", [] { return date(45000.25); }, VT_R8, S_OK, "R8:45000.250000"},
    {"R8 to DATE", [] { return r8(2.0); }, VT_DATE, S_OK, "DATE:2.000000"},
    // Booleans.
    {"I4 to BOOL", [] { return i4(5); }, VT_BOOL, S_OK, "BOOL:true"},
    {"zero to BOOL", [] { return r8(0.0); }, VT_BOOL, S_OK, "BOOL:false"},
    {"BOOL to I4", [] { return boolean(true); }, VT_I4, S_OK, "I4:-1"},
    {"BOOL to UI1 sets all bits", [] { return boolean(true); }, VT_UI1, S_OK, "UI1:255"},
    {"BOOL to BSTR", [] { return boolean(true); }, VT_BSTR, S_OK, "BSTR:-1"},
    // Text, always in the C locale.
    {"I4 to BSTR", [] { return i4(-42); }, VT_BSTR, S_OK, "BSTR:-42"},
    {"R8 to BSTR", [] { return r8(0.1); }, VT_BSTR, S_OK, "BSTR:0.1"},
    {"R8 third to BSTR", [] { return r8(1.0 / 3.0); }, VT_BSTR, S_OK, "BSTR:0.333333333333333"},
    {"R8 large to BSTR", [] { return r8(1e20); }, VT_BSTR, S_OK, "BSTR:1E+20"},
    {"R4 to BSTR", [] { return r4(1.5f); }, VT_BSTR, S_OK, "BSTR:1.5"},
    {"BSTR to I4", [] { return text(u" 123 "); }, VT_I4, S_OK, "I4:123"},
    {"BSTR with sign to I2", [] { return text(u"+7"); }, VT_I2, S_OK, "I2:7"},
    {"BSTR real to I4 rounds", [] { return text(u"2.5"); }, VT_I4, S_OK, "I4:2"},
    {"BSTR to R8", [] { return text(u"-1.25e2"); }, VT_R8, S_OK, "R8:-125.000000"},
    {"BSTR comma is no decimal point", [] { return text(u"1,5"); }, VT_R8, DISP_E_TYPEMISMATCH, nullptr},
    {"BSTR not a number", [] { return text(u"abc"); }, VT_I4, DISP_E_TYPEMISMATCH, nullptr},
    {"empty BSTR to I4", [] { return text(u""); }, VT_I4, DISP_E_TYPEMISMATCH, nullptr},
    {"BSTR out of I2 range", [] { return text(u"70000"); }, VT_I2, DISP_E_OVERFLOW, nullptr},
    {"BSTR True to BOOL", [] { return text(u"true"); }, VT_BOOL, S_OK, "BOOL:true"},
    {"BSTR 0 to BOOL", [] { return text(u"0"); }, VT_BOOL, S_OK, "BOOL:false"},
    // EMPTY, NULL and ERROR.
    {"EMPTY to I4", [] { return make(VT_EMPTY); }, VT_I4, S_OK, "I4:0"},
    {"EMPTY to BSTR", [] { return make(VT_EMPTY); }, VT_BSTR, S_OK, "BSTR:"},
    {"NULL to I4", [] { return make(VT_NULL); }, VT_I4, DISP_E_TYPEMISMATCH, nullptr},
    {"ERROR to I4", [] { return error(DISP_E_PARAMNOTFOUND); }, VT_I4, S_OK, "I4:-2147352572"},
    {"I4 to ERROR", [] { return i4(5); }, VT_ERROR, S_OK, "ERROR:5"},
    {"ERROR to R8", [] { return error(1); }, VT_R8, DISP_E_TYPEMISMATCH, nullptr},
    {"R8 to ERROR", [] { return r8(1.0); }, VT_ERROR, DISP_E_TYPEMISMATCH, nullptr},
    {"I4 to DISPATCH", [] { return i4(1); }, VT_DISPATCH, DISP_E_TYPEMISMATCH, nullptr},
    {"to an unknown type", [] { return i4(1); }, 0x7F, DISP_E_BADVARTYPE, nullptr},
};

TEST(VariantChangeType, CoercionTable) {
  for (const coercionS& c : kCoercions) {
    SCOPED_TRACE(c.name);
    VARIANT source = c.source();
    // Preloaded with a value that no row expects, so both a missing write on success and a stray
    // write on failure show up.
    VARIANT dest = i4(99);
    const HRESULT hr = VariantChangeType(&dest, &source, 0, c.to);
    EXPECT_EQ(hr, c.hr);
    // Branches on the expected code, so a row that should fail does not read its null `expected`.
    if (SUCCEEDED(c.hr))
      EXPECT_EQ(show(dest), c.expected);
    else
      EXPECT_EQ(show(dest), "I4:99") << "a failed conversion leaves dest as it was";
    // The result may be a new string, and the source may be one too, so both are cleared in each
    // round.
    VariantClear(&dest);
    VariantClear(&source);
  }
}

TEST(VariantChangeType, InPlaceByReferenceAndAlphaBool) {
  VARIANT v = text(u"12");
  // The string has to be read before the number replaces it. Afterwards v is a plain double and
  // needs no clearing.
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_R8), S_OK) << "dest may be the source";
  EXPECT_EQ(show(v), "R8:12.000000");

  LONG target = 41;
  // The variant holds the address of target and not its value, so target must outlive it.
  VARIANT ref = make(VT_I4 | VT_BYREF);
  ref.plVal = &target;
  VARIANT out;
  VariantInit(&out);
  ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_BSTR), S_OK) << "read through the reference";
  EXPECT_EQ(show(out), "BSTR:41");
  VariantClear(&out);

  VARIANT yes = boolean(true);
  // Without this flag the same conversion gives "-1", as the table shows.
  ASSERT_EQ(VariantChangeType(&out, &yes, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
  EXPECT_EQ(show(out), "BSTR:True");
  VariantClear(&out);
}

TEST(VariantChangeType, ObjectsQueryAndGiveTheirValueProperty) {
  // The object answers DISPID_VALUE with 2.75, which the conversions to numbers below rely on.
  testObjectC object(r8(2.75));
  VARIANT unknown = make(VT_UNKNOWN);
  unknown.punkVal = &object;  // borrowed: not cleared below
  VARIANT out;
  VariantInit(&out);
  ASSERT_EQ(VariantChangeType(&out, &unknown, 0, VT_DISPATCH), S_OK);
  EXPECT_EQ(out.pdispVal, static_cast<IDispatch*>(&object));
  // The conversion hands out its own reference: one for the test and one in out, which
  // VariantClear gives back.
  EXPECT_EQ(object.refs, 2u);
  VariantClear(&out);
  EXPECT_EQ(object.refs, 1u);

  ASSERT_EQ(VariantChangeType(&out, &unknown, 0, VT_UNKNOWN), S_OK) << "same type: a copy with a reference";
  VariantClear(&out);

  VARIANT dispatch = make(VT_DISPATCH);
  dispatch.pdispVal = &object;
  ASSERT_EQ(VariantChangeType(&out, &dispatch, 0, VT_R8), S_OK) << "through DISPID_VALUE";
  EXPECT_EQ(out.dblVal, 2.75);
  // The flag forbids asking for the value property, and an object has no other way to become a
  // number.
  EXPECT_EQ(VariantChangeType(&out, &dispatch, VARIANT_NOVALUEPROP, VT_I4), DISP_E_TYPEMISMATCH);
  // The object does have a value, but a source typed VT_UNKNOWN is not asked for it.
  EXPECT_EQ(VariantChangeType(&out, &unknown, 0, VT_I4), DISP_E_TYPEMISMATCH);

  // Built with an empty variant, so Invoke answers DISP_E_MEMBERNOTFOUND. The conversion reports
  // that as a type mismatch.
  testObjectC plain;  // no value property
  dispatch.pdispVal = &plain;
  EXPECT_EQ(VariantChangeType(&out, &dispatch, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
  // Neither the reads of the value nor the refused conversions may leave a reference behind.
  EXPECT_EQ(object.refs, 1u);
  EXPECT_EQ(plain.refs, 1u);
}

TEST(Variant, CopyClearAndCopyInd) {
  testObjectC object;
  VARIANT a = make(VT_DISPATCH);
  a.pdispVal = &object;
  // Gives `a` a reference of its own, because VariantClear(&a) will release one. With the test's
  // and the one in b the count reaches 3.
  object.AddRef();
  VARIANT b = text(u"old");
  ASSERT_EQ(VariantCopy(&b, &a), S_OK) << "the old text is freed, the object gets a reference";
  EXPECT_EQ(object.refs, 3u);
  EXPECT_EQ(VariantClear(&b), S_OK);
  EXPECT_EQ(VariantClear(&a), S_OK);
  EXPECT_EQ(object.refs, 1u);
  EXPECT_EQ(a.vt, VT_EMPTY);

  BSTR held = SysAllocString(u"through");
  // Refers to the variable held, not to a string of its own, so the string stays the test's to
  // free.
  VARIANT ref = make(VT_BSTR | VT_BYREF);
  ref.pbstrVal = &held;
  VARIANT copy;
  VariantInit(&copy);
  // VariantCopyInd follows the reference and copies the string behind it, while VariantCopy below
  // copies just the pointer and the BYREF tag.
  ASSERT_EQ(VariantCopyInd(&copy, &ref), S_OK);
  EXPECT_EQ(show(copy), "BSTR:through");
  EXPECT_NE(copy.bstrVal, held) << "a deep copy";
  ASSERT_EQ(VariantCopy(&copy, &ref), S_OK) << "VariantCopy keeps the reference";
  EXPECT_EQ(copy.pbstrVal, &held);
  EXPECT_EQ(VariantClear(&copy), S_OK) << "clearing a reference frees nothing";
  // Freed once, here, since clearing the reference left the string alone.
  SysFreeString(held);

  // A type number the runtime does not know is refused by both calls, since it cannot tell what
  // such a value owns.
  VARIANT bad = make(0x7F);
  EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantCopy(&copy, &bad), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

TEST(Variant, SupportClassConvertsAndRaises) {
  _variant_t number(int32_t{7});
  EXPECT_EQ(number.vt, VT_I4);
  EXPECT_EQ(static_cast<double>(number), 7.0);
  EXPECT_EQ(static_cast<_bstr_t>(number).view(), u"7");
  _variant_t words(u"not a number");
  // A cast has no result code to return, so the failure arrives as an exception that carries the
  // code VariantChangeType would give.
  try {
    (void)static_cast<LONG>(words);
    FAIL() << "a failed conversion raises";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(std::u16string(e.ErrorMessage()), u"Type mismatch.");
  }
  _variant_t copy = words;
  // Each object owns its string, so a copy must allocate a new one.
  EXPECT_NE(copy.bstrVal, words.bstrVal);
  // Moving hands over the string and leaves the source EMPTY, so the two destructors do not free
  // the same string.
  _variant_t moved = std::move(copy);
  EXPECT_EQ(copy.vt, VT_EMPTY);
  EXPECT_EQ(korvMissingArgument().scode, DISP_E_PARAMNOTFOUND);
}

}  // namespace
