// Model definitions: the typed wrap (exact type answer, native objects as themselves), the type
// answered without a call, and what the forwarder sends for scripts' arguments.
#include "ifaces/libs/KorvCadProxies/tests/modeltest.h"

namespace cadproxy_test {
namespace {

// The fixture adds nothing to CadProxyTest. Each test builds its own foreign object, wraps it, and
// then reads the calls recorded on that object, so the place of clearCalls decides which calls are
// counted.
class ModelDefinitions : public CadProxyTest {};

TEST_F(ModelDefinitions, WrapTakesOnlyTheExactTypeAndKeepsNativeDefinitions) {
  const mzIDispatchC foreign = typedObject("Test.Model", "cadModelDefinitionC");
  ProxyPtrT<cadModelDefinitionC> model = wrapDispatchAsModelDefinition(foreign);
  ASSERT_TRUE(model);
  EXPECT_EQ(model->getDispatch().get(), foreign.get());
  // The whole call list is compared, not just searched, so a wrap that asked one more question
  // would fail here.
  EXPECT_EQ(callNames(foreign.get()), std::vector<std::string>{"GetObjectType"});

  // The three refused answers differ from the accepted one in letter case alone, in naming another
  // type, and in being empty.
  for (const char* type : {"cadmodeldefinitionc", "cadObjectC", ""}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(cadFailureText([&] { wrapDispatchAsModelDefinition(typedObject("Test.Other", type)); }),
              u"Unknown Dispatch Type");
  }
  api().clearCalls();
  // This is the proxy's own dispatch interface, not the foreign one. Both wraps must hand back the
  // same pointer, otherwise a second proxy would be laid around the first.
  const mzIDispatchC mine(static_cast<mzIDispatch*>(model.get()));
  EXPECT_EQ(wrapDispatchAsModelDefinition(mine).get(), model.get());
  EXPECT_EQ(wrapDispatchAsCadObject(mine).get(), model.get());
  EXPECT_EQ(callCount(foreign.get()), 0u) << "a native definition is used without a question";
  // An empty variant gives an empty pointer and no exception, unlike the wrong type names above.
  EXPECT_FALSE(variantToCadModelDefinition(mzComVariantC()));

  // The static type is only cadObjectC. The cast shows that the general wrap chose the derived
  // class from the peer's type answer.
  ProxyPtrT<cadObjectC> generic = wrapDispatchAsCadObject(foreign);
  EXPECT_TRUE(dynamic_cast<cadModelDefinitionC*>(generic.get()));
}

TEST_F(ModelDefinitions, TypeIsAnsweredWithoutACallAndToStringUsesIt) {
  korvScriptClassH cls = foreignClass("Test.Model");
  answer(cls, "GetObjectType", 0, mzComVariantC("cadModelDefinitionC"));
  answer(cls, "GetName", 0, mzComVariantC("Shaft"));
  answer(cls, "IsValid", 0, mzComVariantC(1));
  const mzIDispatchC foreign = newObject(cls);
  ProxyPtrT<cadModelDefinitionC> model = wrapDispatchAsModelDefinition(foreign);
  // The answer may change only after the wrap, which needs the exact name to succeed. From here
  // on, a forwarded GetObjectType would show up as "somethingElse".
  answer(cls, "GetObjectType", 0, mzComVariantC("somethingElse"));  // the peer now answers otherwise
  api().clearCalls();

  EXPECT_EQ(model->GetObjectType().toStdWString(), u"cadModelDefinitionC");
  EXPECT_EQ(model->ToString().toStdWString(), u"cadModelDefinitionC{ Valid: 1, Name: Shaft }");
  EXPECT_EQ(textOf(callByName(model.get(), "GetObjectType").result), u"cadModelDefinitionC");
  // The type was needed three times above, yet it is missing from this list. The name is also
  // fetched before the validity, although the text prints Valid first.
  EXPECT_EQ(callNames(foreign.get()), (std::vector<std::string>{"GetName", "IsValid"}));
}

TEST_F(ModelDefinitions, ForwarderSendsScriptArgumentsInOrderAndTypesTheResults) {
  korvScriptClassH cls = foreignClass("Test.Model");
  answer(cls, "GetObjectType", 0, mzComVariantC("cadModelDefinitionC"));
  const mzIDispatchC representation = typedObject("Test.Representation", "cadModelRepresentationC");
  const mzIDispatchC part = typedObject("Test.Part", "cadObjectC");
  mzComVariantArrayC peerList;
  // An object and a plain number are mixed. Typing the elements would have to question the part,
  // which the zero call count below rules out.
  peerList.append(mzComVariantC(part.get())).append(mzComVariantC(7));
  answer(cls, "GetRepresentations", 0, mzComVariantC(peerList));
  answer(cls, "GetRepresentationsFiltered", 5, mzComVariantC(mzComVariantArrayC()));
  answer(cls, "AddFamilyTableRepresentation", 3, mzComVariantC(representation.get()));
  answer(cls, "GetDefaultRepresentation", 0, mzComVariantC());
  answer(cls, "GetModelType", 0, mzComVariantC("x"));
  const mzIDispatchC foreign = newObject(cls);
  ProxyPtrT<cadModelDefinitionC> model = wrapDispatchAsModelDefinition(foreign);
  // The recorded calls are numbered from this point: GetRepresentations is 0, the filtered query
  // 1, and the two AddFamilyTableRepresentation calls 2 and 3. Another call to the peer in between
  // would shift the indexes used below.
  api().clearCalls();

  // The peer's list comes back unchanged, elements unwrapped.
  mzComVariantArrayC list = model->GetRepresentations();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(heldObject(list[0]), part.get());
  EXPECT_EQ(callCount(part.get()), 0u);

  ASSERT_EQ(callByName(model.get(), "GetRepresentationsFiltered",
                       {mzComVariantC("a"), mzComVariantC("b"), mzComVariantC("c"), mzComVariantC(4), mzComVariantC(5)})
                .status,
            0u);
  mzComVariantArrayC filters = argumentsAt(foreign.get(), 1);
  ASSERT_EQ(filters.size(), 5u);
  // All five values differ, so swapping any two arguments would be noticed.
  const mzComVariantC expected[] = {mzComVariantC("a"), mzComVariantC("b"), mzComVariantC("c"), mzComVariantC(4),
                                    mzComVariantC(5)};
  for (uint32_t i = 0; i < 5; ++i) EXPECT_TRUE(filters[i] == expected[i]) << i;

  // A script's list of objects: each element typed by the general conversion, sent as its foreign
  // object, an empty element as an empty variant; the third argument without an object as a null object.
  mzComVariantArrayC members;
  members.append(mzComVariantC(part.get())).append(mzComVariantC());
  const CallS added = callByName(model.get(), "AddFamilyTableRepresentation",
                                 {mzComVariantC("Small"), mzComVariantC(members), mzComVariantC(3)});
  ASSERT_EQ(added.status, 0u);
  EXPECT_EQ(heldObject(added.result), representation.get());
  mzComVariantArrayC sent = argumentsAt(foreign.get(), 2);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(textOf(sent[0]), u"Small");
  mzComVariantArrayC sentMembers;
  ASSERT_EQ(sent[1].getArray(sentMembers), 0);
  ASSERT_EQ(sentMembers.size(), 2u);
  EXPECT_EQ(heldObject(sentMembers[0]), part.get());
  // The empty element keeps its place, so two elements go in and two come out.
  EXPECT_TRUE(sentMembers[1].isNull());
  // Both checks are needed: the variant must be marked as an object and yet hold none, which tells
  // it apart from the empty variant in the list above.
  EXPECT_TRUE(sent[2].isObjectType());
  EXPECT_EQ(heldObject(sent[2]), nullptr);
  EXPECT_EQ(callByName(model.get(), "AddFamilyTableRepresentation",
                       {mzComVariantC("Empty"), mzComVariantC(mzComVariantArrayC()), mzComVariantC()})
                .status,
            0u);
  mzComVariantArrayC emptyMembers;
  // A zero result from getArray shows that an empty list still travels as an array and is not
  // reduced to an empty variant.
  ASSERT_EQ(argumentsAt(foreign.get(), 3)[1].getArray(emptyMembers), 0);
  EXPECT_EQ(emptyMembers.size(), 0u);

  // A list element of unknown type ends the script's call before anything is sent.
  api().clearCalls();
  mzComVariantArrayC bad;
  bad.append(mzComVariantC(typedObject("Test.Odd", "cadOddC").get()));
  EXPECT_NE(callByName(model.get(), "AddFamilyTableRepresentation",
                       {mzComVariantC("Bad"), mzComVariantC(bad), mzComVariantC()})
                .status,
            0u);
  // The list is converted completely before the peer is called, so a bad element cannot leave a
  // half-finished request behind.
  EXPECT_EQ(callCount(foreign.get()), 0u);

  EXPECT_FALSE(model->GetDefaultRepresentation()) << "an empty answer is no representation and no error";
  // The peer does answer, with the text "x". The failure comes from converting that answer, and
  // the message names the method concerned.
  EXPECT_EQ(failureOf([&] { model->GetModelType(); }).description, u"Error convert return value in method 'GetModelType'");
}

}  // namespace
}  // namespace cadproxy_test
