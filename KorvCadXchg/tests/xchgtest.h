#pragma once
// A scripted catalogue for the remote CAD connection's tests: the connection component
// "brxtools.remotecadconn" (one shared instance) with its properties, its "Options" collection and
// a server count the test sets, catalogue items that export a file or not, and posting of the
// catalogue's handler calls into the engine's next event wait.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "KorvCadComm/tests/commtest.h"
#include "KorvCadXchg/remotecadconnection.h"

namespace xchgtest {

// A string for the scriptable calls' arguments.
inline mzComStringC s(const std::string& text) { return mzComStringC(text.c_str()); }

using namespace script_fixture;

inline std::vector<std::string> calledNames(mzIUnknown* object) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < callCount(object); ++i) out.push_back(callAt(object, i).name);
  return out;
}

// Runs `task` in the calling thread's next event wait.
inline void postToSelf(std::function<void()> task) {
  auto* kept = new std::function<void()>(std::move(task));
  engine_fixture::probe().post(
      engine_fixture::probe().threadId(),
      [](void* context) {
        auto* f = static_cast<std::function<void()>*>(context);
        (*f)();
        delete f;
      },
      kept);
}

// Calls one of the owner's handlers the way the catalogue does, with the item.
inline int callHandler(const mzIDispatchC& owner, const char* handler, const mzIDispatchC& item) {
  mzComVariantArrayC arguments;
  mzComAppendObjectArg(arguments, mzComPtrT<mzIUnknown>(item));
  mzComVariantC result;
  if (mzComInvokeByName(owner, mzComStringC(handler), 1, arguments, result) != 0) return -100;
  int value = -200;
  result.toInt(value);
  return value;
}

struct FakeCatalogue {
  korvScriptClassH connectionClass = nullptr;
  korvScriptClassH optionsClass = nullptr;
  korvScriptClassH itemClass = nullptr;
  mzIDispatchC options;
  int serverCount = 1;
  int serverCountCalls = 0;
  // Called with the number of the "ServerCount" call (1, 2, ...) before it answers.
  std::function<void(int)> onServerCount;
  // What the items' "Export" does: write the file (or not) and answer.
  bool writeFile = true;
  int exportAnswer = 1;
  std::vector<std::vector<std::string>> exports;

  FakeCatalogue() {
    optionsClass = api().defineClass("Test.Options");
    for (const char* member : {"Add", "add"}) addValue(optionsClass, member, korvSCRIPT_CALL, 2, mzComVariantC(0));
    addValue(optionsClass, "Remove", korvSCRIPT_CALL, 1, mzComVariantC(0));
    addValue(optionsClass, "RemoveAll", korvSCRIPT_CALL, 0, mzComVariantC(0));
    options = newObject(optionsClass);

    connectionClass = api().defineClass("brxtools.remotecadconn");
    for (const char* p : {"CadName", "CadDesc", "insertHandler", "cancelHandler", "Owner", "OutFormat", "OutVersion"})
      api().addProperty(connectionClass, p, mzComVariantC().handle());
    addValue(connectionClass, "Options", korvSCRIPT_GET, 0, mzComVariantC(static_cast<mzIDispatch*>(options.get())));
    addValue(connectionClass, "Register", korvSCRIPT_CALL, 1, mzComVariantC(1));
    addValue(connectionClass, "Remove", korvSCRIPT_CALL, 0, mzComVariantC(1));
    addValue(connectionClass, "ActivateServerApplications", korvSCRIPT_CALL, 1, mzComVariantC(1));
    addFunction(connectionClass, "ServerCount", korvSCRIPT_CALL, 0, [this](korvScriptCallS& call) -> uint32_t {
      ++serverCountCalls;
      if (onServerCount) onServerCount(serverCountCalls);
      *call.result = mzComVariantC(serverCount);
      return 0;
    });
    api().setCreatable(connectionClass, korvSCRIPT_SHARED_INSTANCE);

    itemClass = api().defineClass("Test.Item");
    for (int32_t count : {2, 3})
    addFunction(itemClass, "Export", korvSCRIPT_CALL, count, [this](korvScriptCallS& call) -> uint32_t {
      const mzComVariantArrayC& a = *call.arguments;
      std::vector<std::string> record;
      for (uint32_t i = 0; i < a.size(); ++i) record.push_back(a[i].isString() ? a[i].asString().toStdString() : "<object>");
      exports.push_back(record);
      const std::string file = a.size() == 2 ? record[1] : record[0];
      if (writeFile) std::ofstream(file) << "exported";
      *call.result = mzComVariantC(exportAnswer);
      return 0;
    });
  }

  mzIDispatchC newItem() const { return newObject(itemClass); }
};

}  // namespace xchgtest
