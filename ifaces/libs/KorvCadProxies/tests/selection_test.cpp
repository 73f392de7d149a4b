// Selections: the forwarder travels as itself and comes back as itself, holds the script's
// selection by one reference, and forwards every operation by name.
#include "ifaces/libs/KorvCadProxies/tests/modeltest.h"

namespace cadproxy_test {
namespace {

// Sets up only the class of the script's selection; each test adds its answers and creates the
// objects it needs.
class Selections : public CadProxyTest {
 protected:
  void SetUp() override {
    CadProxyTest::SetUp();
    cls = foreignClass("Test.Selection");
  }
  // The object's reference count.
  static int32_t countOf(mzIUnknown* object) {
    // addRef reports the count with this extra reference included, so one is taken off: an object
    // held once gives 2 here and 1 as the result. The release puts the count back.
    const int32_t count = object->addRef();
    object->release();
    return count - 1;
  }
  korvScriptClassH cls = nullptr;
};

TEST_F(Selections, ForwarderTravelsAsItselfAndComesBackAsTheSameObject) {
  const mzIDispatchC peerSelection = newObject(cls);
  ProxyPtrT<cadSelectionC> selection = wrapDispatchAsCadSelection(peerSelection);
  ASSERT_TRUE(selection);
  EXPECT_EQ(callCount(peerSelection.get()), 0u) << "the wrap asks nothing";
  // A selection forwarder names itself as its dispatch, unlike the root's forwarder, which gives
  // the foreign object. The identity checks below rest on this.
  EXPECT_EQ(selection->getDispatch().get(), static_cast<mzIDispatch*>(selection.get()));

  // Handed to the peer as an argument of another forwarder, then back from what the peer received.
  korvScriptClassH representationClass = foreignClass("Test.Representation");
  answer(representationClass, "GetObjectType", 0, mzComVariantC("cadModelRepresentationC"));
  answer(representationClass, "SearchComponents", 4, mzComVariantC(mzComVariantArrayC()));
  const mzIDispatchC peerRepresentation = newObject(representationClass);
  ProxyPtrT<cadModelRepresentationC> representation = wrapDispatchAsModelRepresentation(peerRepresentation);
  representation->SearchComponents(selection, {}, 0, mzIDispatchC());
  // Call 0 was the type question asked when the representation was wrapped, so the search is call
  // 1, and the selection is its first argument.
  const mzComVariantC received = argumentsAt(peerRepresentation.get(), 1)[0];
  EXPECT_EQ(heldObject(received), static_cast<mzIDispatch*>(selection.get()));
  const int32_t live = cadLiveProxyCount();
  // The received variant holds the forwarder itself, so the conversion finds that object and the
  // count of live proxies stays the same.
  EXPECT_EQ(variantToCadSelection(received).get(), selection.get());
  EXPECT_EQ(cadLiveProxyCount(), live) << "no forwarder over the forwarder";
  EXPECT_FALSE(variantToCadSelection(mzComVariantC()));

  // The peer calling the forwarder by name reaches the script's selection.
  answer(cls, "GetComponentPath", 0, mzComVariantC("Asm:1/Part:2"));
  EXPECT_EQ(textOf(callByName(selection.get(), "GetComponentPath").result), u"Asm:1/Part:2");
  EXPECT_EQ(callNames(peerSelection.get()), std::vector<std::string>{"GetComponentPath"});
}

// Follows the references through both lives: that of the forwarder, which holds the script's
// selection once, and that of the selection after its last handle is gone.
TEST_F(Selections, LastReleaseFreesTheForwarderAndTheScriptsSelection) {
  mzIDispatchC peerSelection = newObject(cls);
  const int32_t start = countOf(peerSelection.get());
  const int32_t live = cadLiveProxyCount();
  {
    ProxyPtrT<cadSelectionC> selection = variantToCadSelection(mzComVariantC(peerSelection.get()));
    EXPECT_EQ(cadLiveProxyCount(), live + 1);
    EXPECT_EQ(countOf(peerSelection.get()), start + 1);
    // Wrapping the forwarder's dispatch adds a second pointer to the same forwarder. Both end with
    // this block, and only then can the live count fall back.
    ProxyPtrT<cadSelectionC> again = wrapDispatchAsCadSelection(selection->getDispatch());
    EXPECT_EQ(again.get(), selection.get());
  }
  EXPECT_EQ(cadLiveProxyCount(), live) << "the forwarder is freed";
  EXPECT_EQ(countOf(peerSelection.get()), start) << "and holds no reference any more";
  // The test's own handle must go as well, or the object would still be counted below.
  peerSelection = mzIDispatchC();
  api().clearCalls();
  EXPECT_EQ(api().objectCount(cls), 0u) << "the script's selection is freed";
}

TEST_F(Selections, EveryOperationIsAnsweredByThePeer) {
  answer(cls, "IsValid", 0, mzComVariantC(0));
  answer(cls, "GetObjectType", 0, mzComVariantC("cadSelectionC"));
  answer(cls, "ToString", 0, mzComVariantC("picked"));
  answer(cls, "SetHighlight", 1, mzComVariantC(0));
  answer(cls, "SetPoint", 1, mzComVariantC(0));
  // The answer 7 differs from the 0 of the other setters, so the check below can tell that the
  // peer's own value came back.
  answer(cls, "SetObject", 1, mzComVariantC(7));
  answer(cls, "SetComponentPathList", 1, mzComVariantC(0));
  answer(cls, "GetPoint", 0, mzComVariantC());
  answer(cls, "GetComponentPathMatrix", 0, mzComVariantC("x"));
  answer(cls, "GetContext", 0, mzComVariantC());
  const mzIDispatchC peerSelection = newObject(cls);
  ProxyPtrT<cadSelectionC> selection = wrapDispatchAsCadSelection(peerSelection);

  EXPECT_FALSE(selection->IsValid());
  EXPECT_EQ(selection->GetObjectType().toStdWString(), u"cadSelectionC");
  EXPECT_EQ(selection->ToString().toStdWString(), u"picked");
  selection->SetHighlight(true);
  selection->SetHighlight(false);
  // Calls 0 to 2 were IsValid, GetObjectType and ToString, so the two SetHighlight calls are 3 and
  // 4. The bool travels as the number 1 or 0.
  EXPECT_TRUE(argumentsAt(peerSelection.get(), 3)[0] == mzComVariantC(1));
  EXPECT_TRUE(argumentsAt(peerSelection.get(), 4)[0] == mzComVariantC(0));
  EXPECT_EQ(callNames(peerSelection.get()),
            (std::vector<std::string>{"IsValid", "GetObjectType", "ToString", "SetHighlight", "SetHighlight"}));

  // Answers that hold no point or matrix raise no error: the empty variant gives a default vector,
  // and the text "x" gives the matrix built with true.
  EXPECT_EQ(selection->GetPoint(), (vectorC3d<double>{}));
  EXPECT_EQ(selection->GetComponentPathMatrix(), matrixC4x4<double>(true));
  EXPECT_TRUE(callByName(selection.get(), "GetContext").result.isNull());
  // Takes the place of the empty answer set earlier. An object of type cadModelDefinitionC is no
  // context, so the wrap throws, whereas the empty answer gave an empty result.
  answer(cls, "GetContext", 0, mzComVariantC(typedObject("Test.Model", "cadModelDefinitionC").get()));
  EXPECT_EQ(cadFailureText([&] { selection->GetContext(); }), u"Unknown Dispatch Type");

  // Setters pass the script's values on: the point as a value, the object as its foreign object.
  api().clearCalls();
  // The records were just cleared, so this call is number 0 on the peer and SetObject below is
  // number 1.
  ASSERT_EQ(callByName(selection.get(), "SetPoint", {vectorToVariant({1, 2, 3})}).status, 0u);
  EXPECT_EQ(vectorFromVariant(argumentsAt(peerSelection.get(), 0)[0]), (vectorC3d<double>{1, 2, 3}));
  const mzIDispatchC part = typedObject("Test.Part", "cadObjectC");
  const CallS set = callByName(selection.get(), "SetObject", {mzComVariantC(part.get())});
  EXPECT_TRUE(set.result == mzComVariantC(7)) << "the peer's answer passed through";
  EXPECT_EQ(heldObject(argumentsAt(peerSelection.get(), 1)[0]), part.get());

  // A list argument must be a list in the strict pass.
  const proxyMethodS* entry = cadSelectionC::classInfo().methods;
  while (entry->name && std::string(entry->name) != "SetComponentPathList") ++entry;
  // The table ends with an entry whose name is null, so a null name here means the search ran to
  // the end without finding the method.
  ASSERT_TRUE(entry->name);
  mzComVariantArrayC arguments;
  // A plain text in place of the list; the same path inside an array would be acceptable.
  arguments.append(mzComVariantC("Asm:1"));
  proxyAutoParaListC parameters(arguments);
  proxyAutoTypeCastC result;
  // The stub is called directly so that the conversion exception itself is seen, and the object is
  // cast to the class whose table the stub comes from.
  EXPECT_THROW(entry->stub(static_cast<cadSelectionC*>(selection.get()), parameters, result, nullptr, false),
               proxyAutoTypeCastExceptionC);
}

}  // namespace
}  // namespace cadproxy_test
