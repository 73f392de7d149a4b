// Attributes and the attribute utilities: the typed wrap of foreign attributes, the attribute
// forwarder's conversions, and the utilities' member table (overloads, the "Attributess" names,
// native-only object arguments) with their lenient list answers.
#include "ifaces/libs/KorvCadProxies/tests/cadproxy_fixture.h"

namespace cadproxy_test {
namespace {

class Attributes : public CadProxyTest {
 protected:
  // Gives a new script object whose only prepared answer is its type, which is what the attribute
  // wrap asks for before it accepts a handle.
  mzIDispatchC foreignAttribute(const char* type) {
    korvScriptClassH cls = foreignClass("Test.Attribute");
    answer(cls, "GetObjectType", 0, mzComVariantC(type));
    return newObject(cls);
  }
};

TEST_F(Attributes, WrapChecksTheTypeExactlyAndKeepsNativeObjects) {
  const mzIDispatchC good = foreignAttribute("cadAttributeC");
  ProxyPtrT<cadAttributeC> wrapped = wrapDispatchAsCadAttribute(good);
  ASSERT_TRUE(wrapped);
  EXPECT_EQ(wrapped->getDispatch().get(), good.get());
  EXPECT_EQ(wrapped->GetObjectType().toStdWString(), u"cadAttributeC") << "asked of the foreign object";
  ProxyPtrT<cadObjectC> generic = wrapDispatchAsCadObject(good);
  EXPECT_TRUE(dynamic_cast<cadAttributeC*>(generic.get())) << "the generic wrap hands it to the attribute wrap";

  // Another letter case, the base class's name and an empty answer must all be refused: the
  // comparison is exact, and being an object of a more general type is not enough.
  for (const char* type : {"cadattributec", "cadObjectC", ""}) {
    SCOPED_TRACE(type);
    try {
      // The wrap has to throw here. If it returns, the next line records the failure; an exception
      // of another type is not caught below and fails the test as well.
      wrapDispatchAsCadAttribute(foreignAttribute(type));
      ADD_FAILURE() << "wrapped";
    } catch (const cadExceptionC& e) {
      EXPECT_EQ(e.text().toStdWString(), u"Unknown Dispatch Type");
    }
  }
  // This handle is the proxy's own dispatch interface, not the foreign object behind it. Wrapping
  // it must give back the same pointer instead of a forwarder around a forwarder.
  const mzIDispatchC itself(static_cast<mzIDispatch*>(wrapped.get()));
  EXPECT_EQ(wrapDispatchAsCadAttribute(itself).get(), wrapped.get()) << "a native attribute is used as itself";
  // An empty variant is no error: it gives a null handle, without the exception that a wrong type
  // raises.
  EXPECT_EQ(variantToCadAttribute(mzComVariantC()).get(), nullptr);
}

TEST_F(Attributes, ForwarderConvertsEveryAnswerButTheValue) {
  korvScriptClassH cls = foreignClass("Test.Attribute");
  answer(cls, "GetObjectType", 0, mzComVariantC("cadAttributeC"));
  answer(cls, "GetAttributeClass", 0, mzComVariantC(4));
  answer(cls, "GetValue", 0, mzComVariantC());
  // The text "abc" converts neither to the result of SetValue nor to that of IsValid, so both
  // calls reach the foreign object and fail only on the way back.
  answer(cls, "SetValue", 1, mzComVariantC("abc"));
  answer(cls, "IsValid", 0, mzComVariantC("abc"));
  const mzIDispatchC foreign = newObject(cls);
  ProxyPtrT<cadAttributeC> attribute = wrapDispatchAsCadAttribute(foreign);
  // The wrap has already asked for the type; clearing the record makes the call positions below
  // start at 0.
  api().clearCalls();

  EXPECT_EQ(attribute->GetAttributeClass(), 4);
  EXPECT_TRUE(attribute->GetValue().isNull()) << "an empty value passes unconverted";
  for (auto [name, call] : std::vector<std::pair<const char16_t*, std::function<void()>>>{
           {u"Error convert return value in method 'SetValue'", [&] { attribute->SetValue(mzComVariantC(3)); }},
           {u"Error convert return value in method 'IsValid'", [&] { attribute->IsValid(); }}}) {
    const ExceptionParts p = failureOf(call);
    EXPECT_EQ(p.source, u"Typeconversion");
    EXPECT_EQ(p.description, name);
  }
  // Position 2 is SetValue, after GetAttributeClass at 0 and GetValue at 1. The call was recorded
  // with its argument 3 although converting its answer failed.
  mzComVariantArrayC sent = argumentsAt(foreign.get(), 2);
  int value = 0;
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].getInt(value), 0);
  EXPECT_EQ(value, 3);

  // Called by name, the attribute's own table and cadObjectC's through the base record both serve.
  EXPECT_EQ(callByName(attribute.get(), "getattributeclass").status, 0u);
  // The answer that throws for a native caller reaches a caller by name as a nonzero status.
  EXPECT_NE(callByName(attribute.get(), "IsValid").status, 0u);
}

class AttributeUtils : public CadProxyTest {
 protected:
  void SetUp() override {
    CadProxyTest::SetUp();
    utilsClass = foreignClass("Test.Utils");
    addFunction(utilsClass, "GetAttributes", korvSCRIPT_CALL, 1, [](korvScriptCallS& call) -> uint32_t {
      *call.result = mzComVariantC(12);  // not a list
      // Status 0 marks the call itself as successful, so what the forwarder has to deal with is a
      // proper answer of the wrong kind, not a failed call.
      return 0;
    });
    mzComVariantArrayC list;
    list.append(mzComVariantC("a"));
    // The count -1 lets one answer serve the overloads, which send different numbers of arguments.
    for (const char* n : {"GetAttributesFiltered", "GetAttributesByNameFilteredRecursive"}) answer(utilsClass, n, -1, mzComVariantC(list));
    utils = newObject(utilsClass);
    forwarder = wrapDispatchAsCadAttributeUtils(utils);
    korvScriptClassH objectClass = foreignClass("Test.Model");
    answer(objectClass, "GetObjectType", 0, mzComVariantC("cadObjectC"));
    model = newObject(objectClass);
    // The tests use both sides of this pair: object is the native proxy passed in as an argument,
    // model the script object expected to arrive at the component.
    object = wrapDispatchAsCadObject(model);
  }
  korvScriptClassH utilsClass = nullptr;
  mzIDispatchC utils, model;
  ProxyPtrT<cadAttributeUtilsC> forwarder;
  ProxyPtrT<cadObjectC> object;
};

TEST_F(AttributeUtils, ScriptNamesReachTheComponentsMembers) {
  const mzComVariantC mine(static_cast<mzIDispatch*>(object.get()));
  struct CaseS {
    const char* name;
    std::vector<mzComVariantC> arguments;
    const char* sent;  // null: the call fails and nothing is sent
  };
  // The doubled "s" belongs to the script name alone; the name sent has one. The spelling with one
  // "s" is therefore no script member and its row expects a failure. The first row also shows that
  // letter case does not matter, and the pairs with one name differ in their argument count: 3 and
  // 4, then 4 and 5.
  const CaseS cases[] = {
      {"getattributesfiltered", {mine, mzComVariantC(1), mzComVariantC(2)}, "GetAttributesFiltered"},
      {"GetAttributesFiltered", {mine, mzComVariantC(1), mzComVariantC(2), mzComVariantC(3)}, "GetAttributesFiltered"},
      {"GetAttributessByNameFilteredRecursive", {mine, mzComVariantC("n"), mzComVariantC(1), mzComVariantC(2)},
       "GetAttributesByNameFilteredRecursive"},
      {"GetAttributessByNameFilteredRecursive",
       {mine, mzComVariantC("n"), mzComVariantC(1), mzComVariantC(2), mzComVariantC(3)},
       "GetAttributesByNameFilteredRecursive"},
      {"GetAttributesByNameFilteredRecursive", {mine, mzComVariantC("n"), mzComVariantC(1), mzComVariantC(2)}, nullptr},
      {"GetAttributes", {mzComVariantC(model.get())}, nullptr},  // a script object, not one of ours
      {"GetAttributes", {mzComVariantC()}, nullptr},
  };
  for (const CaseS& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the calls of earlier rows would stay in the record, and the comparison with
    // exactly one name below would fail from the second successful row on.
    api().clearCalls();
    const CallS call = callByName(forwarder.get(), c.name, c.arguments);
    if (!c.sent) {
      EXPECT_NE(call.status, 0u);
      EXPECT_EQ(callCount(utils.get()), 0u);
      continue;
    }
    ASSERT_EQ(call.status, 0u);
    ASSERT_EQ(callNames(utils.get()), std::vector<std::string>{c.sent});
    mzComVariantArrayC sent = argumentsAt(utils.get(), 0);
    ASSERT_EQ(sent.size(), c.arguments.size());
    EXPECT_EQ(heldObject(sent[0]), model.get()) << "the object travels as its foreign object";
    // Starts at 1 because argument 0 is replaced on the way, the proxy by its foreign object; the
    // others must arrive equal to what the script passed.
    for (uint32_t i = 1; i < sent.size(); ++i) EXPECT_TRUE(sent[i] == c.arguments[i]);
    mzComVariantArrayC result;
    EXPECT_EQ(call.result.getArray(result), 0);
    EXPECT_EQ(result.size(), 1u);
  }
  EXPECT_EQ(callCount(model.get()), 0u);
}

TEST_F(AttributeUtils, AnswerThatIsNoListIsAnEmptyListAndNoComponentFailsEveryCall) {
  // The fixture answers 12 here. The forwarder turns that into a list of no elements instead of a
  // conversion error.
  EXPECT_EQ(forwarder->GetAttributes(object.get()).size(), 0u);
  const CallS byName = callByName(forwarder.get(), "GetAttributes", {mzComVariantC(static_cast<mzIDispatch*>(object.get()))});
  EXPECT_EQ(byName.status, 0u);

  // Built directly over an empty handle, so there is a native object to call but no component
  // behind it. The leniency towards answers that are no list does not cover this: the call throws.
  mzComObjPtrT<cadAttributeUtilsVBST<cadAttributeUtilsC>> none(new cadAttributeUtilsVBST<cadAttributeUtilsC>(mzIDispatchC()));
  const ExceptionParts p = failureOf([&] { none->GetAttributesRecursive(object.get()); });
  EXPECT_EQ(p.description, u"Call on NULL object");
}

}  // namespace
}  // namespace cadproxy_test
