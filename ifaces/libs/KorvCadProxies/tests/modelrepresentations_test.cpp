// Model representations: the typed wrap, the numbers of CreateCsysOffsetPlane (truncation, range,
// strict and lenient passes), the typing of created features, and what is sent for scripts'
// arguments.
#include <cmath>
#include <limits>

#include "ifaces/libs/KorvCadProxies/tests/modeltest.h"

namespace cadproxy_test {
namespace {

// Each test starts with one wrapped representation and an empty call record. Tests set answers on
// cls, call through the proxy or by name as a script would, and then look at what reached peer.
class ModelRepresentations : public CadProxyTest {
 protected:
  void SetUp() override {
    CadProxyTest::SetUp();
    cls = foreignClass("Test.Representation");
    // This answer has to be in place before the wrap below, which accepts the peer only under this
    // type name.
    answer(cls, "GetObjectType", 0, mzComVariantC("cadModelRepresentationC"));
    peer = newObject(cls);
    representation = wrapDispatchAsModelRepresentation(peer);
    // Drops the type question asked by the wrap, so that tests can count calls on the peer from
    // zero.
    api().clearCalls();
  }
  // The last call the peer received, with its arguments.
  mzComVariantArrayC lastSent(const char* name) {
    const uint32_t n = callCount(peer.get());
    EXPECT_GT(n, 0u);
    // EXPECT_GT reports the failure but does not stop the function. Without this return, n - 1
    // would wrap round to the largest uint32_t and be used as an index.
    if (n == 0) return {};
    EXPECT_STREQ(callAt(peer.get(), n - 1).name, name);
    return argumentsAt(peer.get(), n - 1);
  }
  // Kept so that tests can change answers after the peer exists; the same peer then gives the new
  // answer on its next call.
  korvScriptClassH cls = nullptr;
  mzIDispatchC peer;
  ProxyPtrT<cadModelRepresentationC> representation;
};

TEST_F(ModelRepresentations, WrapChecksTheTypeAndTheForwarderAsksTypeAndNameEveryTime) {
  ASSERT_TRUE(representation);
  answer(cls, "GetName", 0, mzComVariantC("Default"));
  // Two rounds are needed to show that neither answer is cached: a cached one would be missing
  // from the second half of the list below. cadModelDefinitionC differs here, as it answers its
  // type without a call.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(representation->GetObjectType().toStdWString(), u"cadModelRepresentationC");
    EXPECT_EQ(representation->GetName().toStdWString(), u"Default");
  }
  EXPECT_EQ(callNames(peer.get()), (std::vector<std::string>{"GetObjectType", "GetName", "GetObjectType", "GetName"}));

  // The name differs from the accepted one only in the small r of "representation", so the
  // comparison must respect letter case.
  EXPECT_EQ(cadFailureText([] { wrapDispatchAsModelRepresentation(typedObject("Test.Odd", "cadModelrepresentationC")); }),
            u"Unknown Dispatch Type");
  api().clearCalls();
  // Wrapping the proxy itself returns the same proxy and asks the peer nothing.
  const mzIDispatchC mine(static_cast<mzIDispatch*>(representation.get()));
  EXPECT_EQ(wrapDispatchAsModelRepresentation(mine).get(), representation.get());
  EXPECT_EQ(callCount(peer.get()), 0u);
  EXPECT_FALSE(variantToCadModelRepresentation(mzComVariantC()));
}

TEST_F(ModelRepresentations, OffsetPlaneSendsTheFirstNumberTruncatedAndRefusesOnesWithoutAnInt) {
  answer(cls, "CreateCsysOffsetPlane", 4, mzComVariantC());
  const mzIDispatchC csys = typedObject("Test.Csys", "cadFeatureDefinitionC", "cadCsysFeatureDefinitionC");
  // One row of the table: the two script numbers, whether the call should reach the peer, and what
  // it should then carry. offsetIndex is compared only when sent is true, so the zeros in refused
  // rows mean nothing.
  struct CaseS {
    mzComVariantC first, second;
    bool sent;
    int offsetIndex;
    double value;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Truncation goes towards zero: -2.9 gives -2, where rounding down would give -3. The range
  // applies to the truncated number, so 2147483647.9 still passes as 2147483647 while 2147483648.0
  // is refused. In the same way -2147483648.9 passes and -2147483649.0 does not. NaN and the
  // infinities have no int value, and converting them or an out-of-range number directly is
  // undefined in C++.
  const CaseS cases[] = {
      {mzComVariantC(2.9), mzComVariantC(0.5), true, 2, 0.5},
      {mzComVariantC(-2.9), mzComVariantC(0.5), true, -2, 0.5},
      {mzComVariantC(3), mzComVariantC(1), true, 3, 1},
      {mzComVariantC(2147483647.9), mzComVariantC(0), true, 2147483647, 0},
      {mzComVariantC(-2147483648.9), mzComVariantC(0), true, -2147483647 - 1, 0},
      {mzComVariantC(std::nan("")), mzComVariantC(0), false, 0, 0},
      {mzComVariantC(inf), mzComVariantC(0), false, 0, 0},
      {mzComVariantC(-inf), mzComVariantC(0), false, 0, 0},
      {mzComVariantC(2147483648.0), mzComVariantC(0), false, 0, 0},
      {mzComVariantC(-2147483649.0), mzComVariantC(0), false, 0, 0},
      {mzComVariantC("x"), mzComVariantC(0), false, 0, 0},
      {mzComVariantC(1), mzComVariantC("y"), false, 0, 0},
  };
  for (const CaseS& c : cases) {
    // Cleared for each row, so that a refused row sees a count of zero and not the calls of the
    // rows before it.
    api().clearCalls();
    const CallS call = callByName(representation.get(), "CreateCsysOffsetPlane",
                                  {mzComVariantC("Offset"), mzComVariantC(csys.get()), c.first, c.second});
    const uint32_t calls = callCount(peer.get());
    if (!c.sent) {
      EXPECT_NE(call.status, 0u) << c.value;
      EXPECT_EQ(calls, 0u) << "nothing is sent for a refused number";
      continue;
    }
    ASSERT_EQ(call.status, 0u);
    mzComVariantArrayC sent = lastSent("CreateCsysOffsetPlane");
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(textOf(sent[0]), u"Offset");
    EXPECT_EQ(heldObject(sent[1]), csys.get()) << "the coordinate system travels as its foreign object";
    int offsetIndex = 0;
    double value = 0;
    // The variant's type is checked as well as its value: for 2.9 the peer must receive the
    // integer 2, not a real number.
    EXPECT_TRUE(sent[2].isInt());
    EXPECT_EQ(sent[2].getInt(offsetIndex), 0);
    EXPECT_EQ(offsetIndex, c.offsetIndex);
    // Read with a conversion, because the rows give this number both as a real, 0.5, and as an
    // integer, 1.
    EXPECT_EQ(sent[3].toDouble(value), 0);
    EXPECT_EQ(value, c.value);
  }

  // A real number is refused by the strict pass and taken by the lenient one.
  const proxyMethodS* entry = cadModelRepresentationC::classInfo().methods;
  while (entry->name && std::string(entry->name) != "CreateCsysOffsetPlane") ++entry;
  // The method table ends with an entry without a name, where the search above also stops. A null
  // name here therefore means that the method was not found.
  ASSERT_TRUE(entry->name);
  // Four combinations are run: 2.5 and 2, each with the strict and the lenient pass. Only 2.5 in
  // the strict pass may be refused.
  for (const auto& [first, strictTakes] : {std::pair{mzComVariantC(2.5), false}, std::pair{mzComVariantC(2), true}}) {
    for (bool lenient : {false, true}) {
      mzComVariantArrayC arguments;
      arguments.append(mzComVariantC("P")).append(mzComVariantC()).append(first).append(mzComVariantC(1));
      proxyAutoParaListC parameters(arguments);
      proxyAutoTypeCastC result;
      bool refused = false;
      try {
        // The stub is called directly, without the lookup by name, so that the test can choose the
        // pass itself. A refusal arrives as an exception.
        entry->stub(static_cast<cadModelRepresentationC*>(representation.get()), parameters, result, nullptr, lenient);
      } catch (const proxyAutoTypeCastExceptionC&) {
        refused = true;
      }
      EXPECT_EQ(refused, !lenient && !strictTakes) << "lenient " << lenient;
    }
  }
}

TEST_F(ModelRepresentations, CreatedFeaturesMustBeOfTheirDeclaredKind) {
  const mzIDispatchC plane = typedObject("Test.Plane", "cadFeatureDefinitionC", "cadPlaneFeatureDefintionC");
  const mzIDispatchC axis = typedObject("Test.Axis", "cadFeatureDefinitionC", "cadAxisFeatureDefinitionC");
  const mzIDispatchC other = typedObject("Test.Fillet", "cadFeatureDefinitionC", "cadUnknownFeatureDefinitionC");
  const mzIDispatchC document = typedObject("Test.Document", "cadDocumentC");
  const mzIDispatchC odd = typedObject("Test.Odd", "cadOddC");
  const matrixC4x4<double> placement;
  // Each run sends a new call and so meets whatever answer was set last, which lets one lambda
  // serve all the answers below.
  const auto createPlane = [&] { return representation->CreateAbsolutePlane(mzComStringC("P"), placement); };

  answer(cls, "CreateAbsolutePlane", 2, mzComVariantC(plane.get()));
  ProxyPtrT<cadPlaneFeatureDefinitionC> made = createPlane();
  ASSERT_TRUE(made);
  EXPECT_EQ(made->getDispatch().get(), plane.get());
  EXPECT_EQ(variantToMatrix(lastSent("CreateAbsolutePlane")[1]), placement) << "the matrix is sent as a value";
  // Another feature kind, an unknown feature kind and an object that is no feature at all give the
  // same text. Their type is recognised, but none of them is a plane.
  for (const mzIDispatchC& wrong : {axis, other, document}) {
    answer(cls, "CreateAbsolutePlane", 2, mzComVariantC(wrong.get()));
    EXPECT_EQ(cadFailureText(createPlane), u"Unknown Feature Type");
  }
  answer(cls, "CreateAbsolutePlane", 2, mzComVariantC(odd.get()));
  // This type name is not known at all, so typing already fails before the question of the feature
  // kind, and the text differs.
  EXPECT_EQ(cadFailureText(createPlane), u"Unknown Dispatch Type");
  answer(cls, "CreateAbsolutePlane", 2, mzComVariantC());
  EXPECT_FALSE(createPlane()) << "no feature, no error";

  // Lists: every element typed in order; any element that cannot be typed ends the call.
  mzComVariantArrayC features;
  // The second feature was refused as a plane above but is accepted here, since the list asks for
  // features and not for one particular kind.
  features.append(mzComVariantC(plane.get())).append(mzComVariantC(other.get()));
  answer(cls, "CreateImportFeature", 4, mzComVariantC(features));
  const CallS imported = callByName(representation.get(), "CreateImportFeature",
                                    {mzComVariantC("a.stp"), mzComVariantC("STEP"), mzComVariantC(""), mzComVariantC()});
  ASSERT_EQ(imported.status, 0u);
  mzComVariantArrayC seen;
  ASSERT_EQ(imported.result.getArray(seen), 0);
  ASSERT_EQ(seen.size(), 2u);
  // The script gets back the foreign objects themselves, in the peer's order.
  EXPECT_EQ(heldObject(seen[0]), plane.get());
  EXPECT_EQ(heldObject(seen[1]), other.get());
  EXPECT_EQ(variantToMatrix(lastSent("CreateImportFeature")[3]), matrixC4x4<double>(true))
      << "a script value without a matrix is sent as zeros";
  // The first failure is an unknown type, the second a known object that is no feature. A good
  // plane stands before each, so one bad element must end the call and not merely shorten the
  // list.
  for (const auto& [bad, failure] : {std::pair{odd, u"Unknown Dispatch Type"}, std::pair{document, u"Unknown Feature Type"}}) {
    mzComVariantArrayC withBad;
    withBad.append(mzComVariantC(plane.get())).append(mzComVariantC(bad.get()));
    answer(cls, "CreateImportFeature", 4, mzComVariantC(withBad));
    EXPECT_EQ(cadFailureText([&] {
                // Called directly and not by name, so that the exception and its text reach the
                // test.
                representation->CreateImportFeature(mzComStringC("a"), mzComStringC("b"), mzComStringC("c"), placement);
              }),
              failure);
  }

  // The coordinate system is typed by its own wrap.
  answer(cls, "CreateAbsoluteCsys", 2, mzComVariantC(typedObject("Test.Csys", "cadFeatureDefinitionC", "cadCsysFeatureDefinitionPtr").get()));
  EXPECT_TRUE(representation->CreateAbsoluteCsys(mzComStringC("C"), placement));
  // A plane is a valid feature but no coordinate system, so it fails on its kind and not on its
  // type.
  answer(cls, "CreateAbsoluteCsys", 2, mzComVariantC(plane.get()));
  EXPECT_EQ(cadFailureText([&] { representation->CreateAbsoluteCsys(mzComStringC("C"), placement); }),
            u"Unknown Feature Type");
}

TEST_F(ModelRepresentations, ArgumentsTravelInOrderAndListsComeBackUnchanged) {
  answer(cls, "IsGroupExisting", 1, mzComVariantC(1));
  answer(cls, "SearchComponents", 4, mzComVariantC(mzComVariantArrayC()));
  answer(cls, "ExportToFile", 3, mzComVariantC(0));
  answer(cls, "CreateAbsoluteAxis", 3, mzComVariantC());
  mzComVariantArrayC features;
  // This element has the unknown type that makes CreateImportFeature fail. GetFeatures has to hand
  // it on all the same.
  features.append(mzComVariantC(typedObject("Test.Odd", "cadOddC").get()));
  answer(cls, "GetFeatures", 0, mzComVariantC(features));

  EXPECT_TRUE(representation->IsGroupExisting(mzComStringC("Holes")));
  mzComVariantArrayC sent = lastSent("IsGroupExisting");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(textOf(sent[0]), u"Holes");

  // The first and last arguments are both empty, yet they arrive differently: the first as an
  // empty variant, the last as a null object. The form depends on the parameter, not on the value
  // given.
  ASSERT_EQ(callByName(representation.get(), "SearchComponents",
                       {mzComVariantC(), mzComVariantC(peer.get()), mzComVariantC(2), mzComVariantC()})
                .status,
            0u);
  sent = lastSent("SearchComponents");
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_TRUE(sent[0].isNull()) << "no selection: an empty variant";
  EXPECT_EQ(heldObject(sent[1]), peer.get());
  EXPECT_TRUE(sent[2] == mzComVariantC(2));
  EXPECT_TRUE(sent[3].isObjectType());
  EXPECT_EQ(heldObject(sent[3]), nullptr);

  EXPECT_EQ(representation->ExportToFile(mzComStringC("a.stp"), mzComStringC("STEP"), mzIDispatchC()), 0);
  sent = lastSent("ExportToFile");
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_TRUE(sent[2].isObjectType()) << "an empty object is sent as a null object";
  EXPECT_EQ(heldObject(sent[2]), nullptr);

  // The answer set above is empty, so no axis results and only the arguments sent matter. The two
  // vectors differ, so a swap would be noticed.
  representation->CreateAbsoluteAxis(mzComStringC("A"), {1, 2, 3}, {0, 0, 1});
  sent = lastSent("CreateAbsoluteAxis");
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(vectorFromVariant(sent[1]), (vectorC3d<double>{1, 2, 3}));
  EXPECT_EQ(vectorFromVariant(sent[2]), (vectorC3d<double>{0, 0, 1}));

  mzComVariantArrayC listed = representation->GetFeatures();
  ASSERT_EQ(listed.size(), 1u) << "an element of unknown type is passed through, not typed";
}

}  // namespace
}  // namespace cadproxy_test
