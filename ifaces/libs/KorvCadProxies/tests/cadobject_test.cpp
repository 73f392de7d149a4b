// The model object base: ToString from its own calls, the forwarder's operations on the wire, and
// the general typed wrap with its type table and identity rules.
#include "ifaces/libs/KorvCadProxies/tests/cadproxy_fixture.h"

namespace cadproxy_test {
namespace {

class CadObject : public CadProxyTest {};

TEST_F(CadObject, ToStringAsksNameAndValidityAndAnswersTheTypeItself) {
  struct CaseS {
    int valid;
    const char16_t* text;
  };
  for (const CaseS& c : {CaseS{1, u"cadObjectC{ Valid: 1, Name: Bracket }"}, CaseS{0, u"cadObjectC{ Valid: 0, Name: Bracket }"}}) {
    api().reset();
    korvScriptClassH cls = foreignClass("Test.Part");
    answer(cls, "GetName", 0, mzComVariantC("Bracket"));
    answer(cls, "IsValid", 0, mzComVariantC(c.valid));
    answer(cls, "GetObjectType", 0, mzComVariantC("cadSomethingElseC"));
    const mzIDispatchC foreign = newObject(cls);
    mzComObjPtrT<cadObjectVBST<cadObjectC>> object(new cadObjectVBST<cadObjectC>(foreign));
    EXPECT_EQ(object->ToString().toStdWString(), c.text);
    EXPECT_EQ(callNames(foreign.get()), (std::vector<std::string>{"GetName", "IsValid"}));

    // The same by name, as a script asks it.
    const CallS call = callByName(object.get(), "tostring");
    mzComStringC text;
    EXPECT_EQ(call.result.getString(text), 0);
    EXPECT_EQ(text.toStdWString(), c.text);
  }
}

TEST_F(CadObject, ForwarderSendsItsArgumentsInOrder) {
  korvScriptClassH cls = foreignClass("Test.Part");
  answer(cls, "GetAttributesFilteredByFlags", 3, mzComVariantC(mzComVariantArrayC()));
  answer(cls, "AddAttribute", -1, mzComVariantC());
  const mzIDispatchC foreign = newObject(cls);
  mzComObjPtrT<cadObjectVBST<cadObjectC>> object(new cadObjectVBST<cadObjectC>(foreign));

  object->GetAttributesFilteredByFlags(3, 1, 2);
  mzComVariantArrayC flags = argumentsAt(foreign.get(), 0);
  ASSERT_EQ(flags.size(), 3u);
  int f[3] = {};
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(flags[i].getInt(f[i]), 0);
  EXPECT_EQ(f[0] * 100 + f[1] * 10 + f[2], 312);

  // A fifth argument that holds no object becomes an empty object, not a failure; an empty answer
  // gives no attribute and no error.
  const CallS added = callByName(object.get(), "AddAttribute",
                                 {mzComVariantC("Weight"), mzComVariantC(1), mzComVariantC(2), mzComVariantC(4.5),
                                  mzComVariantC(17)});
  EXPECT_EQ(added.status, 0u);
  EXPECT_TRUE(added.result.isNull());
  mzComVariantArrayC sent = argumentsAt(foreign.get(), 1);
  ASSERT_EQ(sent.size(), 5u);
  mzComStringC name;
  EXPECT_EQ(sent[0].getString(name), 0);
  EXPECT_EQ(name.toStdWString(), u"Weight");
  EXPECT_TRUE(sent[4].isObjectType());
  EXPECT_EQ(heldObject(sent[4]), nullptr);
  EXPECT_EQ(callByName(object.get(), "AddAttribute", {mzComVariantC("W"), mzComVariantC(1), mzComVariantC(2),
                                                      mzComVariantC(0)}).status,
            0u);
  EXPECT_EQ(argumentsAt(foreign.get(), 2).size(), 4u);
}

TEST_F(CadObject, WrapChoosesTheInterfaceByTheObjectsTypeAnswer) {
  struct CaseS {
    const char* answer;  // null: the object has no "GetObjectType"
    const char* wrappedAs;  // null: "Unknown Dispatch Type"
    uint32_t questions;
  };
  const CaseS cases[] = {
      {"cadObjectC", "cadObjectC", 1},
      {"cadDocumentC", "cadDocumentC", 2},  // the document wrap asks again
      {"cadAttributeC", "cadAttributeC", 2},
      {"cadModelRepresentationC", "cadModelRepresentationC", 2},
      {"cadobjectc", nullptr, 1},
      {"", nullptr, 1},
      {nullptr, nullptr, 1},
  };
  for (const CaseS& c : cases) {
    SCOPED_TRACE(c.answer ? c.answer : "(missing)");
    api().reset();
    korvScriptClassH cls = foreignClass("Test.Thing");
    if (c.answer) answer(cls, "GetObjectType", 0, mzComVariantC(c.answer));
    const mzIDispatchC foreign = newObject(cls);
    if (c.wrappedAs) {
      ProxyPtrT<cadObjectC> wrapped = wrapDispatchAsCadObject(foreign);
      ASSERT_TRUE(wrapped);
      EXPECT_STREQ(wrapped->getClassInfo()->className, c.wrappedAs);
      EXPECT_EQ(wrapped->getDispatch().get(), foreign.get());
    } else {
      try {
        wrapDispatchAsCadObject(foreign);
        ADD_FAILURE() << "no exception";
      } catch (const cadExceptionC& e) {
        EXPECT_EQ(e.text().toStdWString(), u"Unknown Dispatch Type");
        EXPECT_EQ(e.context().toStdWString(), u"Proxies");
        EXPECT_EQ(e.code(), -1);
      }
    }
    EXPECT_EQ(callCount(foreign.get()), c.questions);
  }
  EXPECT_FALSE(wrapDispatchAsCadObject(mzIDispatchC()));
  EXPECT_FALSE(variantToCadObject(mzComVariantC()));
  EXPECT_FALSE(variantToCadObject(mzComVariantC(5)));
}

TEST_F(CadObject, ObjectsOfThisLibraryComeBackAsThemselves) {
  korvScriptClassH cls = foreignClass("Test.Thing");
  answer(cls, "GetObjectType", 0, mzComVariantC("cadDocumentC"));
  const mzIDispatchC foreign = newObject(cls);
  ProxyPtrT<cadObjectC> document = wrapDispatchAsCadObject(foreign);
  ASSERT_TRUE(document);
  api().clearCalls();

  // The library's own object, handed in directly, is used as itself without any call.
  const mzIDispatchC mine(static_cast<mzIDispatch*>(document.get()));
  EXPECT_EQ(wrapDispatchAsCadObject(mine).get(), document.get());
  EXPECT_EQ(variantToCad<cadDocumentC>(mzComVariantC(mine.get())).get(), document.get());
  EXPECT_EQ(callCount(foreign.get()), 0u);

  // A forwarder handed to a script travels as its foreign object, so it is never wrapped twice.
  const mzComVariantC travelled = proxyToVariant(document);
  EXPECT_EQ(heldObject(travelled), foreign.get());
}

}  // namespace
}  // namespace cadproxy_test
