#pragma once
// Shared by the placement tests: a catalogue side made of the engine's scriptable objects (a
// scripting root whose command manager hands out recording dialog commands, an option manager,
// placements with named parameters) and free meta trees from text.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "KorvCadComm/tests/commtest.h"
#include "KorvCadXchg/cadplacementmanager.h"
#include "KorvMetaApi/metaread/metatree.h"

namespace placementtest {

using namespace KorvCadXchg;
using namespace script_fixture;

inline std::string text(const mzComVariantC& v) {
  if (v.isNull()) return "empty";
  if (v.isObjectType()) return v.isObject() ? "object" : "null";
  if (v.isArray()) {
    mzComVariantArrayC a;
    v.getArray(a);
    std::string out = "[";
    for (uint32_t i = 0; i < a.size(); ++i) out += (i ? "," : "") + text(a[i]);
    return out + "]";
  }
  mzComStringC s;
  v.toString(s);
  return (v.isBool() ? "bool:" : "") + s.toStdString();
}

// A call by name on one of the library's objects, as a script makes it.
struct CallS {
  uint32_t status = 0;
  mzComVariantC result;
  mzComPtrT<mzIException> exception;
};
inline CallS callByName(proxyObjectC* object, const char* name) {
  CallS c;
  c.status = object->invokeByName(mzComStringC(name), proxyKindCall, mzComVariantArrayC(), c.result, c.exception);
  return c;
}

// The catalogue's dialog as the command conversation sees it. Every step lands in `steps`:
// "Cmd:<name>", "Set:<name>=<value>", "Execute", "Get:<name>". Results are answered from `results`
// by result name (missing: an empty value); "Execute" answers `executeAnswer`.
class FakeDialog {
 public:
  FakeDialog() {
    korvScriptClassH rootClass = api().defineClass("Test.Root");
    korvScriptClassH managerClass = api().defineClass("Test.CommandManager");
    korvScriptClassH optionClass = api().defineClass("Test.OptionManager");
    commandClass = api().defineClass("Test.Command");
    manager = newObject(managerClass);
    options = newObject(optionClass);
    addValue(rootClass, "GetCommandManager", korvSCRIPT_CALL, 0, mzComVariantC(manager.get()));
    addValue(rootClass, "GetOptionManager", korvSCRIPT_CALL, 0, mzComVariantC(options.get()));
    addFunction(optionClass, "GetStringOption", korvSCRIPT_CALL, 2, [this](korvScriptCallS& c) {
      *c.result = option;
      return 0u;
    });
    addFunction(managerClass, "GetCommand", korvSCRIPT_CALL, 2, [this](korvScriptCallS& c) {
      mzComStringC name;
      (*c.arguments)[1].toString(name);
      steps.push_back("Cmd:" + name.toStdString());
      rootArguments.push_back(mzComVariantGetDispatch((*c.arguments)[0]).get());
      const mzIDispatchC command = newObject(commandClass);
      *c.result = mzComVariantC(command.get());
      return 0u;
    });
    addFunction(commandClass, "SetParameter", korvSCRIPT_CALL, 2, [this](korvScriptCallS& c) {
      mzComStringC name;
      (*c.arguments)[0].toString(name);
      steps.push_back("Set:" + name.toStdString() + "=" + text((*c.arguments)[1]));
      parameters[name.toStdString()] = (*c.arguments)[1];
      return 0u;
    });
    addFunction(commandClass, "Execute", korvSCRIPT_CALL, 0, [this](korvScriptCallS& c) {
      steps.push_back("Execute");
      *c.result = mzComVariantC(executeAnswer);
      return 0u;
    });
    addValue(commandClass, "ClearResults", korvSCRIPT_CALL, 0, mzComVariantC(1));
    addValue(commandClass, "ClearParameters", korvSCRIPT_CALL, 0, mzComVariantC(1));
    addFunction(commandClass, "GetResult", korvSCRIPT_CALL, 1, [this](korvScriptCallS& c) {
      mzComStringC name;
      (*c.arguments)[0].toString(name);
      steps.push_back("Get:" + name.toStdString());
      const auto found = results.find(name.toStdString());
      if (found != results.end()) *c.result = found->second;
      return 0u;
    });
    root = KorvCadProxies::wrapDispatchAsCadScriptingRoot(newObject(rootClass));
  }

  // The steps from `from` on that are not the fetching of the option.
  std::vector<std::string> since(size_t from) const {
    return std::vector<std::string>(steps.begin() + static_cast<std::ptrdiff_t>(from), steps.end());
  }

  korvScriptClassH commandClass = nullptr;
  mzIDispatchC manager, options;
  ProxyPtrT<KorvCadProxies::cadScriptingRootC> root;
  std::vector<std::string> steps;
  std::vector<mzIDispatch*> rootArguments;
  std::map<std::string, mzComVariantC> parameters;
  std::map<std::string, mzComVariantC> results;
  int executeAnswer = 1;
  mzComVariantC option = mzComVariantC("0");
};

// A placement of the catalogue: parameters by name from `values` (an unknown name answers empty).
class FakePlacement {
 public:
  FakePlacement() {
    korvScriptClassH placementClass = api().defineClass("Test.Placement");
    parameterClass = api().defineClass("Test.Parameter");
    addFunction(placementClass, "GetParameterByName", korvSCRIPT_CALL, 1, [this](korvScriptCallS& c) {
      mzComStringC name;
      (*c.arguments)[0].toString(name);
      const auto found = values.find(name.toStdString());
      if (found == values.end()) return 0u;
      korvScriptClassH cls = api().defineClass(("Test.Parameter." + name.toStdString()).c_str());
      addValue(cls, "GetValue", korvSCRIPT_CALL, 0, found->second);
      *c.result = mzComVariantC(newObject(cls).get());
      return 0u;
    });
    object = newObject(placementClass);
  }
  cadPlacementC placement() const { return cadPlacementC(object); }

  korvScriptClassH parameterClass = nullptr;
  mzIDispatchC object;
  std::map<std::string, mzComVariantC> values;
};

class PlacementTest : public commtest::CommTest {
 protected:
  void TearDown() override {
    for (metaTreePtrT root : m_roots) metaTreeReleaseNode(root);
    m_roots.clear();
    CommTest::TearDown();
  }
  metaTreePtrT parse(const char* text) {
    metaTreePtrT root = metaTreeFromString(mzComStringC(text));
    EXPECT_NE(root, nullptr) << text;
    if (root) m_roots.push_back(root);
    return root;
  }

 private:
  std::vector<metaTreePtrT> m_roots;
};

}  // namespace placementtest
