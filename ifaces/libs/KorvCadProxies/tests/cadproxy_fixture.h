#pragma once
// Shared by the CAD proxy tests: the test interface cadSampleC (tables/cadsample.def), a native
// implementation of it that records what ran, foreign objects of the engine's scriptable classes,
// and calls by name on the library's own objects.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <string>
#include <vector>

#include "KorvCore/loader/tests/scriptable_fixture.h"
#include "ifaces/libs/KorvCadProxies/cadserviceproxies.h"

namespace KorvCadProxies {

class cadSampleC : public proxyObjectC {
  CAD_INTERFACE(cadSample, proxyObjectC)

  virtual mzIDispatchC getDispatch() = 0;
#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tests/tables/cadsample.def"
};

template <class T>
class cadSampleVBST : public cadForwarderT<T> {
 public:
  using cadForwarderT<T>::cadForwarderT;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tests/tables/cadsample.def"
};

}  // namespace KorvCadProxies

namespace cadproxy_test {

using namespace KorvCadProxies;
using namespace script_fixture;

// A native sample: each operation records its name and arguments.
class NativeSampleC : public cadSampleC {
 public:
  mzIDispatchC getDispatch() override { return mzIDispatchC(static_cast<mzIDispatch*>(this)); }
  int Count(int a) override { return log("Count1", a), a; }
  int Count(int a, int b) override { return log("Count2", a * 100 + b), a + b; }
  bool Flag(bool f) override { return log("Flag", f), f; }
  double Ratio(double r) override { return log("Ratio", static_cast<int>(r * 10)), r; }
  mzComStringC Text(mzComStringC t) override { return log("Text", 0), t; }
  int Take(cadObjectC* o) override {
    taken = o;
    return log("Take", 0), 1;
  }
  ProxyPtrT<cadObjectC> Wrap(ProxyPtrT<cadObjectC> o) override { return log("Wrap", 0), o; }
  pageMemC<mzComStringC> Names() override { return {}; }
  int Constant(mzComStringC) override { return 0; }

  void log(const char* what, int value) { ran.push_back(std::string(what) + ":" + std::to_string(value)); }
  std::vector<std::string> ran;
  cadObjectC* taken = nullptr;
};

// A call by name on one of the library's objects, as a script makes it.
struct CallS {
  uint32_t status = 0;
  mzComVariantC result;
  mzComPtrT<mzIException> exception;
};
inline CallS callByName(proxyObjectC* object, const char* name, const std::vector<mzComVariantC>& arguments = {}) {
  mzComVariantArrayC list;
  for (const mzComVariantC& a : arguments) list.append(a);
  CallS c;
  c.status = object->invokeByName(mzComStringC(name), proxyKindCall, list, c.result, c.exception);
  return c;
}

// The foreign object a variant holds (null when none).
inline mzIDispatch* heldObject(const mzComVariantC& v) { return mzComVariantGetDispatch(v).get(); }
// One sent argument as text: a named object by its name, "empty", a number or 'text'.
inline std::string describeArgument(const mzComVariantC& v, const std::map<mzIDispatch*, std::string>& names) {
  if (v.isNull()) return "empty";
  if (v.isObjectType()) {
    auto found = names.find(heldObject(v));
    return found != names.end() ? found->second : heldObject(v) ? "object" : "null object";
  }
  int number = 0;
  if (v.isInt() && v.getInt(number) == 0) return std::to_string(number);
  mzComStringC text;
  if (v.getString(text) == 0) return "'" + text.toStdString() + "'";
  return "?";
}

// The names of the calls made on a foreign object, in order.
inline std::vector<std::string> callNames(mzIUnknown* object) {
  std::vector<std::string> names;
  for (uint32_t i = 0; i < callCount(object); ++i) names.push_back(callAt(object, i).name);
  return names;
}

// What a thrown forwarder failure carries.
template <class F>
ExceptionParts failureOf(F&& call) {
  try {
    call();
  } catch (const mzComPtrT<mzIException>& e) {
    return partsOf(e);
  } catch (const proxyExecuteExceptionC& e) {
    ExceptionParts p;
    p.present = true;
    p.source = e.source.toStdWString();
    p.description = e.description.toStdWString();
    p.code = e.code;
    return p;
  }
  return {};
}

// In-process tests on the engine library's scriptable objects.
class CadProxyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 0); }
  void SetUp() override {
    api().reset();
    mzComLastErrorStore().get().release();
  }
  void TearDown() override { api().reset(); }

  // A new class of foreign objects with fixed answers.
  static korvScriptClassH foreignClass(const char* name) { return api().defineClass(name); }
  static void answer(korvScriptClassH cls, const char* member, int32_t argumentCount, const mzComVariantC& value) {
    addValue(cls, member, korvSCRIPT_CALL, argumentCount, value);
  }
};

}  // namespace cadproxy_test
