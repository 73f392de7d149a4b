#pragma once
// Shared by the tests of model definitions, feature definitions, model representations and
// selections: foreign objects that name their type, and the text of a layer exception.
#include <functional>

#include "ifaces/libs/KorvCadProxies/tests/cadproxy_fixture.h"

namespace cadproxy_test {

// A foreign object of its own new class answering "GetObjectType" (and, when given,
// "GetFeatureType") with fixed texts.
inline mzIDispatchC typedObject(const char* className, const char* objectType, const char* featureType = nullptr) {
  korvScriptClassH cls = api().defineClass(className);
  addValue(cls, "GetObjectType", korvSCRIPT_CALL, 0, mzComVariantC(objectType));
  if (featureType) addValue(cls, "GetFeatureType", korvSCRIPT_CALL, 0, mzComVariantC(featureType));
  return newObject(cls);
}

// The text of the cadExceptionC that `work` throws; "" when it throws none.
inline std::u16string cadFailureText(const std::function<void()>& work) {
  try {
    work();
  } catch (const cadExceptionC& e) {
    return e.text().toStdWString();
  }
  return u"";
}

// The text of a variant, "" when it holds none.
inline std::u16string textOf(const mzComVariantC& v) {
  mzComStringC s;
  return v.getString(s) == 0 ? s.toStdWString() : std::u16string();
}

}  // namespace cadproxy_test
