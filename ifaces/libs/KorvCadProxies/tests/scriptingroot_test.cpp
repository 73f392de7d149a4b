// The scripting root: its forwarded operations on the wire (identity of foreign objects passed
// back and forth, lists, overloads), the unique identifier, and the script-side view of a wrap
// that fails inside a stub.
#include "ifaces/libs/KorvCadProxies/tests/cadproxy_fixture.h"

namespace cadproxy_test {
namespace {

// Gives each test a new foreign root with a forwarder over it, and a foreign document. The root
// class has no answers yet; each test adds those it needs.
class ScriptingRoot : public CadProxyTest {
 protected:
  void SetUp() override {
    // The base comes first, since the helpers used below belong to the fixture it prepares.
    CadProxyTest::SetUp();
    rootClass = foreignClass("Test.Root");
    documentClass = foreignClass("Test.Document");
    // Wrapping a document asks for its type, so without this answer the foreign document could not
    // be wrapped.
    answer(documentClass, "GetObjectType", 0, mzComVariantC("cadDocumentC"));
    document = newObject(documentClass);
    root = newObject(rootClass);
    forwarder = wrapDispatchAsCadScriptingRoot(root);
  }
  void TearDown() override {
    // The forwarder is released while the fixture still stands, because it refers to the foreign
    // root.
    forwarder = nullptr;
    CadProxyTest::TearDown();
  }

  korvScriptClassH rootClass = nullptr, documentClass = nullptr;
  mzIDispatchC root, document;
  ProxyPtrT<cadScriptingRootC> forwarder;
};

TEST_F(ScriptingRoot, WrappedForeignRootIsAskedNothingUntilUsed) {
  ASSERT_TRUE(forwarder);
  EXPECT_EQ(callCount(root.get()), 0u);
  EXPECT_EQ(forwarder->getDispatch().get(), root.get());
  // The forwarder's own dispatch is recognised and given back as it is, so repeated wrapping
  // builds no chain of forwarders.
  EXPECT_EQ(wrapDispatchAsCadScriptingRoot(mzIDispatchC(static_cast<mzIDispatch*>(forwarder.get()))).get(),
            forwarder.get());
}

TEST_F(ScriptingRoot, UniqueIdentifierIsNameAndUnsignedProcessId) {
  // The process id is read as an unsigned 32-bit number: -1 becomes 4294967295, which follows the
  // name after an underscore.
  answer(rootClass, "GetCadProcessId", 0, mzComVariantC(-1));
  answer(rootClass, "GetCadName", 0, mzComVariantC("Inventor"));
  EXPECT_EQ(forwarder->GetCadUniqueIdentifier().toStdWString(), u"Inventor_4294967295");
  // The process id is asked for first although it stands last in the text.
  EXPECT_EQ(callNames(root.get()), (std::vector<std::string>{"GetCadProcessId", "GetCadName"}));

  api().reset();
  korvScriptClassH odd = foreignClass("Test.OddRoot");
  // Text that is no number fails the conversion. The class needs no answer for GetCadName, because
  // the process id is read first and the exception ends the call there.
  answer(odd, "GetCadProcessId", 0, mzComVariantC("abc"));
  ProxyPtrT<cadScriptingRootC> broken = wrapDispatchAsCadScriptingRoot(newObject(odd));
  const ExceptionParts p = failureOf([&] { broken->GetCadUniqueIdentifier(); });
  EXPECT_EQ(p.source, u"Typeconversion");
  EXPECT_EQ(p.description, u"Error convert return value in method 'GetCadProcessId'");
}

TEST_F(ScriptingRoot, ForeignDocumentTravelsAsItselfBothWays) {
  answer(rootClass, "GetActiveDocument", 0, mzComVariantC(document.get()));
  answer(rootClass, "CloseDocument", 1, mzComVariantC(1));
  // Called by name, the answer takes the script's way: it is wrapped as a document, then turned
  // back into the foreign object for the result.
  const CallS active = callByName(forwarder.get(), "GetActiveDocument");
  ASSERT_EQ(active.status, 0u);
  EXPECT_EQ(heldObject(active.result), document.get()) << "the script receives the foreign document itself";

  const CallS closed = callByName(forwarder.get(), "CloseDocument", {active.result});
  EXPECT_EQ(closed.status, 0u);
  // Index 1 is the CloseDocument call, as GetActiveDocument was call 0 on the root.
  mzComVariantArrayC sent = argumentsAt(root.get(), 1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(heldObject(sent[0]), document.get()) << "passed back, it reaches the root as itself";
  // The document is asked for its type twice: once when the root's answer is wrapped and once when
  // the script's argument is wrapped again.
  EXPECT_EQ(callNames(document.get()), (std::vector<std::string>{"GetObjectType", "GetObjectType"}));
}

TEST_F(ScriptingRoot, DocumentListKeepsOrderAndEmptyEntries) {
  const mzIDispatchC second = newObject(documentClass);
  mzComVariantArrayC list;
  list.append(mzComVariantC(document.get())).append(mzComVariantC()).append(mzComVariantC(second.get()));
  answer(rootClass, "GetDocuments", 0, mzComVariantC(list));

  pageMemC<ProxyPtrT<cadDocumentC>> documents = forwarder->GetDocuments();
  ASSERT_EQ(documents.count(), 3);
  EXPECT_EQ(documents[0]->getDispatch().get(), document.get());
  // An empty entry becomes a null pointer and keeps its place, so the second document stays at
  // index 2.
  EXPECT_FALSE(documents[1]);
  EXPECT_EQ(documents[2]->getDispatch().get(), second.get());

  // The same list through the script's way: it is built again from the wrapped documents, and the
  // null pointer turns back into an empty variant.
  const CallS byName = callByName(forwarder.get(), "GetDocuments");
  mzComVariantArrayC seen;
  ASSERT_EQ(byName.result.getArray(seen), 0);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(heldObject(seen[0]), document.get());
  EXPECT_TRUE(seen[1].isNull());
  EXPECT_EQ(heldObject(seen[2]), second.get());
}

TEST_F(ScriptingRoot, OverloadsAndObjectArgumentsReachTheRoot) {
  // The count -1 lets one answer serve both overloads, with one argument and with two.
  answer(rootClass, "OpenDocument", -1, mzComVariantC(document.get()));
  answer(rootClass, "CreateDocumentWindow", 4, mzComVariantC());
  korvScriptClassH definition = foreignClass("Test.Definition");
  answer(definition, "GetObjectType", 0, mzComVariantC("cadModelDefinitionC"));
  korvScriptClassH representation = foreignClass("Test.Representation");
  answer(representation, "GetObjectType", 0, mzComVariantC("cadModelRepresentationC"));
  const mzIDispatchC def = newObject(definition), rep = newObject(representation);

  // The member is found although the script writes its name in small letters.
  EXPECT_EQ(callByName(forwarder.get(), "opendocument", {mzComVariantC("a.ipt")}).status, 0u);
  EXPECT_EQ(callByName(forwarder.get(), "OpenDocument", {mzComVariantC("a.ipt"), mzComVariantC(def.get())}).status, 0u);
  EXPECT_NE(callByName(forwarder.get(), "OpenDocument", {mzComVariantC("a.ipt"), mzComVariantC(3)}).status, 0u)
      << "the second argument must be an object";
  // The number 12 stands where an object is expected, yet this call succeeds, while OpenDocument
  // above refuses the 3.
  EXPECT_EQ(callByName(forwarder.get(), "CreateDocumentWindow",
                       {mzComVariantC(document.get()), mzComVariantC(def.get()), mzComVariantC(rep.get()),
                        mzComVariantC(12)})
                .status,
            0u);
  EXPECT_NE(callByName(forwarder.get(), "OpenDokument", {mzComVariantC("a.ipt")}).status, 0u);

  // Three calls arrive: the two valid opens and the window. The refused open and the misspelled
  // name fail before anything is sent.
  ASSERT_EQ(callCount(root.get()), 3u);
  EXPECT_EQ(argumentsAt(root.get(), 0).size(), 1u);
  mzComVariantArrayC two = argumentsAt(root.get(), 1);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(heldObject(two[1]), def.get());
  mzComVariantArrayC window = argumentsAt(root.get(), 2);
  ASSERT_EQ(window.size(), 4u);
  EXPECT_EQ(heldObject(window[0]), document.get());
  EXPECT_EQ(heldObject(window[1]), def.get());
  EXPECT_EQ(heldObject(window[2]), rep.get());
  EXPECT_TRUE(window[3].isObjectType()) << "a fourth argument without an object is sent as an empty object";
  EXPECT_EQ(heldObject(window[3]), nullptr);
}

// The root answers with an object whose type, cadObjectC, is not one that the wrap accepts as a
// document. The same failure is seen from C++ and from a script.
TEST_F(ScriptingRoot, UnknownTypeInsideAStubReachesTheScriptAsUnhandled) {
  korvScriptClassH plain = foreignClass("Test.Plain");
  answer(plain, "GetObjectType", 0, mzComVariantC("cadObjectC"));
  answer(rootClass, "GetActiveDocument", 0, mzComVariantC(newObject(plain).get()));
  // Called directly, the wrap's own exception.
  try {
    forwarder->GetActiveDocument();
    ADD_FAILURE() << "no exception";
  } catch (const cadExceptionC& e) {
    EXPECT_EQ(e.text().toStdWString(), u"Unknown Dispatch Type");
  }
  // Through a stub, the framework's failure for an exception it does not know.
  const CallS call = callByName(forwarder.get(), "GetActiveDocument");
  EXPECT_NE(call.status, 0u);
  // The script gets only this general text; the wrap's own "Unknown Dispatch Type" is lost because
  // no guard translates the exception.
  EXPECT_EQ(partsOf(call.exception).description, u"unhandled exception");
}

// The guard turns the layer's exception into the framework's and keeps code, context and text,
// where an unguarded stub would report "unhandled exception".
TEST_F(ScriptingRoot, ExceptionOfTheLayerBecomesTheScriptsFailureInsideAGuard) {
  const cadExceptionC plain(mzComStringC("Not Implemented"));
  // The shorter constructors fill in defaults: text alone gives code -1 and context "Proxies",
  // context with text gives code -1, and the longest form keeps the given 4.
  EXPECT_EQ(plain.code(), -1);
  EXPECT_EQ(plain.context().toStdWString(), u"Proxies");
  const cadExceptionC copy = plain;
  EXPECT_EQ(copy.text().toStdWString(), u"Not Implemented");
  EXPECT_EQ(cadExceptionC(mzComStringC("Ctx"), mzComStringC("t")).code(), -1);
  EXPECT_EQ(cadExceptionC(4, mzComStringC("Ctx"), mzComStringC("t")).code(), 4);

  try {
    // The return type is written out because a lambda that only throws would otherwise return
    // void.
    cadRethrowForScript([]() -> int { throw cadExceptionC(mzComStringC("Unknown Dispatch Type")); });
    ADD_FAILURE() << "no exception";
  } catch (const proxyExecuteExceptionC& e) {
    EXPECT_EQ(e.code, -1);
    EXPECT_EQ(e.source.toStdWString(), u"Proxies");
    EXPECT_EQ(e.description.toStdWString(), u"Unknown Dispatch Type");
  }
  // Without an exception the guard hands the function's result through unchanged.
  EXPECT_EQ(cadRethrowForScript([] { return 3; }), 3);
}

}  // namespace
}  // namespace cadproxy_test
