// The script manager "brxtools.scriptmanager" and the script packages it loads
// (korvcore/components.h), with the component table that tests read. Its property "Modules" is
// the collection of script modules (engine_scriptexpr.h).
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine_core.h"
#include "engine_registry.h"
#include "engine_scriptable.h"
#include "engine_scriptexpr.h"
#include "korvcore/components.h"
#include "service_support.h"

namespace korv::engine {
namespace {

using values::Value;

constexpr mzEngineIIDS kUnknown = nameId("mzIUnknown");
constexpr mzEngineIIDS kDispatch = nameId("mzIDispatch");
constexpr mzEngineIIDS kScriptMgr = nameId("mzScriptMgrExtI");
constexpr const char* kClassName = "brxtools.scriptmanager";

std::u16string lower(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return text;
}

struct PackageClassS {
  std::string className;
  int32_t mode;
};

}  // namespace
}  // namespace korv::engine

struct korvScriptPackageS {
  std::vector<korv::engine::PackageClassS> classes;
  uint32_t loads = 0;
  uint32_t requests = 0;
};

namespace korv::engine {
namespace {

struct PackagesS {
  std::mutex lock;
  std::map<std::u16string, korvScriptPackageS> byName;  // lower-case names
};

PackagesS& packages() {
  static PackagesS* const p = new PackagesS();
  return *p;
}

const korvScriptableApiS& scriptable() {
  static const korvScriptableApiS* const api = [] {
    const korvScriptableApiS* t = nullptr;
    korvScriptableApi(&t);
    return t;
  }();
  return *api;
}

// Makes the package's classes creatable; false when no such package is defined.
bool loadNamed(const std::u16string& name) {
  std::vector<PackageClassS> classes;
  {
    std::lock_guard<std::mutex> guard(packages().lock);
    auto it = packages().byName.find(lower(name));
    if (it == packages().byName.end()) return false;
    ++it->second.requests;
    classes = it->second.classes;
  }
  for (const PackageClassS& c : classes) scriptable().setCreatable(scriptable().defineClass(c.className.c_str()), c.mode);
  std::lock_guard<std::mutex> guard(packages().lock);
  auto it = packages().byName.find(lower(name));
  if (it != packages().byName.end()) ++it->second.loads;
  return true;
}

class ScriptManagerC final : public mzEngineDispatchI, public mzEngineScriptMgrExtI, public CountedT<ScriptManagerC> {
 public:
  ScriptManagerC() : m_life(kClassName) {}

  int32_t queryInterface(const mzEngineIIDS& id, mzEngineUnknownI*& out) override {
    if (idEqual(id, kUnknown) || idEqual(id, kDispatch)) {
      assignOut(out, static_cast<mzEngineDispatchI*>(this));
      return 0;
    }
    if (idEqual(id, kScriptMgr)) {
      assignOut(out, static_cast<mzEngineScriptMgrExtI*>(this));
      return 0;
    }
    return 1;
  }
  int32_t addRef() override { return add(); }
  int32_t release() override { return drop(); }

  int32_t loadPackage(int32_t, const mzComStringC& package, const mzComStringC&, mzEngineUnknownI*& module,
                      mzEngineUnknownI*& error) override {
    try {
      const std::u16string name = script::textOf(package);
      transferOut(module, nullptr);
      if (loadNamed(name)) {
        transferOut(error, nullptr);
        return 0;
      }
      transferOut(error, script::newException(u"Script Manager", u"Package '" + name + u"' not found", 1));
      return 1;
    } catch (...) {
      return 1;
    }
  }

  uint32_t invokeByName(const mzComStringC& nameText, uint32_t flags, const mzComVariantArrayC& arguments,
                        mzComVariantC& result, mzComPtrT<mzIException>& exceptionHolder) override {
    noteCallByName();
    mzEngineUnknownI*& exception = *reinterpret_cast<mzEngineUnknownI**>(&exceptionHolder);
    try {
      const std::u16string name = script::textOf(nameText);
      const values::ArrayValue* args = script::argumentsOf(arguments);
      if (script::sameName(name, u"Modules") && (flags & 3u) != 0 && (!args || args->items.empty())) {
        values::ObjectRef modules(scriptexpr::newModuleCollection());
        modules.get()->release();
        script::putResult(result, Value{modules});
        return 0;
      }
      if (!script::sameName(name, u"LoadPackage") || (flags & 1u) == 0 || !args || args->items.size() != 1)
        return script::notMember(name, u"brxtools.scriptmanager", flags, result, exception);
      const auto* package = std::get_if<std::u16string>(&args->items[0].data);
      if (!package) {
        script::clearResult(result);
        script::storeException(exception, script::newException(u"'LoadPackage' on object 'brxtools.scriptmanager'",
                                                                u"type mismatch on parameter 1", 1));
        return 1;
      }
      script::putResult(result, Value{int32_t(loadNamed(*package) ? 0 : 1)});
      return 0;
    } catch (...) {
      return 1;
    }
  }

 private:
  friend class CountedT<ScriptManagerC>;  // the last release deletes
  ~ScriptManagerC() = default;

  ComponentLifeC m_life;
};

// A test's creatable scriptable class of the name answers in its place.
const ComponentRegistrationC kRegistration(kClassName, []() -> mzEngineUnknownI* {
  if (mzEngineUnknownI* scripted = createScriptable(nameId(kClassName))) return scripted;
  return static_cast<mzEngineDispatchI*>(new ScriptManagerC());
});

// ---- the component table ------------------------------------------------------------------------

korvScriptPackageH apiDefinePackage(const char* name) {
  if (!name) return nullptr;
  std::lock_guard<std::mutex> guard(packages().lock);
  return &packages().byName[lower(services::fromUtf8(name))];
}

int32_t apiAddPackageClass(korvScriptPackageH package, const char* className, int32_t mode) {
  if (!package || !className || (mode != korvSCRIPT_NEW_PER_CREATION && mode != korvSCRIPT_SHARED_INSTANCE)) return 1;
  std::lock_guard<std::mutex> guard(packages().lock);
  package->classes.push_back(PackageClassS{className, mode});
  return 0;
}

uint32_t packageCount(const char* name, uint32_t korvScriptPackageS::*field) {
  if (!name) return 0;
  std::lock_guard<std::mutex> guard(packages().lock);
  auto it = packages().byName.find(lower(services::fromUtf8(name)));
  return it == packages().byName.end() ? 0 : it->second.*field;
}

uint32_t apiPackageLoads(const char* name) { return packageCount(name, &korvScriptPackageS::loads); }
uint32_t apiPackageLoadRequests(const char* name) { return packageCount(name, &korvScriptPackageS::requests); }

void apiReset() {
  {
    std::lock_guard<std::mutex> guard(packages().lock);
    packages().byName.clear();
  }
  scriptexpr::resetModules();
  resetRegisteredCounts();
}

const korvComponentApiS kApi = {registeredStats, setRegisteredAvailable, apiDefinePackage, apiAddPackageClass,
                                apiPackageLoads, apiPackageLoadRequests,   apiReset};

}  // namespace
}  // namespace korv::engine

KORV_ENGINE_EXPORT void korvComponentApi(const korvComponentApiS** out) {
  if (out) *out = &korv::engine::kApi;
}
