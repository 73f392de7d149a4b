// The 3D document view: its number and name, the accessor children, the document walks (numbering,
// lookup by number), the forwarding of the document operations by node key (defaults without an
// implementation, nesting on one prototype, restoring the prototype after a throw), and the
// attribute and preference views.
#include <stdexcept>
#include <string>
#include <vector>

#include "m3dtest.h"
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/model3d/m3dannotation.h"
#include "KorvMetaApi/model3d/m3dasm.h"
#include "KorvMetaApi/model3d/m3dconnpoint.h"
#include "KorvMetaApi/model3d/m3ddocprefs.h"
#include "KorvMetaApi/model3d/m3dfeataxis.h"
#include "KorvMetaApi/model3d/m3dpart.h"
#include "KorvMetaApi/model3d/mgeomrep.h"

using namespace metatest;
using namespace m3dtest;

namespace {


// ---- a test document class ------------------------------------------------------------------------

// Every document operation that reached the test class, with the name of the node it ran on.
std::vector<std::string> g_calls;

// Reads the NAME child directly instead of calling getName, because getName creates the key node
// when it is missing and would change the tree under test. Without a NAME the result is "?".
std::string docName(metaTreePtrT node) {
  const metaTreePtrT name = childByKey(node, "NAME");
  return name ? str(metaObjStrC(name, 0).get()) : std::string("?");
}

// A document registered under "m3dDocumentC" only (as the parametric document is): its documents
// are itself and, in child order, those of its child documents, reached again through the
// forwarding, so a document inside a document of this class binds the same prototype twice.
// collectPartNodes throws on a document with a "THROW" child; the other operations record the call.
class testDocC : public m3dDocumentC {
 public:
  static mzComStringC keyName() { return mzComStringC("TSTDOC", -1); }
  META_VIEW_FORMS(testDocC, m3dDocumentC)
  ~testDocC() override = default;

  // Returns the node itself first, then the documents of its children in child order. For kNested
  // that gives outer, p1, inner, p2, p3.
  pageMemC<metaTreePtrT> collectDocumentNodes() override {
    // Saved up front because the call for a nested TSTDOC binds this very object to the inner node
    // for a while.
    const metaTreePtrT self = getNode();
    pageMemC<metaTreePtrT> nodes;
    nodes.add(self);
    for (metaTreePtrT c = metaTreeGetFirstChild(self); c; c = metaTreeGetNextSibling(c)) {
      // Children whose key has no document class, such as NAME or UNREGISTERED, are skipped
      // together with whatever they contain.
      if (!m3dDocumentC::findImplementation(c)) continue;
      // Goes through a fresh view rather than calling this method directly, so that the class is
      // chosen by the child's key: a PART gets the part class, a TSTDOC comes back to this object.
      const pageMemC<metaTreePtrT> inner = m3dDocumentC(c, 0).collectDocumentNodes();
      // After the inner call this object must be bound to the outer node again. A mismatch is
      // written to g_calls, which the nesting test expects to stay empty.
      if (getNode() != self) g_calls.push_back("outer node lost in " + docName(self));
      for (int32_t i = 0; i < inner.count(); ++i) nodes.add(inner[i]);
    }
    return nodes;
  }
  pageMemC<metaTreePtrT> collectPartNodes() override {
    // Recorded before the throw, so the log also shows the call that failed.
    record("collectPartNodes");
    if (childByKey(getNode(), "THROW")) throw std::runtime_error("part nodes failed");
    // Descends into TSTDOC children alone, which is enough to carry an exception through two
    // nested bindings. The returned list is empty in any case; the calls are what the tests look
    // at.
    for (metaTreePtrT c = metaTreeGetFirstChild(getNode()); c; c = metaTreeGetNextSibling(c))
      if (metaObjectC(c, 0).isKey(keyName())) m3dDocumentC(c, 0).collectPartNodes();
    return {};
  }
  void collectCosmeticSketches(const matrixC4x4<double>&, metaObjectC&) override { record("collectCosmeticSketches"); }
  void collectAxes(const matrixC4x4<double>&, pageMemC<m3dFeatAxisS>&, int32_t) override { record("collectAxes"); }
  void convertUnitBase(double, bool) override { record("convertUnitBase"); }
  void expandPatterns(bool) override { record("expandPatterns"); }
  void expandBodyCopies(bool) override { record("expandBodyCopies"); }
  void expandSweepCopies(bool) override { record("expandSweepCopies"); }
  void expandDrafts(bool) override { record("expandDrafts"); }
  m3dDocAttrC getAttributes() override {
    record("getAttributes");
    // Creates a child with a key of its own, so a caller can tell this result from the default,
    // which is a view without a node.
    return m3dDocAttrC(metaObjectC(getNode(), 0).getOrCreateChild("TSTATTR"), 0);
  }
  m3dDocPrefsC getPreferences() override {
    record("getPreferences");
    return m3dDocPrefsC(metaObjectC(metaObjectC(getNode(), 0).getOrCreateChild("TSTPREFS"), 0), 0);
  }

 private:
  // Adds an entry such as "collectAxes D". The name comes from the node bound at that moment, so
  // the log proves both which operation ran and on which node.
  void record(const char* operation) { g_calls.push_back(std::string(operation) + " " + docName(getNode())); }
};

// The quoted name is the interface under which the document lookups search. Since the class is not
// entered under the geometric interface, scale and transform do not find it, and one of the tests
// below relies on that.
META_REGISTER_HELPER_UNCHECKED(testDocC, m3dGeomOpBaseC, "m3dDocumentC")

// The calling thread's prototype of the test class.
testDocC* testPrototype() {
  // The probe node serves only to look up the key. The prototype is not bound to it, so it can be
  // released at once, and it has to be, because the fixture counts the nodes. The result is null
  // if the class is not registered.
  const metaTreePtrT probe = metaTreeFromString(s("TSTDOC"));
  testDocC* prototype = dynamic_cast<testDocC*>(m3dDocumentC::findImplementation(probe));
  metaTreeReleaseNode(probe);
  return prototype;
}

// Runs every document operation after scale and transform on the view.
void callEachOperation(m3dDocumentC& doc, metaObjectC& target, pageMemC<m3dFeatAxisS>& axes,
                       pageMemC<metaTreePtrT>* partNodes = nullptr, pageMemC<metaTreePtrT>* docNodes = nullptr) {
  // The calls run in a fixed order, and a test compares the log against it, so a reordering here
  // must be repeated there. The attribute and preference getters are left to the tests. The two
  // optional pointers receive the node lists; without them the lists are dropped.
  const matrixC4x4<double> frame;
  pageMemC<metaTreePtrT> p = doc.collectPartNodes();
  pageMemC<metaTreePtrT> d = doc.collectDocumentNodes();
  if (partNodes) *partNodes = std::move(p);
  if (docNodes) *docNodes = std::move(d);
  doc.collectCosmeticSketches(frame, target);
  doc.collectAxes(frame, axes, 1);
  doc.convertUnitBase(10.0, true);
  doc.expandPatterns(true);
  doc.expandBodyCopies(true);
  doc.expandSweepCopies(true);
  doc.expandDrafts(true);
}

// Fixture of the document tests. It empties g_calls before a test because the log is global and
// would otherwise still hold entries of the test before.
class Document3d : public MetaTest {
 protected:
  void SetUp() override {
    MetaTest::SetUp();
    g_calls.clear();
  }
};

// ---- number, name, accessor children --------------------------------------------------------------

TEST_F(Document3d, DocNumberReadsZeroWhenMissingAndLeavesTheKeyNode) {
  metaTreePtrT doc = parse("PART { ITEMS }");
  m3dDocumentC view(doc, 0);
  // Starts as true so that the false expected below must have been written by the call.
  bool ok = true;
  EXPECT_EQ(view.getDocNumber(&ok), 0);
  EXPECT_FALSE(ok);
  // The failed read leaves a DOCNR without a value behind the existing children.
  EXPECT_EQ(textOf(doc), textOf(parse("PART { ITEMS DOCNR }")));

  view.setDocNumber(7);
  view.setDocNumber(-3);
  EXPECT_EQ(view.getDocNumber(&ok), -3);
  EXPECT_TRUE(ok);
  EXPECT_EQ(textOf(doc), textOf(parse("PART { ITEMS DOCNR { -3 } }"))) << "the value is replaced, not added";

  // A view without a node reads 0 with ok false, and setting a number on it must simply have no
  // effect.
  m3dDocumentC none;
  EXPECT_EQ(none.getDocNumber(&ok), 0);
  EXPECT_FALSE(ok);
  none.setDocNumber(4);
}

TEST_F(Document3d, NameReadsEmptyWhenMissing) {
  metaTreePtrT named = parse("PART { NAME { \"Bolt\" } }");
  metaTreePtrT unnamed = parse("PART { }");
  // Starts as false, the opposite of the first expected result; the later calls then have to set
  // it back.
  bool ok = false;
  EXPECT_EQ(str(m3dDocumentC(named, 0).getName(&ok)), "Bolt");
  EXPECT_TRUE(ok);
  EXPECT_EQ(str(m3dDocumentC(unnamed, 0).getName(&ok)), "");
  EXPECT_FALSE(ok);
  EXPECT_NE(childByKey(unnamed, "NAME"), nullptr) << "the key node is created";
  EXPECT_EQ(str(m3dDocumentC().getName(&ok)), "");
  EXPECT_FALSE(ok);
}

TEST_F(Document3d, AccessorChildrenAreCreatedByGetOnlyAndFoundAgain) {
  // The getters return different view types, so a small lambda reduces each to its node. The has
  // functions share one signature and can be held as member pointers.
  struct Accessor {
    const char* key;
    bool (m3dDocumentC::*has)() const;
    metaTreePtrT (*get)(m3dDocumentC&);
  };
  const Accessor accessors[] = {
      {"ANNOTATIONSETS", &m3dDocumentC::hasAnnotationSets,
       [](m3dDocumentC& d) { return d.getAnnotationSets().getNode(); }},
      {"CONNECT", &m3dDocumentC::hasConnections, [](m3dDocumentC& d) { return d.getConnections().getNode(); }},
      {"BBOX3D", &m3dDocumentC::hasBoundingBox, [](m3dDocumentC& d) { return d.getBoundingBox().getNode(); }},
      {"GEOMREPS", &m3dDocumentC::hasGeomRepresentations,
       [](m3dDocumentC& d) { return d.getGeomRepresentations().getNode(); }},
  };
  for (const Accessor& a : accessors) {
    SCOPED_TRACE(a.key);
    // Parsed anew for each accessor, so the child made for one key cannot disturb the sibling and
    // count checks of the next.
    metaTreePtrT doc = parse("ASSEMBLY { NAME { \"A\" } }");
    m3dDocumentC view(doc, 0);
    const std::string before = textOf(doc);
    EXPECT_FALSE((view.*a.has)());
    EXPECT_EQ(textOf(doc), before) << "has creates nothing";

    const metaTreePtrT made = a.get(view);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(nameOf(made), a.key);
    EXPECT_EQ(metaTreeGetNextSibling(childByKey(doc, "NAME")), made) << "appended as the last child";
    EXPECT_TRUE((view.*a.has)());
    EXPECT_EQ(a.get(view), made) << "the existing child is found again";
    // NAME plus the one created child: the repeated get did not add a second.
    EXPECT_EQ(metaObjectC(doc, 0).getChildCount(), 2);

    // Without a node there is no parent to create the child under, so has gives false and get
    // returns a view whose node is null.
    m3dDocumentC none;
    EXPECT_FALSE((none.*a.has)());
    EXPECT_EQ(a.get(none), nullptr);
  }
}

TEST_F(Document3d, IsPartComparesTheKeyExactly) {
  // The last two keys are near misses: "part" differs in case alone, and TSTDOC is a registered
  // document but no part.
  metaTreePtrT root = parse("R { PART ASSEMBLY part TSTDOC }");
  const bool expected[] = {true, false, false, false};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(m3dDocumentC(child(root, i), 0).isPart(), expected[i]) << i;
  EXPECT_FALSE(m3dDocumentC().isPart());
}

// ---- forwarding -----------------------------------------------------------------------------------

TEST_F(Document3d, FindImplementationGivesTheUnboundPrototypeOfTheKey) {
  // The four children cover a library class, the test class, a key without a class, and a bare
  // value that has no key at all.
  metaTreePtrT root = parse("R { PART { } TSTDOC { } UNREGISTERED { } 9 }");
  m3dDocumentC* part = m3dDocumentC::findImplementation(child(root, 0));
  ASSERT_NE(part, nullptr);
  EXPECT_NE(dynamic_cast<m3dPartC*>(part), nullptr);
  // The lookup only chooses the class. Binding the prototype to a node, and restoring it
  // afterwards, is left to the forwarding.
  EXPECT_EQ(part->getNode(), nullptr) << "not bound to the node";
  EXPECT_EQ(m3dDocumentC::findImplementation(child(root, 0)), part) << "one prototype a thread";
  EXPECT_NE(dynamic_cast<testDocC*>(m3dDocumentC::findImplementation(child(root, 1))), nullptr);
  EXPECT_EQ(m3dDocumentC::findImplementation(child(root, 2)), nullptr);
  EXPECT_EQ(m3dDocumentC::findImplementation(child(root, 3)), nullptr) << "a node without a name";
  EXPECT_EQ(m3dDocumentC::findImplementation(nullptr), nullptr);
  // Registering the name again must give the index already in use, so lookups and registrations by
  // that name meet in the same place.
  EXPECT_EQ(m3dDocumentC::interfaceIndex(), metaObjectInterfaceHlpGlbC::instance().registerInterface("m3dDocumentC"));
}

TEST_F(Document3d, EachOperationReachesItsOwnImplementation) {
  metaTreePtrT doc = parse("TSTDOC { NAME { \"D\" } }");
  m3dDocumentC view(doc, 0);
  metaTreePtrT target = parse("ANNOTATIONSETCOSDRAWS");
  metaObjectC targetView(target, 0);
  pageMemC<m3dFeatAxisS> axes;
  callEachOperation(view, targetView, axes);
  EXPECT_TRUE(view.getAttributes().isValid());
  const metaTreePtrT prefs = view.getPreferences().getNode();
  // The view has to point at the child made by the test class, which shows that its own result was
  // handed back and not the default.
  EXPECT_EQ(prefs, childByKey(doc, "TSTPREFS"));
  // The comparison covers order and count as well as names, so an operation forwarded twice or to
  // the wrong function fails here. collectDocumentNodes is absent because the test class does not
  // record it.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"collectPartNodes D", "collectCosmeticSketches D", "collectAxes D",
                                               "convertUnitBase D", "expandPatterns D", "expandBodyCopies D",
                                               "expandSweepCopies D", "expandDrafts D", "getAttributes D",
                                               "getPreferences D"}));
  // Once the calls are over, the shared prototype must be bound to no node again.
  EXPECT_EQ(testPrototype()->getNode(), nullptr);
}

// A document class registered under the document interface only (as the parametric document is)
// is reached by the document operations, but a plain document view's scale and transform find
// nothing under the geometric interface: 0 and no change.
TEST_F(Document3d, ScaleAndTransformOfADocumentRegisteredOnlyAsDocumentDoNothing) {
  metaTreePtrT doc = parse("TSTDOC { NAME { \"D\" } MAT { 1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1 } }");
  const std::string before = textOf(doc);
  m3dDocumentC view(doc, 0);
  matrixC4x4<double> m;
  m.setTranslation({5, 0, 0});
  EXPECT_EQ(view.scale(2.0), 0);
  EXPECT_EQ(view.transform(m), 0);
  EXPECT_EQ(textOf(doc), before);
  // The counterpart to the two zeros: the same view does reach the class through a document
  // operation, so the zeros come from the interface and not from a missing registration.
  view.convertUnitBase(10.0, true);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"convertUnitBase D"}));
}

TEST_F(Document3d, UnregisteredKeyOrNoNodeGivesTheDefaultsAndChangesNothing) {
  metaTreePtrT doc = parse("UNREGISTERED { NAME { \"U\" } ITEMS { BASE } }");
  const std::string before = textOf(doc);
  metaTreePtrT target = parse("ANNOTATIONSETCOSDRAWS { }");
  metaObjectC targetView(target, 0);
  // Runs the same checks on a node with an unregistered key and on a view without a node, because
  // both must end in the same defaults.
  for (m3dDocumentC view : {m3dDocumentC(doc, 0), m3dDocumentC()}) {
    pageMemC<m3dFeatAxisS> axes;
    pageMemC<metaTreePtrT> partNodes, docNodes;
    callEachOperation(view, targetView, axes, &partNodes, &docNodes);
    EXPECT_EQ(partNodes.count(), 0);
    EXPECT_EQ(docNodes.count(), 0);
    EXPECT_EQ(axes.count(), 0);
    EXPECT_FALSE(view.getAttributes().isValid());
    EXPECT_FALSE(view.getPreferences().isValid());
    EXPECT_EQ(view.scale(2.0), 0);
    EXPECT_EQ(view.transform(matrixC4x4<double>()), 0);
    EXPECT_EQ(view.numberDocuments(1), 0) << "nothing numbered: first - 1";
    // A document without a number reads as 0, but here the walk yields no documents, so even 0
    // finds nothing.
    EXPECT_EQ(view.findDocumentNodeByNumber(0), nullptr);
  }
  // The defaults must not create key nodes either, so the text is compared after the full round of
  // calls.
  EXPECT_EQ(textOf(doc), before);
  EXPECT_EQ(textOf(target), "ANNOTATIONSETCOSDRAWS");
  EXPECT_TRUE(g_calls.empty());

  // Reading through the default attribute and preference views gives the defaults.
  EXPECT_EQ(m3dDocumentC(doc, 0).getPreferences().getUnitBase(), 0.0);
  EXPECT_FALSE(m3dDocumentC(doc, 0).getAttributes().getDocumentNamePrefix().isValid());
}

// A document inside a document of the same class: the inner call binds the busy prototype again
// and gives it back the outer node, which it gives back in turn at the end.
constexpr const char* kNested =
    "TSTDOC { NAME { \"outer\" } PART { NAME { \"p1\" } }"
    " TSTDOC { NAME { \"inner\" } PART { NAME { \"p2\" } } UNREGISTERED { NAME { \"u\" } }"
    " PART { NAME { \"p3\" } } } }";

TEST_F(Document3d, NestedForwardingOnOnePrototypeRestoresEachNode) {
  metaTreePtrT doc = parse(kNested);
  testDocC* prototype = testPrototype();
  ASSERT_NE(prototype, nullptr);
  metaTreePtrT earlier = parse("EARLIER");
  // Binds the prototype beforehand, as if a call on it were already running. Forwarding then has
  // to restore this node; one that merely reset the binding to null would fail the check below.
  prototype->setNode(earlier, 0);

  const pageMemC<metaTreePtrT> nodes = m3dDocumentC(doc, 0).collectDocumentNodes();
  std::vector<std::string> names;
  for (int32_t i = 0; i < nodes.count(); ++i) names.push_back(docName(nodes[i]));
  EXPECT_EQ(names, (std::vector<std::string>{"outer", "p1", "inner", "p2", "p3"}));
  // An entry "outer node lost in ..." would show up here; the test class adds it when an inner
  // call does not give the node back.
  EXPECT_EQ(g_calls, std::vector<std::string>{}) << "the outer node was kept through each inner call";
  EXPECT_EQ(prototype->getNode(), earlier);
  // The prototype outlives the test, and other tests expect to find it unbound.
  prototype->setNode(nullptr, 0);
}

TEST_F(Document3d, ThrowingImplementationPassesTheExceptionOnAfterRestoringThePrototype) {
  metaTreePtrT flat = parse("TSTDOC { NAME { \"a\" } THROW }");
  metaTreePtrT nested = parse("TSTDOC { NAME { \"outer\" } TSTDOC { NAME { \"inner\" } THROW } }");
  testDocC* prototype = testPrototype();
  // The flat document throws below one binding, the nested one below two, so in the second case
  // the exception has to undo the inner and then the outer binding.
  for (metaTreePtrT doc : {flat, nested}) {
    m3dDocumentC view(doc, 0);
    EXPECT_THROW(view.collectPartNodes(), std::runtime_error);
    EXPECT_EQ(prototype->getNode(), nullptr) << nameOf(doc);
  }
  // Three entries: one for the flat document, then outer and inner. The outer call is logged
  // before it descends to the one that throws.
  EXPECT_EQ(g_calls,
            (std::vector<std::string>{"collectPartNodes a", "collectPartNodes outer", "collectPartNodes inner"}));
  // The prototype works normally afterwards.
  EXPECT_EQ(m3dDocumentC(flat, 0).collectDocumentNodes().count(), 1);
}

// ---- numbering and lookup by number ----------------------------------------------------------------

std::vector<std::string> docNumbers(const pageMemC<metaTreePtrT>& nodes) {
  // Uses the text of the whole DOCNR node, so a number that was added instead of replaced would
  // show as a second value.
  std::vector<std::string> out;
  for (int32_t i = 0; i < nodes.count(); ++i) out.push_back(textOf(childByKey(nodes[i], "DOCNR")));
  return out;
}

TEST_F(Document3d, NumberDocumentsNumbersEveryDocumentInWalkOrder) {
  metaTreePtrT doc = parse(kNested);
  m3dDocumentC view(doc, 0);
  // The result is the last number given out, first + count - 1: five documents from 1 end at 5,
  // and from -2 they end at 2.
  EXPECT_EQ(view.numberDocuments(1), 5);
  const pageMemC<metaTreePtrT> nodes = view.collectDocumentNodes();
  EXPECT_EQ(docNumbers(nodes),
            (std::vector<std::string>{"DOCNR { 1 }", "DOCNR { 2 }", "DOCNR { 3 }", "DOCNR { 4 }", "DOCNR { 5 }"}));
  EXPECT_EQ(childByKey(childByKey(childByKey(doc, "TSTDOC"), "UNREGISTERED"), "DOCNR"), nullptr)
      << "no document, no number";

  // Numbering again replaces the numbers; a negative start is taken as it is.
  EXPECT_EQ(view.numberDocuments(-2), 2);
  EXPECT_EQ(m3dDocumentC(nodes[0], 0).getDocNumber(), -2);
  EXPECT_EQ(m3dDocumentC(nodes[4], 0).getDocNumber(), 2);

  // A single part numbers itself.
  metaTreePtrT part = parse("PART { }");
  EXPECT_EQ(m3dDocumentC(part, 0).numberDocuments(7), 7);
  EXPECT_EQ(m3dDocumentC(part, 0).getDocNumber(), 7);
}

TEST_F(Document3d, FindDocumentNodeByNumberTakesTheFirstInWalkOrder) {
  metaTreePtrT doc = parse(
      "TSTDOC { NAME { \"outer\" } DOCNR { 4 } PART { NAME { \"p1\" } DOCNR { 2 } }"
      " TSTDOC { NAME { \"inner\" } DOCNR { 2 } PART { NAME { \"p2\" } } PART { NAME { \"p3\" } DOCNR { 9 } } } }");
  m3dDocumentC view(doc, 0);
  // Number 2 occurs twice, on p1 and on inner; p1 wins because it comes earlier in the walk. 3 and
  // -1 belong to no document and give null.
  const struct {
    int32_t number;
    const char* found;
  } cases[] = {
      {4, "outer"}, {2, "p1"}, {9, "p3"}, {0, "p2"},  // p2 has no number: it reads 0
      {3, nullptr}, {-1, nullptr},
  };
  for (const auto& c : cases) {
    const metaTreePtrT node = view.findDocumentNodeByNumber(c.number);
    // The inner condition keeps docName away from a null node, so a failed lookup shows as "null"
    // in the message.
    if (c.found)
      EXPECT_EQ(node ? docName(node) : "null", c.found) << c.number;
    else
      EXPECT_EQ(node, nullptr) << c.number;
  }
}

// Assemblies number and find their member documents through the document interface; an assembly
// inside an assembly binds the assembly prototype twice.
TEST_F(Document3d, AssembliesNumberAndFindTheirNestedDocuments) {
  metaTreePtrT doc = parse(
      "ASSEMBLY { NAME { \"A\" } MEMBER { PART { NAME { \"P1\" } } }"
      " MEMBER { ASSEMBLY { NAME { \"A2\" } MEMBER { PART { NAME { \"P2\" } } }"
      " MEMBER { PART { NAME { \"P3\" } } } } } }");
  m3dDocumentC* prototype = m3dDocumentC::findImplementation(doc);
  ASSERT_NE(dynamic_cast<m3dAsmC*>(prototype), nullptr);
  metaTreePtrT earlier = parse("EARLIER");
  // Binds the shared assembly prototype to an unrelated node first, so the later checks can tell
  // restoring from clearing.
  prototype->setNode(earlier, 0);

  m3dDocumentC view(doc, 0);
  const pageMemC<metaTreePtrT> nodes = view.collectDocumentNodes();
  std::vector<std::string> names;
  for (int32_t i = 0; i < nodes.count(); ++i) names.push_back(docName(nodes[i]));
  // The MEMBER nodes between the documents do not appear in the list. A2 comes before its own
  // parts, so the numbers below give P2 the 4.
  EXPECT_EQ(names, (std::vector<std::string>{"A", "P1", "A2", "P2", "P3"}));
  EXPECT_EQ(prototype->getNode(), earlier);

  EXPECT_EQ(view.numberDocuments(1), 5);
  EXPECT_EQ(docNumbers(nodes),
            (std::vector<std::string>{"DOCNR { 1 }", "DOCNR { 2 }", "DOCNR { 3 }", "DOCNR { 4 }", "DOCNR { 5 }"}));
  EXPECT_EQ(docName(view.findDocumentNodeByNumber(4)), "P2");
  EXPECT_EQ(view.findDocumentNodeByNumber(6), nullptr);
  // Numbering and lookup walk the nested assemblies as well, so the binding is checked once more
  // after both.
  EXPECT_EQ(prototype->getNode(), earlier);
  prototype->setNode(nullptr, 0);
}

// ---- attribute and preference views ------------------------------------------------------------------

TEST_F(Document3d, DocumentNamePrefixIsTheAttributesStringList) {
  metaTreePtrT attrs = parse("ATTR { DOCNAMEPRE { \"A-\" \"B-\" } }");
  const mDocumentNamePrefixC prefix = m3dDocAttrC(attrs, 0).getDocumentNamePrefix();
  // The view refers to the child of the parsed tree, and it stays usable after the temporary
  // attribute view has gone.
  EXPECT_EQ(prefix.getNode(), childByKey(attrs, "DOCNAMEPRE"));
  pageMemC<mzComStringC> all;
  prefix.getAll(all);
  ASSERT_EQ(all.count(), 2);
  EXPECT_EQ(str(all[0]), "A-");
  EXPECT_EQ(str(all[1]), "B-");
  EXPECT_EQ(str(mDocumentNamePrefixC::keyName()), "DOCNAMEPRE");

  metaTreePtrT bare = parse("ATTR { }");
  m3dDocAttrC view(bare, 0);
  // The first access creates the missing list node, empty. The second must return the same node,
  // and the list then counts 0 strings.
  const metaTreePtrT made = view.getDocumentNamePrefix().getNode();
  EXPECT_EQ(textOf(bare), textOf(parse("ATTR { DOCNAMEPRE }")));
  EXPECT_EQ(view.getDocumentNamePrefix().getNode(), made);
  EXPECT_EQ(view.getDocumentNamePrefix().count(), 0);
}

TEST_F(Document3d, PreferencesFromAnotherViewShareOrAdoptItsNode) {
  metaTreePtrT prefs = parse("PREFS { UNITBASE { 25.4 } }");
  const metaObjectC other(prefs, 0);
  // With 0 as second argument the new view shares the node of the other one and does not own it,
  // so the node remains after both views end.
  const m3dDocPrefsC shared(other, 0);
  EXPECT_EQ(shared.getNode(), prefs);
  EXPECT_FALSE(shared.isOwned());
  EXPECT_EQ(m3dDocPrefsC(shared).getUnitBase(), 25.4);

  // Adopting a free node: the view releases it (the fixture counts the nodes).
  const metaObjectC free(metaTreeFromString(s("PREFS { UNITBASE { 1 } }")), 0);
  { const m3dDocPrefsC adopter(free, 1); EXPECT_TRUE(adopter.isOwned()); }

  // Asking for ownership has no effect when the source view has no node: the result is simply
  // invalid.
  EXPECT_FALSE(m3dDocPrefsC(metaObjectC(), 1).isValid());
}

}  // namespace
