// The catalogue side of a conversion: request dictionary, watchdog and the call by name.
#include "platform/inventor/hostprog/conversion.h"

#include <cstdlib>

#include "KorvCore/loader/mzbuildprofile.h"
#include "KorvCore/loader/mzcombase.h"
#include "KorvCore/loader/mzcomdsp.h"
#include "KorvCore/loader/mzengine.h"
#include "KorvCore/loader/mzexception.h"

namespace fs = std::filesystem;

// The engine client's profile: the host program binds the engine of its own pointer size.
const mzBuildProfileS& mzBuildProfile() {
  constexpr bool k64 = sizeof(void*) == 8;
  static const mzBuildProfileS profile{2021, 25, k64 ? 64 : 32, k64 ? u"$BRELLIX/bin/x86/64" : u"$BRELLIX/bin/x86/32",
                                       k64 ? u"64" : u"32", true, u"korvhost"};
  return profile;
}

namespace {

// Counts its pings; "ping" answers 0.
class watchdogC final : public mzComDispatchBaseC {
 public:
  uint32_t invokeByName(const mzComStringC& name, uint32_t flags, const mzComVariantArrayC&, mzComVariantC& result,
                        mzComPtrT<mzIException>& exception) override {
    if (name.compare(mzComStringC("ping"), false) == 0 && (flags & 3)) {
      ++pings;
      if (onPing) onPing(pings);
      result = 0;
      return 0;
    }
    mzComNewException(exception, mzComStringC("watchdog"), mzComStringC("Object call error"));
    return 4;
  }
  int pings = 0;
  std::function<void(int)> onPing;
};

mzComVariantArrayC argumentList(const mzComVariantC& a) {
  mzComVariantArrayC out;
  out.append(a);
  return out;
}
mzComVariantArrayC argumentList(const mzComVariantC& a, const mzComVariantC& b) {
  mzComVariantArrayC out = argumentList(a);
  out.append(b);
  return out;
}


// Puts an entry into the dictionary; false when the dictionary refuses it.
bool add(const mzIDispatchC& dict, const char* key, const mzComVariantC& value) {
  mzComVariantC ignored;
  return mzComInvokeByName(dict, mzComStringC("Add"), 1, argumentList(mzComVariantC(key), value), ignored) == 0;
}

// The entry, when the dictionary has it.
bool item(const mzIDispatchC& dict, const char* key, mzComVariantC& value) {
  mzComVariantC exists;
  bool there = false;
  if (mzComInvokeByName(dict, mzComStringC("Exists"), 1, argumentList(mzComVariantC(key)), exists) != 0 ||
      exists.toBool(there) != 0 || !there)
    return false;
  return mzComInvokeByName(dict, mzComStringC("Item"), 1, argumentList(mzComVariantC(key)), value) == 0;
}

std::string text(const mzIDispatchC& dict, const char* key) {
  mzComVariantC value;
  mzComStringC s;
  if (!item(dict, key, value) || value.toString(s) != 0) return {};
  return s.toStdString();
}

}  // namespace

std::string hostExceptionText(const mzComPtrT<mzIException>& exception) {
  if (!exception) return {};
  mzComStringC source, description;
  exception->getSource(source);
  exception->getDescription(description);
  std::string text = source.toStdString();
  const std::string d = description.toStdString();
  if (!d.empty()) text += (text.empty() ? "" : ": ") + d;
  return text;
}

fs::path hostUseEngineFolder() {
  const char* set = std::getenv("BRELLIX");
  if (set && *set) return set;
  setenv("BRELLIX", KORV_HOST_BRELLIX_DIR, 1);
  return KORV_HOST_BRELLIX_DIR;
}

hostConversionResultS hostConvert(const std::string& objectName, const hostConversionRequestS& request) {
  hostConversionResultS r;
  auto fail = [&](const std::string& why) {
    r.failure = why;
    return r;
  };
  mzComPtrT<mzIComEngine> engine;
  if (mzComGetEngineRemote(engine) != 0 || !engine)
    return fail("the engine library cannot be opened from " + hostUseEngineFolder().string());
  mzComPtrT<mzIComRemoteApi> table(engine);
  if (!table) return fail("the engine has no object table");
  mzIIDS name;
  mzComNameRecord(name, objectName.c_str());
  mzComPtrT<mzIUnknown> found;
  if (table->getRemoteObject(reinterpret_cast<intptr_t>(&name), 0, 0, found.slot()) != 0 || !found)
    return fail("the engine's object table has no object \"" + objectName + "\"");
  const mzIDispatchC target(found);
  if (!target) return fail("the object \"" + objectName + "\" answers no calls by name");

  const mzIDispatchC dict = mzIDispatchC::createObject("scripting.dictionary");
  if (!dict) return fail("the engine cannot make a \"scripting.dictionary\"");
  mzComObjPtrT<watchdogC> watchdog;
  const std::string source = fs::absolute(request.source).lexically_normal().string();
  const std::string folder = fs::absolute(request.target).lexically_normal().string();
  bool filled = add(dict, "command", mzComVariantC(request.command.c_str())) &&
                add(dict, "source", mzComVariantC(source.c_str())) &&
                add(dict, "target", mzComVariantC(folder.c_str())) &&
                add(dict, "mode", mzComVariantC(request.mode.c_str())) &&
                add(dict, "batched", mzComVariantC(request.batched));
  if (filled && request.watchdog) {
    watchdog = new watchdogC;
    watchdog->onPing = request.onPing;
    filled = add(dict, "watchdog", mzComVariantC(watchdog->dispatchInterface()));
  }
  if (!filled) return fail("the request dictionary refused an entry");

  mzComVariantC result;
  mzComPtrT<mzIException> exception;
  const uint32_t status =
      mzComCallByNameEx(target, mzComStringC("ConvertFile"), argumentList(mzComVariantC(dict.get())), result, exception);
  r.called = true;
  if (watchdog) r.pings = watchdog->pings;
  r.targetFileName = text(dict, "targetfilename");
  r.errorMessage = text(dict, "errormessage");
  r.warningMessage = text(dict, "warningmessage");
  mzComVariantC adjusted;
  r.adjustedMetaDocument = item(dict, "adjustedmetadocument", adjusted) && adjusted.isObject();
  if (status != 0) {
    const std::string why = hostExceptionText(exception);
    return fail("ConvertFile failed (status " + std::to_string(status) + ")" + (why.empty() ? "" : ": " + why));
  }
  if (result.toInt(r.result) != 0) return fail("ConvertFile returned no number");
  if (!r.errorMessage.empty()) return fail("errormessage: " + r.errorMessage);
  if (r.result == 0) return fail("ConvertFile returned 0");
  r.ok = true;
  return r;
}
