// The window interfaces: the wrap by window type (and the native window kept without a question),
// the forwarded window and document-window operations, and the scripting root's getters that hand
// out windows and the selection manager.
#include <functional>
#include <string>
#include <vector>

#include "ifaces/libs/KorvCadProxies/tests/cadproxy_fixture.h"

namespace cadproxy_test {
namespace {

// Supplies foreign windows to the wrap-by-type test; the other two tests register classes of their
// own because they need more answers.
class Windows : public CadProxyTest {
 protected:
  // A null type registers no "GetWindowType" answer, so that question itself fails later. The
  // counter gives each call its own class name, "Test.Window1", then "Test.Window2", so one
  // window's answers are not set on another's class.
  mzIDispatchC window(const mzComVariantC& type) {
    korvScriptClassH cls = foreignClass(("Test.Window" + std::to_string(++m_classes)).c_str());
    if (!type.isNull()) answer(cls, "GetWindowType", 0, type);
    answer(cls, "GetX", 0, mzComVariantC(12));
    answer(cls, "GetHeight", 0, mzComVariantC("tall"));
    return newObject(cls);
  }
  int m_classes = 0;
};

// A document window of this library: it counts the type questions it receives.
class NativeDocumentWindowC : public cadDocumentWindowVBST<cadDocumentWindowC> {
 public:
  // The forwarder base gets an empty dispatch: this window has nothing to forward to and answers
  // for itself.
  NativeDocumentWindowC() : cadDocumentWindowVBST<cadDocumentWindowC>(mzIDispatchC()) {}
  // Hands out this object rather than the empty dispatch given to the base.
  mzIDispatchC getDispatch() override { return mzIDispatchC(static_cast<mzIDispatch*>(this)); }
  // The comma operator counts the question before giving the type, so a wrap that asked would show
  // up in the count.
  int GetWindowType() override { return ++asked, kCadDocumentWindowType; }
  int asked = 0;
};

// Wraps one foreign window per type answer and checks the forwarder chosen, the error left behind
// and the calls made, then the cases that must ask nothing.
TEST_F(Windows, WindowTypeChoosesTheForwarder) {
  enum KindE { kPlain, kApplication, kDocument };
  struct CaseS {
    const char* what;
    mzComVariantC type;  // empty: the window has no "GetWindowType"
    KindE kind;
    bool pending;  // the failed question is left as the pending error
  };
  // Types 0 and 3 are valid numbers without a forwarder of their own, so they end as plain windows
  // with no error. The text "2" converts to 2 and gives an application window; "wide" does not
  // convert, so the wrap falls back to plain and leaves the error pending.
  const CaseS cases[] = {
      {"type 1", mzComVariantC(1), kDocument, false},   {"type 2", mzComVariantC(2), kApplication, false},
      {"type 0", mzComVariantC(0), kPlain, false},      {"type 3", mzComVariantC(3), kPlain, false},
      {"type as text", mzComVariantC("2"), kApplication, false},
      {"no number", mzComVariantC("wide"), kPlain, true}, {"no such member", mzComVariantC(), kPlain, true},
  };
  for (const CaseS& c : cases) {
    SCOPED_TRACE(c.what);
    // A new window for each case keeps its recorded calls separate, which the exact call list at
    // the end of the loop relies on.
    const mzIDispatchC foreign = window(c.type);
    ProxyPtrT<cadWindowC> wrapped;
    const ExceptionParts failure = failureOf([&] { wrapped = variantToCadWindow(mzComVariantC(foreign.get())); });
    EXPECT_FALSE(failure.present) << "the wrap never throws";
    // The checks below dereference the wrapper, so a null one has to end the test here.
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->getDispatch().get(), foreign.get());
    // The wrap returns normally even when the question failed, so the pending error is the only
    // trace of that failure.
    EXPECT_EQ(pendingParts().present, c.pending);
    // The casts name the forwarder templates, not just the interfaces, to show which forwarder was
    // built. For a plain window both must be null.
    const bool document = dynamic_cast<cadDocumentWindowVBST<cadDocumentWindowC>*>(wrapped.get()) != nullptr;
    const bool application = dynamic_cast<cadApplicationWindowVBST<cadApplicationWindowC>*>(wrapped.get()) != nullptr;
    EXPECT_EQ(document, c.kind == kDocument);
    EXPECT_EQ(application, c.kind == kApplication);
    EXPECT_EQ(wrapped->GetX(), 12) << "every kind forwards the window's own operations";
    // The type is asked exactly once, and the failed question counts too: the window without the
    // member still records "GetWindowType" before "GetX".
    EXPECT_EQ(callNames(foreign.get()), (std::vector<std::string>{"GetWindowType", "GetX"}));
  }
  // An empty variant and a number hold no object, so both give a null pointer.
  EXPECT_FALSE(variantToCadWindow(mzComVariantC()));
  EXPECT_FALSE(variantToCadWindow(mzComVariantC(7)));

  // Typed as a document or application window directly, nothing is asked.
  const mzIDispatchC plain = window(mzComVariantC(0));
  // This window would answer 0, a plain window, if asked. Both typed wraps still succeed with no
  // call made, because the caller's type decides.
  EXPECT_TRUE(wrapDispatchAsCadDocumentWindow(plain));
  EXPECT_TRUE(wrapDispatchAsCadApplicationWindow(plain));
  EXPECT_EQ(callCount(plain.get()), 0u);

  // A native window is itself, whatever it is typed as, and is never asked its type.
  mzComObjPtrT<NativeDocumentWindowC> native(new NativeDocumentWindowC());
  const mzIDispatchC mine(static_cast<mzIDispatch*>(native.get()));
  // The native pointer is converted to cadWindowC* first, since a base part of an object need not
  // share its address.
  EXPECT_EQ(wrapDispatchAsCadWindow(mine).get(), static_cast<cadWindowC*>(native.get()));
  EXPECT_EQ(wrapDispatchAsCadDocumentWindow(mine).get(), native.get());
  ProxyPtrT<cadApplicationWindowC> asApplication = wrapDispatchAsCadApplicationWindow(mine);
  ASSERT_TRUE(asApplication);
  EXPECT_NE(static_cast<void*>(asApplication.get()), static_cast<void*>(native.get()))
      << "not an application window: a forwarder over it";
  EXPECT_EQ(asApplication->getDispatch().get(), mine.get());
  EXPECT_EQ(native->asked, 0);
}

// Follows one document window through direct calls and calls by name, then compares everything
// sent to the foreign object, in order.
TEST_F(Windows, DocumentWindowForwardsItsDocumentAndRepresentation) {
  korvScriptClassH documentClass = foreignClass("Test.Document");
  // The three helper objects differ in their "GetObjectType" answer, and the conversions below
  // accept or refuse them accordingly.
  answer(documentClass, "GetObjectType", 0, mzComVariantC("cadDocumentC"));
  korvScriptClassH representationClass = foreignClass("Test.Representation");
  answer(representationClass, "GetObjectType", 0, mzComVariantC("cadModelRepresentationC"));
  korvScriptClassH plainClass = foreignClass("Test.Plain");
  answer(plainClass, "GetObjectType", 0, mzComVariantC("cadObjectC"));
  const mzIDispatchC document = newObject(documentClass), representation = newObject(representationClass);

  korvScriptClassH cls = foreignClass("Test.DocumentWindow");
  answer(cls, "GetWindowType", 0, mzComVariantC(1));
  answer(cls, "GetDocument", 0, mzComVariantC(document.get()));
  // Deliberately the wrong kind of object, so that the getter has to refuse its result.
  answer(cls, "GetActiveRepresentation", 0, mzComVariantC(newObject(plainClass).get()));
  answer(cls, "SetActiveRepresentation", 1, mzComVariantC(3));
  answer(cls, "Activate", 0, mzComVariantC(-2));
  answer(cls, "GetHeight", 0, mzComVariantC("tall"));
  const mzIDispatchC foreign = newObject(cls);
  ProxyPtrT<cadWindowC> wrapped = wrapDispatchAsCadWindow(foreign);
  auto* window = dynamic_cast<cadDocumentWindowC*>(wrapped.get());
  ASSERT_TRUE(window);

  ProxyPtrT<cadDocumentC> shown = window->GetDocument();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->getDispatch().get(), document.get());
  EXPECT_EQ(window->Activate(), -2) << "passed on unchecked";
  EXPECT_EQ(window->SetActiveRepresentation(nullptr), 3);
  // The refusal comes after the foreign call: "GetActiveRepresentation" still appears in the list
  // of sent calls.
  try {
    window->GetActiveRepresentation();
    ADD_FAILURE() << "a plain object is no representation";
  } catch (const cadExceptionC& e) {
    EXPECT_EQ(e.text().toStdWString(), u"Unknown Dispatch Type");
  }

  // By name: the document window's own members and, through the base record, the window's.
  EXPECT_EQ(callByName(window, "setactiverepresentation", {mzComVariantC(representation.get())}).status, 0u);
  // The wrong argument is refused before anything is forwarded, so the list below holds no entry
  // for this call.
  EXPECT_NE(callByName(window, "SetActiveRepresentation", {mzComVariantC(document.get())}).status, 0u)
      << "a document is no representation";
  EXPECT_EQ(heldObject(callByName(window, "GetDocument").result), document.get());
  // "tall" is no number. A call by name reports that through its status and exception record,
  // where the direct getter above threw.
  const CallS height = callByName(window, "GetHeight");
  EXPECT_NE(height.status, 0u);
  EXPECT_EQ(partsOf(height.exception).source, u"Typeconversion");

  const std::vector<std::string> sent{"GetWindowType", "GetDocument", "Activate", "SetActiveRepresentation",
                                      "GetActiveRepresentation", "SetActiveRepresentation", "GetDocument", "GetHeight"};
  EXPECT_EQ(callNames(foreign.get()), sent);
  // Index 3 is the direct call with a null pointer, index 5 the call by name with a
  // representation.
  EXPECT_TRUE(argumentsAt(foreign.get(), 3)[0].isNull()) << "no representation is sent as an empty variant";
  EXPECT_EQ(heldObject(argumentsAt(foreign.get(), 5)[0]), representation.get());
}

// Checks that objects returned by the root arrive in the right wrapper, or as null when there is
// none.
TEST_F(Windows, ScriptingRootHandsOutTypedWindowsAndTheSelectionManager) {
  korvScriptClassH windowClass = foreignClass("Test.AppWindow");
  answer(windowClass, "GetWindowType", 0, mzComVariantC(2));
  const mzIDispatchC appWindow = newObject(windowClass);
  const mzIDispatchC manager = newObject(foreignClass("Test.SelectionManager"));
  korvScriptClassH rootClass = foreignClass("Test.Root");
  // The document-window creator answers with a window of type 2, so the application window
  // expected below shows that the returned object's type decides, not the method's name.
  answer(rootClass, "CreateDocumentWindow", 4, mzComVariantC(appWindow.get()));
  answer(rootClass, "GetActiveWindow", 0, mzComVariantC());
  answer(rootClass, "GetSelectionManager", 0, mzComVariantC(manager.get()));
  const mzIDispatchC root = newObject(rootClass);
  ProxyPtrT<cadScriptingRootC> forwarder = wrapDispatchAsCadScriptingRoot(root);

  ProxyPtrT<cadWindowC> made = forwarder->CreateDocumentWindow(nullptr, nullptr, nullptr, mzIDispatchC());
  EXPECT_TRUE(dynamic_cast<cadApplicationWindowC*>(made.get()));
  EXPECT_FALSE(forwarder->GetActiveWindow()) << "no window is a null pointer";

  ProxyPtrT<cadSelectionManagerC> selection = forwarder->GetSelectionManager();
  ASSERT_TRUE(dynamic_cast<cadSelectionManagerVBST<cadSelectionManagerC>*>(selection.get()));
  EXPECT_EQ(selection->getDispatch().get(), manager.get());
  const CallS byName = callByName(forwarder.get(), "getselectionmanager");
  ASSERT_EQ(byName.status, 0u);
  EXPECT_EQ(heldObject(byName.result), manager.get()) << "the script receives the catalogue's manager itself";
  // The manager's wrapper follows from the getter alone, without a question; the window had to be
  // asked its type once.
  EXPECT_EQ(callCount(manager.get()), 0u);
  EXPECT_EQ(callNames(appWindow.get()), std::vector<std::string>{"GetWindowType"});
}

}  // namespace
}  // namespace cadproxy_test
