// Build callbacks through the exchange service, the creation options set up by the option service,
// meta objects of tree nodes, creation warnings and the tree dump.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "KorvCadComm/tests/commtest.h"
#include "KorvCadComm/xchgcallbacks.h"
#include "KorvCore/loader/mzexception.h"
#include "KorvCore/loader/tests/test_env.h"
#include "KorvMetaApi/metaread/metaobject.h"
#include "KorvMetaApi/modelexchange/mcreaopts.h"

namespace {

using namespace KorvCadXchg;
using namespace script_fixture;
using commtest::app;

// A creatable scripted exchange service with an "ExecuteCallback" handler.
korvScriptClassH scriptedExchange(std::function<uint32_t(korvScriptCallS&)> handler) {
  // The class takes the name that executeCallback looks up, so the handler runs where the engine's
  // own service would.
  korvScriptClassH cls = api().defineClass("iface.xchgservice");
  api().setCreatable(cls, korvSCRIPT_SHARED_INSTANCE);
  addFunction(cls, "ExecuteCallback", korvSCRIPT_CALL, 2, std::move(handler));
  return cls;
}

// Gives each test a freshly parsed document whose only creation option is FileName = m8.ipt. That
// one setting lets the option test tell a value the document already had from one filled in by the
// service.
class Callbacks : public commtest::CommTest {
 protected:
  void SetUp() override {
    CommTest::SetUp();
    document = metaObjectC::fromString(mzComStringC("PART { CREAOPTS { CREAOPTSETS { CREAOPTSET { KEY { \"FileName\" } "
                                                    "VAL { \"m8.ipt\" } } } } }"),
                                       1);
    // A fatal failure in SetUp keeps gtest from running the test body, so the tests can use
    // document.getNode() without checking it again.
    ASSERT_TRUE(document.isValid());
  }
  metaObjectC document;
};

// Both classes could be created here, so the zero object count at the end proves that an empty
// code returns before the meta object and the service are made. The value goes from "stale" to the
// default 5, and the holder starts with an old error to show that it is released.
TEST_F(Callbacks, EmptyCodeRunsNothing) {
  korvScriptClassH exchange = scriptedExchange([](korvScriptCallS&) -> uint32_t { return 0; });
  korvScriptClassH factory = api().defineClass("brxtools.metaobjectfactory");
  api().setCreatable(factory, korvSCRIPT_NEW_PER_CREATION);
  mzComVariantC value("stale");
  mzComPtrT<mzIException> exp;
  mzComNewException(exp, mzComStringC("old"), mzComStringC("error"));
  EXPECT_TRUE(executeCallback(mzComStringC(""), document.getNode(), mzIDispatchC(), value, mzComVariantC(5), exp));
  EXPECT_EQ(value.asString().toStdString(), "5");
  EXPECT_FALSE(exp);
  EXPECT_EQ(api().objectCount(exchange) + api().objectCount(factory), 0u);
}

TEST_F(Callbacks, ScriptReceivesMetaObjectSystemObjectAndContext) {
  const mzIDispatchC system = newObject(api().defineClass("Test.System"));
  std::vector<std::string> keys;
  mzIDispatchC metaSeen, systemSeen, contextSeen, activeSeen;
  scriptedExchange([&](korvScriptCallS& call) -> uint32_t {
    const mzComVariantArrayC& arguments = *call.arguments;
    // The handler returns a value, so only the EXPECT macros compile in it; the ASSERT forms
    // contain a plain return.
    EXPECT_EQ(arguments[0].asString().toStdString(), "Module.BeforeCreate");
    const mzIDispatchC dictionary = mzComVariantGetDispatch(arguments[1]);
    mzComVariantArrayC list;
    dictionary.invoke(mzComStringC("Keys"), mzComVariantArrayC()).getArray(list);
    for (uint32_t i = 0; i < list.size(); ++i) keys.push_back(list[i].asString().toStdString());
    auto item = [&](const char* key) {
      mzComVariantArrayC a;
      a.append(mzComVariantC(key));
      return mzComVariantGetDispatch(dictionary.invoke(mzComStringC("Item"), a));
    };
    metaSeen = item("metaobj");
    systemSeen = item("sysobj");
    contextSeen = item("context");
    // The active context has to be read during the call, because the context entry is a local of
    // executeCallback and ends with it.
    mzComPtrT<mzIDispatch> contexts;
    createServiceDispatch("iface.contextservice", 0, contexts);
    activeSeen = mzComVariantGetDispatch(mzIDispatchC(contexts).invoke(mzComStringC("ActiveContext"), mzComVariantArrayC()));
    *call.result = mzComVariantC("go on");
    return 0;
  });
  mzComVariantC value;
  mzComPtrT<mzIException> exp;
  ASSERT_TRUE(executeCallback(mzComStringC("Module.BeforeCreate"), document.getNode(), system, value, exp));
  EXPECT_EQ(value.asString().toStdString(), "go on");
  // The order is that of the add calls in executeCallback, so reordering those breaks this check.
  EXPECT_EQ(keys, (std::vector<std::string>{"metaobj", "sysobj", "context"}));
  EXPECT_EQ(systemSeen.get(), system.get());
  ASSERT_TRUE(contextSeen);
  EXPECT_EQ(contextSeen.get(), activeSeen.get());  // the API context open during the call
  ASSERT_TRUE(metaSeen);
  EXPECT_EQ(metaSeen.getProperty(mzComStringC("NodeKey")).asString().toStdString(), "PART");
  bool bound = false;
  EXPECT_EQ(metaSeen.getProperty(mzComStringC("IsBound")).getBool(bound), 0);
  EXPECT_TRUE(bound);
}

TEST_F(Callbacks, FailingScriptStopsWithTheEnginesError) {
  korvScriptClassH exchange = api().defineClass("iface.xchgservice");
  api().setCreatable(exchange, korvSCRIPT_SHARED_INSTANCE);
  api().addFailure(exchange, "ExecuteCallback", korvSCRIPT_CALL, 2, 1, "DocBeforeSave", "script error in line 3", 9);
  // The stale value shows that retValue is cleared before the service is called, so a failed
  // script cannot leave an earlier result behind.
  mzComVariantC value("stale");
  mzComPtrT<mzIException> exp;
  EXPECT_FALSE(executeCallback(mzComStringC("Module.BeforeSave"), document.getNode(), mzIDispatchC(), value, exp));
  EXPECT_TRUE(value.isNull());  // emptied
  const ExceptionParts p = partsOf(exp);
  EXPECT_EQ(p.source, u"DocBeforeSave");
  EXPECT_EQ(p.description, u"script error in line 3");
  EXPECT_TRUE(commtest::shownMessages().empty());

  // The reporting form shows it once and still stops.
  EXPECT_FALSE(executeCallback(mzComStringC("Module.BeforeSave"), document.getNode(), mzIDispatchC(), value,
                               mzComVariantC(1)));
  // The first form showed nothing, so the single message comes from the reporting form. Its
  // default value 1 plays no part, as it is used only for an empty code.
  EXPECT_EQ(commtest::shownMessages().size(), 1u);
}

TEST_F(Callbacks, MissingPiecesGiveFalseWithoutAnError) {
  mzComVariantC value;
  mzComPtrT<mzIException> exp;
  app().hideComponent("iface.xchgservice", 1);
  commtest::LogCapture log;
  EXPECT_FALSE(executeCallback(mzComStringC("x"), document.getNode(), mzIDispatchC(), value, exp));
  // The meta object is made before the service is looked up, so this line also shows that the
  // factory step succeeded.
  EXPECT_TRUE(log.has(u"failed to retrieve iface.xchgservice"));
  EXPECT_FALSE(exp);

  // The engine's own exchange service lets a build go on.
  app().hideComponent("iface.xchgservice", 0);
  EXPECT_TRUE(executeCallback(mzComStringC("x"), document.getNode(), mzIDispatchC(), value, exp));

  // The cases follow the steps of getDispatchFromMetaObject: creating the factory, getting an
  // object from "Create" and asking it for the binding. Only the second step logs the invalid
  // object.
  struct CaseS {
    const char* name;
    int setup;  // 1 no factory, 2 "Create" gives no object, 3 the object has no binding
    bool logsInvalid;
  };
  for (const CaseS& c : {CaseS{"no factory", 1, false}, CaseS{"no object", 2, true}, CaseS{"no binding", 3, false}}) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh start, so that a factory hidden or defined for one does not reach
    // the next.
    api().reset();
    app().reset();
    if (c.setup == 1) app().hideComponent("brxtools.metaobjectfactory", 1);
    if (c.setup > 1) {
      korvScriptClassH factory = api().defineClass("brxtools.metaobjectfactory");
      api().setCreatable(factory, korvSCRIPT_NEW_PER_CREATION);
      // An empty object pointer ends at the check after "Create", while a plain scripted object
      // passes it and fails only on the missing binding interface.
      const mzComVariantC made = c.setup == 2 ? mzComVariantC(mzComPtrT<mzIUnknown>())
                                              : mzComVariantC(static_cast<mzIDispatch*>(
                                                    newObject(api().defineClass("Test.Plain")).get()));
      addValue(factory, "Create", korvSCRIPT_CALL, 1, made);
    }
    // Without clearing, the message logged in the second case would still be found in the third,
    // which expects none.
    log.clear();
    EXPECT_FALSE(getDispatchFromMetaObject(document.getNode(), 0));
    EXPECT_EQ(log.has(u"Object is ivalid"), c.logsInvalid);
    EXPECT_FALSE(executeCallback(mzComStringC("x"), document.getNode(), mzIDispatchC(), value, exp));
    EXPECT_FALSE(exp);
  }
}

// The forms with and without an application name are each tried with a holder and as a reporting
// form. The first half runs against the engine's own option service and two configuration files,
// the second against a scripted service whose answers are fixed.
TEST_F(Callbacks, SetupCreationOptionsInItsFourForms) {
  TempDir folder;
  folder.write("options.ini", "[CreationOptions]\nPoolPath = \"/pool\"\nFileName = \"default.ipt\"\ncreateiMates = 1\n");
  folder.write("hostbridge.ini", "[CreationOptions]\ncreateiMates = 0\nCreateDimensions = 1\n");
  ScopedEnv config("KORV_CONFIG_DIR", folder.path().c_str());
  auto setting = [&](const metaObjectC& doc, const char* key) {
    mDocumentCreationOptionsC options(doc.findChild(mzComStringC("CREAOPTS")), 0);
    return options.getSetting(mzComStringC(key), false).getValue().toStdString();
  };

  mzComPtrT<mzIException> exp;
  ASSERT_TRUE(setupMetaCreationOptions(document.getNode(), exp));
  EXPECT_EQ(setting(document, "PoolPath"), "/pool");
  EXPECT_EQ(setting(document, "FileName"), "m8.ipt");  // the document's own setting is kept
  EXPECT_EQ(setting(document, "createiMates"), "1");
  // CreateDimensions stands only in hostbridge.ini, so an empty value shows that the form without
  // a name did not use that file.
  EXPECT_EQ(setting(document, "CreateDimensions"), "");

  // This document starts without a CREAOPTS node, so the settings read below must come from the
  // service. createiMates is 1 in options.ini and 0 in hostbridge.ini, which makes the 0 a sign of
  // the named configuration.
  metaObjectC other = metaObjectC::fromString(mzComStringC("ASSEMBLY { }"), 1);
  ASSERT_TRUE(setupMetaCreationOptions(other.getNode(), mzComStringC("hostbridge")));
  EXPECT_EQ(setting(other, "createiMates"), "0");
  EXPECT_EQ(setting(other, "CreateDimensions"), "1");

  // A service that answers 0 gives false without an error; one that fails gives its error, which
  // the reporting form shows once.
  korvScriptClassH service = api().defineClass("iface.metaoptionservice");
  api().setCreatable(service, korvSCRIPT_SHARED_INSTANCE);
  addValue(service, "SetupObject", korvSCRIPT_CALL, 1, mzComVariantC(0));
  api().addFailure(service, "SetupObjectWithConfigName", korvSCRIPT_CALL, 2, 1, "options", "no such configuration", 1);
  // The call itself succeeds and only its answer is 0, so no error is fetched and the holder stays
  // empty.
  EXPECT_FALSE(setupMetaCreationOptions(document.getNode(), exp));
  EXPECT_FALSE(exp);
  EXPECT_FALSE(setupMetaCreationOptions(document.getNode(), mzComStringC("hostbridge"), exp));
  EXPECT_EQ(partsOf(exp).description, u"no such configuration");
  EXPECT_FALSE(setupMetaCreationOptions(document.getNode()));
  EXPECT_FALSE(setupMetaCreationOptions(document.getNode(), mzComStringC("hostbridge")));
  // Only the named form adds a message: the form before it also returned false, but with an empty
  // holder there was nothing to show.
  EXPECT_EQ(commtest::shownMessages().size(), 1u);
}

TEST_F(Callbacks, WarningsAreTracedAndTheDumpLoadsBackEqual) {
  commtest::LogCapture log;
  for (warnLevel level : {warnInfo, warnMinor, warnMajor, warnSevere})
    EXPECT_TRUE(displayCreationWarningI(level, mzComStringC("material"), mzComStringC("no steel"), mzComStringC("d"),
                                        "file.cpp", "fn", 3));
  // The trace frames of the called functions log their own enter and leave lines, which would
  // shift the indexes checked below.
  std::vector<std::u16string> lines;
  for (const std::u16string& t : log.texts())
    if (t.rfind(u"Enter Frame", 0) != 0 && t.rfind(u"Leave Frame", 0) != 0) lines.push_back(t);
  // Four levels give four lines each, so indexes 12 to 15 belong to the last one, warnSevere,
  // whose value is 75. The detail text "d" is not among them.
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[12], u"Creation Warning: no steel");
  EXPECT_EQ(lines[13], u"Level =75");
  EXPECT_EQ(lines[14], u"Source=material");
  EXPECT_EQ(lines[15], u"Msg   =no steel");

  TempDir tmp;
  ScopedEnv tmpVar("TMP", tmp.path().c_str());
  const std::string name = dumpMetaToTempFile(document.getNode()).toStdString();
  EXPECT_EQ(name.rfind(tmp.path() + "/dumpmeta", 0), 0u) << name;
  EXPECT_EQ(name.substr(name.size() - 4), ".ps3");
  const metaObjectC loaded = metaObjectC::loadFromFile(mzComStringC(name.c_str()), 1);
  ASSERT_TRUE(loaded.isValid());
  // compareNode answers non-zero for equal trees, the reverse of a strcmp result.
  EXPECT_NE(loaded.compareNode(document, 1), 0);
}

}  // namespace
