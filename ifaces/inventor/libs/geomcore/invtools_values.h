#pragma once
// Values the host tools pass to and read from the host: arrays of doubles, points and vectors.
#include <vector>

#include "KorvCore/loader/mzbuildprofile.h"
#include "KorvCore/loader/mzmathtypes.h"
#include "KorvCore/loader/mzstring.h"
#include "inventor/wrappers.h"

namespace invtoolsValues {

// A text of the tools translated with this library's module name as context.
inline mzComStringC translateModuleText(const char* text) {
  return mzComStringC::translate(mzComStringC(text), mzComStringC(mzBuildProfile().variantName));
}

// A VT_ARRAY|VT_R8 value holding the doubles.
inline _variant_t doubleArray(const std::vector<double>& values) {
  SAFEARRAY* sa = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(values.size()));
  for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i) SafeArrayPutElement(sa, &i, const_cast<double*>(&values[i]));
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_R8;
  v.parray = sa;
  _variant_t out;
  out.Attach(v);
  return out;
}

// The doubles of an array value (empty for anything else).
inline std::vector<double> doublesOf(const VARIANT& v) {
  std::vector<double> out;
  if (!(v.vt & VT_ARRAY) || !v.parray) return out;
  LONG lo = 0, hi = -1;
  SafeArrayGetLBound(v.parray, 1, &lo);
  SafeArrayGetUBound(v.parray, 1, &hi);
  for (LONG i = lo; i <= hi; ++i) {
    double x = 0;
    SafeArrayGetElement(v.parray, &i, &x);
    out.push_back(x);
  }
  return out;
}

// An out value the host fills; cleared with the object.
class outValueC {
 public:
  outValueC() { VariantInit(&m_v); }
  ~outValueC() { VariantClear(&m_v); }
  outValueC(const outValueC&) = delete;
  outValueC& operator=(const outValueC&) = delete;
  VARIANT* operator&() { return &m_v; }
  const VARIANT& value() const { return m_v; }
  std::vector<double> doubles() const { return doublesOf(m_v); }
  inventor::hostPtrC object() const { return inventor::hostPtrC(m_v.vt == VT_DISPATCH ? m_v.pdispVal : nullptr); }
  double number() const { return static_cast<double>(_variant_t(m_v)); }

 private:
  VARIANT m_v;
};

// The first three doubles as a vector; E_FAIL when the host gave fewer.
inline vectorC3d<double> vec3Of(const std::vector<double>& d) {
  if (d.size() < 3) _com_issue_error(E_FAIL);
  return {d[0], d[1], d[2]};
}
inline vectorC3d<double> vec3Of(const inventor::PointPtr& p) { return {p.X(), p.Y(), p.Z()}; }
inline vectorC3d<double> vec3Of(const inventor::UnitVectorPtr& v) { return {v.X(), v.Y(), v.Z()}; }

// An E_POINTER COM error when the object is empty.
inline void requireObject(const inventor::hostPtrC& object) {
  if (!object) _com_issue_error(E_POINTER);
}

}  // namespace invtoolsValues
