// Feature definitions: the wraps over the nine kind names (class or exception, and the exact type
// questions asked), native features as themselves, and the forwarder's answers.
#include "ifaces/libs/KorvCadProxies/tests/modeltest.h"

namespace cadproxy_test {
namespace {

// Pins down how a foreign object becomes a typed feature forwarder, including the exact questions
// it is asked on the way. A wrap first asks for the object type and, if that fits, for the feature
// type. The general wrap then passes a known kind on to that kind's own wrap, which asks both
// again. Tests read these questions from the peer's call log, so the log is cleared wherever only
// later calls should count. The last two tests look at the finished forwarders and at what they
// make of good and wrong answers.
class FeatureDefinitions : public CadProxyTest {};

// The questions of one wrap: a kind's own wrap, or the general one when it stops at the unknown
// kind or fails on the feature type.
const std::vector<std::string> kTwoQuestions{"GetObjectType", "GetFeatureType"};
// Two rounds of the same questions: the general wrap finds the kind, then the kind's wrap checks
// it again for itself.
const std::vector<std::string> kFourQuestions{"GetObjectType", "GetFeatureType", "GetObjectType", "GetFeatureType"};

TEST_F(FeatureDefinitions, WrapChoosesTheKindByItsNameAndAsksAgainForAKnownKind) {
  struct CaseS {
    const char* objectType;   // null: the object has no "GetObjectType"
    const char* featureType;  // null: the object has no "GetFeatureType"
    const char* wrappedAs;    // the forwarder's class; null: the exception below
    const char16_t* failure;
    std::vector<std::string> log;
  };
  // Names are matched exactly: another case, a trailing blank or a missing last letter is refused.
  // Plane and axis are each accepted in two spellings, with "Defintion" and with "Definition", and
  // csys also with the ending "Ptr"; dropping one of these would reject objects that are accepted
  // now. A wrong or missing object type ends the wrap after one question, so the feature type is
  // never asked.
  const CaseS cases[] = {
      {"cadFeatureDefinitionC", "cadUnknownFeatureDefinitionC", "cadFeatureDefinitionC", nullptr, kTwoQuestions},
      {"cadFeatureDefinitionC", "cadComponentFeatureDefinitionC", "cadComponentFeatureDefinitionC", nullptr, kFourQuestions},
      {"cadFeatureDefinitionC", "cadCsysFeatureDefinitionC", "cadCsysFeatureDefinitionC", nullptr, kFourQuestions},
      {"cadFeatureDefinitionC", "cadCsysFeatureDefinitionPtr", "cadCsysFeatureDefinitionC", nullptr, kFourQuestions},
      {"cadFeatureDefinitionC", "cadPlaneFeatureDefintionC", "cadPlaneFeatureDefinitionC", nullptr, kFourQuestions},
      {"cadFeatureDefinitionC", "cadPlaneFeatureDefinitionC", "cadPlaneFeatureDefinitionC", nullptr, kFourQuestions},
      {"cadFeatureDefinitionC", "cadAxisFeatureDefintionC", "cadAxisFeatureDefinitionC", nullptr, kFourQuestions},
      {"cadFeatureDefinitionC", "cadAxisFeatureDefinitionC", "cadAxisFeatureDefinitionC", nullptr, kFourQuestions},
      {"cadFeatureDefinitionC", "cadImportFeatureDefinitionC", "cadImportFeatureDefinitionC", nullptr, kFourQuestions},
      {"cadFeatureDefinitionC", "cadplanefeaturedefinitionc", nullptr, u"Unknown Feature Type", kTwoQuestions},
      {"cadFeatureDefinitionC", "cadImportFeatureDefinitionC ", nullptr, u"Unknown Feature Type", kTwoQuestions},
      {"cadFeatureDefinitionC", "cadCsysFeatureDefinition", nullptr, u"Unknown Feature Type", kTwoQuestions},
      {"cadFeatureDefinitionC", nullptr, nullptr, u"Unknown Feature Type", kTwoQuestions},
      {"cadfeaturedefinitionc", "cadAxisFeatureDefinitionC", nullptr, u"Unknown Dispatch Type", {"GetObjectType"}},
      {"cadObjectC", "cadAxisFeatureDefinitionC", nullptr, u"Unknown Dispatch Type", {"GetObjectType"}},
      {nullptr, "cadAxisFeatureDefinitionC", nullptr, u"Unknown Dispatch Type", {"GetObjectType"}},
  };
  for (const CaseS& c : cases) {
    SCOPED_TRACE(std::string(c.objectType ? c.objectType : "(none)") + " / " + (c.featureType ? c.featureType : "(none)"));
    // The rows share one class name, so the answers of the row before must be gone: a row with a
    // null must find no such method.
    api().reset();
    korvScriptClassH cls = foreignClass("Test.Feature");
    if (c.objectType) answer(cls, "GetObjectType", 0, mzComVariantC(c.objectType));
    if (c.featureType) answer(cls, "GetFeatureType", 0, mzComVariantC(c.featureType));
    const mzIDispatchC foreign = newObject(cls);
    if (c.wrappedAs) {
      ProxyPtrT<cadFeatureDefinitionC> feature = wrapDispatchAsCadFeatureDefinition(foreign);
      ASSERT_TRUE(feature);
      // The general pointer type says nothing about the kind chosen, so the class name in the
      // class information is compared as text.
      EXPECT_STREQ(feature->getClassInfo()->className, c.wrappedAs);
      EXPECT_EQ(feature->getDispatch().get(), foreign.get());
    } else {
      EXPECT_EQ(cadFailureText([&] { wrapDispatchAsCadFeatureDefinition(foreign); }), c.failure);
    }
    // Checked after success and failure alike. It also shows that reading the class information
    // and the wrapped handle does not call the peer.
    EXPECT_EQ(callNames(foreign.get()), c.log);
  }
}

TEST_F(FeatureDefinitions, KindWrapsTakeOnlyTheirOwnNames) {
  struct CaseS {
    const char* featureType;
    // One signature for the whole table; the wraps themselves return pointers to different kinds.
    std::function<ProxyPtrT<cadFeatureDefinitionC>(const mzIDispatchC&)> wrap;
    const char* wrappedAs;  // null: "Unknown Feature Type"
  };
  // Adapts a kind's wrap to the table's signature. The general pointer is made while the wrap's
  // own result is still alive, which lasts until the end of the full expression, so the forwarder
  // is not dropped in between.
  auto as = [](auto wrap) {
    return [wrap](const mzIDispatchC& h) { return ProxyPtrT<cadFeatureDefinitionC>(wrap(h).get()); };
  };
  const auto csys = as(&wrapDispatchAsCadCsysFeatureDefinition);
  const auto plane = as(&wrapDispatchAsCadPlaneFeatureDefinition);
  const auto axis = as(&wrapDispatchAsCadAxisFeatureDefinition);
  const CaseS cases[] = {
      {"cadCsysFeatureDefinitionPtr", csys, "cadCsysFeatureDefinitionC"},
      {"cadCsysFeatureDefinitionC", [](const mzIDispatchC& h) {
         // The variant form of the csys wrap; it must accept the same names and ask the same
         // questions as the handle form.
         return ProxyPtrT<cadFeatureDefinitionC>(variantToCadCsysFeatureDefinition(mzComVariantC(h.get())).get());
       }, "cadCsysFeatureDefinitionC"},
      {"cadImportFeatureDefinitionC", csys, nullptr},
      {"cadPlaneFeatureDefintionC", plane, "cadPlaneFeatureDefinitionC"},
      {"cadAxisFeatureDefinitionC", plane, nullptr},
      {"cadAxisFeatureDefintionC", axis, "cadAxisFeatureDefinitionC"},
      {"cadUnknownFeatureDefinitionC", axis, nullptr},
      {"cadComponentFeatureDefinitionC", as(&wrapDispatchAsCadComponentFeatureDefinition), "cadComponentFeatureDefinitionC"},
      {"cadImportFeatureDefinitionC", as(&wrapDispatchAsCadImportFeatureDefinition), "cadImportFeatureDefinitionC"},
  };
  for (const CaseS& c : cases) {
    SCOPED_TRACE(c.featureType);
    api().reset();
    const mzIDispatchC foreign = typedObject("Test.Feature", "cadFeatureDefinitionC", c.featureType);
    if (c.wrappedAs) {
      ProxyPtrT<cadFeatureDefinitionC> feature = c.wrap(foreign);
      ASSERT_TRUE(feature);
      EXPECT_STREQ(feature->getClassInfo()->className, c.wrappedAs);
    } else {
      EXPECT_EQ(cadFailureText([&] { c.wrap(foreign); }), u"Unknown Feature Type");
    }
    // One round only, even for a refused kind: a kind's wrap does not go back to the general one.
    EXPECT_EQ(callNames(foreign.get()), kTwoQuestions);
  }
  // Empty input gives an empty pointer and no exception; only an object that is present but of the
  // wrong type raises one.
  EXPECT_FALSE(variantToCadCsysFeatureDefinition(mzComVariantC()));
  EXPECT_FALSE(wrapDispatchAsCadPlaneFeatureDefinition(mzIDispatchC()));
  EXPECT_FALSE(wrapDispatchAsCadFeatureDefinition(mzIDispatchC()));
}

TEST_F(FeatureDefinitions, NativeFeaturesComeBackAsThemselvesAndTheGeneralWrapAsksOnceMore) {
  const mzIDispatchC foreign = typedObject("Test.Feature", "cadFeatureDefinitionC", "cadPlaneFeatureDefinitionC");
  ProxyPtrT<cadObjectC> generic = wrapDispatchAsCadObject(foreign);
  // The wrap for any model object still ends at the exact kind. The five questions below are one
  // from the object wrap, two from the general feature wrap and two from the plane wrap.
  ASSERT_TRUE(dynamic_cast<cadPlaneFeatureDefinitionC*>(generic.get()));
  EXPECT_EQ(callNames(foreign.get()),
            (std::vector<std::string>{"GetObjectType", "GetObjectType", "GetFeatureType", "GetObjectType", "GetFeatureType"}));

  // Without this, the five questions above would count in the check for zero calls below.
  api().clearCalls();
  // The handle now holds the forwarder itself and not the foreign object, which is what makes the
  // wraps below find a native feature.
  const mzIDispatchC mine(static_cast<mzIDispatch*>(generic.get()));
  EXPECT_EQ(wrapDispatchAsCadFeatureDefinition(mine).get(), generic.get());
  EXPECT_EQ(wrapDispatchAsCadPlaneFeatureDefinition(mine).get(), generic.get());
  EXPECT_FALSE(toCadAxisFeatureDefinition(mine.get())) << "a plane is no axis";
  EXPECT_FALSE(toCadFeatureDefinition(foreign.get())) << "a foreign object is not native";
  // Must stay ahead of the axis wrap below, which does ask for the types.
  EXPECT_EQ(callCount(foreign.get()), 0u);
  // A native plane handed to the axis wrap is not native to it: it is asked like a foreign object.
  EXPECT_EQ(cadFailureText([&] { wrapDispatchAsCadAxisFeatureDefinition(mine); }), u"Unknown Feature Type");
}

TEST_F(FeatureDefinitions, ForwarderAsksThePeerAndTypesItsObjects) {
  korvScriptClassH cls = foreignClass("Test.Feature");
  answer(cls, "GetObjectType", 0, mzComVariantC("cadFeatureDefinitionC"));
  answer(cls, "GetFeatureType", 0, mzComVariantC("cadUnknownFeatureDefinitionC"));
  answer(cls, "GetName", 0, mzComVariantC("Fillet1"));
  answer(cls, "IsValid", 0, mzComVariantC(0));
  mzComVariantArrayC groups;
  groups.append(mzComVariantC("g1")).append(mzComVariantC(2));
  answer(cls, "GetGroupNames", 0, mzComVariantC(groups));
  // A number instead of a list, for the conversion error checked below.
  answer(cls, "GetPatternNames", 0, mzComVariantC(3));
  answer(cls, "GetFeatureStatus", 0, mzComVariantC(4));
  answer(cls, "GetOwner", 0, mzComVariantC());
  const mzIDispatchC foreign = newObject(cls);
  ProxyPtrT<cadFeatureDefinitionC> feature = wrapDispatchAsCadFeatureDefinition(foreign);
  // Drops the questions asked by the wrap, so the log below holds only what the two members ask.
  api().clearCalls();

  // Makes three calls, for name, validity and type in that order, though the text shows them in
  // another. The fourth entry in the log comes from the GetObjectType call after it.
  EXPECT_EQ(feature->ToString().toStdWString(), u"cadFeatureDefinitionC{ Valid: 0, Name: Fillet1 }");
  EXPECT_EQ(feature->GetObjectType().toStdWString(), u"cadFeatureDefinitionC");
  EXPECT_EQ(callNames(foreign.get()), (std::vector<std::string>{"GetName", "IsValid", "GetObjectType", "GetObjectType"}))
      << "the type is asked of the peer on every call";

  mzComVariantArrayC names = feature->GetGroupNames();
  ASSERT_EQ(names.size(), 2u) << "the peer's list unchanged";
  EXPECT_EQ(textOf(names[0]), u"g1");
  EXPECT_TRUE(names[1] == mzComVariantC(2));
  EXPECT_EQ(failureOf([&] { feature->GetPatternNames(); }).description,
            u"Error convert return value in method 'GetPatternNames'");
  EXPECT_EQ(feature->GetFeatureStatus(), 4);
  // An empty answer means no owner and is no error, for native callers and for scripts; a present
  // object of the wrong type fails, as shown below.
  EXPECT_FALSE(feature->GetOwner());
  const CallS owner = callByName(feature.get(), "GetOwner");
  EXPECT_EQ(owner.status, 0u);
  EXPECT_TRUE(owner.result.isNull());

  // Replaces the empty answer set above; the existing forwarder sees the new one on its next call
  // because it keeps no owner of its own.
  answer(cls, "GetOwner", 0, mzComVariantC(typedObject("Test.Model", "cadModelDefinitionC").get()));
  EXPECT_EQ(cadFailureText([&] { feature->GetOwner(); }), u"Unknown Dispatch Type")
      << "an owner must be a representation";
  const mzIDispatchC representation = typedObject("Test.Representation", "cadModelRepresentationC");
  answer(cls, "GetOwner", 0, mzComVariantC(representation.get()));
  // Member names ignore case, and the script gets the peer's representation object itself, not the
  // forwarder around it.
  EXPECT_EQ(heldObject(callByName(feature.get(), "getowner").result), representation.get());

  // The geometry takes whatever object the peer answers, as the feature's geometry.
  const mzIDispatchC body = newObject(foreignClass("Test.Body"));
  answer(cls, "GetGeometry", 0, mzComVariantC(body.get()));
  ProxyPtrT<cadFeatureDefinitionGeometryC> geometry = feature->GetGeometry();
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->getDispatch().get(), body.get());
}

TEST_F(FeatureDefinitions, KindMembersReadShapeDataAndWrongAnswersGiveZeros) {
  korvScriptClassH cls = foreignClass("Test.Plane");
  answer(cls, "GetObjectType", 0, mzComVariantC("cadFeatureDefinitionC"));
  answer(cls, "GetFeatureType", 0, mzComVariantC("cadPlaneFeatureDefinitionC"));
  answer(cls, "GetNormal", 0, vectorToVariant(vectorC3d<double>{0, 0, 1}));
  // A text that is no vector, to be read as three zeros, while the text for GetOffset below must
  // fail: wrong shape data is replaced silently, a wrong number is reported.
  answer(cls, "GetUDirection", 0, mzComVariantC("x"));
  answer(cls, "GetOffset", 0, mzComVariantC("far"));
  ProxyPtrT<cadPlaneFeatureDefinitionC> plane = wrapDispatchAsCadPlaneFeatureDefinition(newObject(cls));
  EXPECT_EQ(plane->GetNormal(), (vectorC3d<double>{0, 0, 1}));
  EXPECT_EQ(plane->GetUDirection(), (vectorC3d<double>{}));
  EXPECT_EQ(failureOf([&] { plane->GetOffset(); }).description, u"Error convert return value in method 'GetOffset'");
  // Scripts receive the vector as the engine's object for it, which reads back as the value.
  EXPECT_EQ(vectorFromVariant(callByName(plane.get(), "GetNormal").result), (vectorC3d<double>{0, 0, 1}));

  korvScriptClassH csysClass = foreignClass("Test.Csys");
  answer(csysClass, "GetObjectType", 0, mzComVariantC("cadFeatureDefinitionC"));
  answer(csysClass, "GetFeatureType", 0, mzComVariantC("cadCsysFeatureDefinitionPtr"));
  matrixC4x4<double> placed;
  // Sets one element apart from a freshly made matrix, so a forwarder that returned a default one
  // instead of the peer's answer would not pass.
  placed[12] = 5;
  answer(csysClass, "GetPosition", 0, matrixToVariant(placed));
  ProxyPtrT<cadCsysFeatureDefinitionC> csys = variantToCadCsysFeatureDefinition(mzComVariantC(newObject(csysClass).get()));
  EXPECT_EQ(csys->GetPosition(), placed);
  EXPECT_EQ(variantToMatrix(callByName(csys.get(), "GetPosition").result), placed);
  // The same forwarder is asked again after the answer has changed, so a matrix kept from the
  // first call would show here.
  answer(csysClass, "GetPosition", 0, mzComVariantC("x"));
  // Built with true, the matrix is all zeros, so callers cannot tell a wrong answer from a peer
  // that really sent zeros.
  EXPECT_EQ(csys->GetPosition(), matrixC4x4<double>(true)) << "sixteen zeros";

  // A feature of another kind has the entries of its interface and the model object's only.
  ProxyPtrT<cadFeatureDefinitionC> bare = wrapDispatchAsCadFeatureDefinition(
      typedObject("Test.Other", "cadFeatureDefinitionC", "cadUnknownFeatureDefinitionC"));
  // Status 4 is the result for a member the forwarder does not have. The csys below still answers
  // "x", yet its call succeeds, because wrong shape data does not fail a call.
  EXPECT_EQ(callByName(bare.get(), "GetPosition").status, 4u);
  EXPECT_EQ(callByName(csys.get(), "GetPosition").status, 0u);
}

}  // namespace
}  // namespace cadproxy_test
