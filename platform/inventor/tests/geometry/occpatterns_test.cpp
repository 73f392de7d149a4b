// Occurrence patterns through the client wrappers: a bolt patterned on a plate's 2 × 2 hole grid
// through the grid's proxy (copies at the hole centres in assembly space, following the grid,
// saved and opened again, refused input), and an assembly's occurrences, constraints and patterns
// in aborted transactions.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/inventor/testing/part_calls.h"
#include "platform/inventor/testing/part_kit.h"

using namespace inventor;

namespace {

using namespace hostPartKit;

hostMatrixT matrixOf(const MatrixPtr& m) {
  hostMatrixT out{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[r][c] = m.Cell(r + 1, c + 1);
  return out;
}

void expectMatrix(const hostMatrixT& got, const hostMatrixT& want, const std::string& what) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[r][c], want[r][c], 1e-9) << what << " [" << r << "][" << c << "]";
}

// The plate is placed turned 90° about z and moved by (100, 50, 20): a plate point (x, y, z) lands
// at (100 − y, 50 + x, 20 + z).
constexpr hostMatrixT kPlateAt{{{0, -1, 0, 100}, {1, 0, 0, 50}, {0, 0, 1, 20}, {0, 0, 0, 1}}};
// The bolt's own axis is +z; it is placed upside down (180° about x) on the first hole's centre,
// plate (5, 5, 0) → (95, 55, 20).
constexpr hostMatrixT boltAt(double x, double y, double z) { return {{{1, 0, 0, x}, {0, -1, 0, y}, {0, 0, -1, z}, {0, 0, 0, 1}}}; }

struct plateAssemblyS {
  partS plate;
  std::filesystem::path plateFile, boltFile;
  AssemblyDocumentPtr doc;
  AssemblyComponentDefinitionPtr def;
  ComponentOccurrencePtr plateOcc, bolt;

  // The plate: 40 × 30 × 10 with a hole of radius 1 at (5, 5) repeated 2 × 2 at 10 along x and 8
  // along y: hole centres (5, 5), (15, 5), (5, 13), (15, 13) for elements 1 to 4. The bolt: a
  // cylinder of radius 0.9, 12 long.
  explicit plateAssemblyS(const hostFixtureC& fx)
      : plate(fx), plateFile(fx.target("Plate.ipt")), boltFile(fx.target("Bolt.ipt")) {
    plate.extrude(plate.rectangle(plate.plane(3), 0, 0, 40, 30), 10.0);
    PartFeaturePtr hole = plate.extrude(plate.circle(plate.plane(3), 5, 5, 1), 30.0, kCut, kSymmetric);
    ObjectCollectionPtr parents = plate.app.TransientObjects().CreateObjectCollection();
    parents.Add(hole);
    plate.def.Features().RectangularPatternFeatures().Add(
        parents, plate.def.WorkAxes().Item(1), true, 2, 10.0, kSpacingDefault, hostMissing(), plate.def.WorkAxes().Item(2),
        true, 2, 8.0, kSpacingDefault, hostMissing(), kComputeOptimized, kOrientationIdentical);
    // Kept open: a part opened from its file alone has its solids but not its features.
    plate.doc.SaveAs(plateFile.u16string(), false);
    {
      partS boltPart(fx);
      boltPart.extrude(boltPart.circle(boltPart.plane(3), 0, 0, 0.9), 12.0);
      boltPart.doc.SaveAs(boltFile.u16string(), false);
      boltPart.doc.Close(true);
    }
    doc = AssemblyDocumentPtr(plate.app.Documents().Add(kAssembly, u"", true));
    def = doc.ComponentDefinition();
    plateOcc = place(plateFile, kPlateAt);
    bolt = place(boltFile, boltAt(95, 55, 20));
  }
  MatrixPtr matrix(const hostMatrixT& m) const {
    MatrixPtr out = plate.tg.CreateMatrix();
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) out.SetCell(r + 1, c + 1, m[r][c]);
    return out;
  }
  ComponentOccurrencePtr place(const std::filesystem::path& file, const hostMatrixT& m) const {
    return def.Occurrences().Add(file.u16string(), matrix(m));
  }
  PartComponentDefinitionPtr plateDef() const { return PartComponentDefinitionPtr(plateOcc.Definition()); }
  RectangularPatternFeaturePtr grid() const {
    return RectangularPatternFeaturePtr(plateDef().Features().RectangularPatternFeatures().Item(1));
  }
  hostPtrC proxyOf(const hostPtrC& native) const {
    VARIANT made;
    VariantInit(&made);
    plateOcc.CreateGeometryProxy(native, &made);
    return hostPtrC(_variant_t(made, false));
  }
  ObjectCollectionPtr parents(std::initializer_list<ComponentOccurrencePtr> occs) const {
    ObjectCollectionPtr c = plate.app.TransientObjects().CreateObjectCollection();
    for (const auto& o : occs) c.Add(o);
    return c;
  }
  FeatureBasedOccurrencePatternPtr pattern() const {
    return def.OccurrencePatterns().AddFeatureBasedPattern(parents({bolt}), proxyOf(grid()));
  }
  hostMatrixT at(const char16_t* name) const {
    return matrixOf(ComponentOccurrencePtr(def.Occurrences().Item(name)).Transformation());
  }
};

// Copies by element: names and the hand-computed hole centres in assembly space.
struct copyS {
  const char16_t* name;
  int32_t element;
  double x, y;
};
// Plate (15, 5) → (95, 65); (5, 13) → (87, 55); (15, 13) → (87, 65); all at z 20.
constexpr copyS kCopies[] = {{u"Bolt:2", 2, 95, 65}, {u"Bolt:3", 3, 87, 55}, {u"Bolt:4", 4, 87, 65}};

TEST(OccurrencePatterns, FeatureBasedPatternPutsACopyOnEveryHoleOfTheGrid) {
  hostFixtureC fx;
  plateAssemblyS a(fx);
  RectangularPatternFeatureProxyPtr proxy(a.proxyOf(a.grid()));
  EXPECT_TRUE(RectangularPatternFeaturePtr(proxy.NativeObject()) == a.grid());
  EXPECT_TRUE(ComponentOccurrencePtr(proxy.ContainingOccurrence()) == a.plateOcc);
  EXPECT_TRUE(hostPtrC(a.proxyOf(a.grid())) == hostPtrC(proxy));  // one proxy per occurrence and feature

  // The lookup a placement runs from a picked hole's feature: its parent is the part's
  // definition, whose grid (by object type) repeats it.
  PartFeaturePtr hole(a.plateDef().Features().Item(2));
  ASSERT_TRUE(PartComponentDefinitionPtr(hole.Parent()) == a.plateDef());
  EXPECT_EQ(a.grid().Type(), 83913728);
  EXPECT_TRUE(PartFeaturePtr(ObjectCollectionPtr(a.grid().ParentFeatures()).Item(1)) == hole);

  FeatureBasedOccurrencePatternPtr p = a.pattern();
  EXPECT_EQ(str(p.Name()), u"Component Pattern 1:1");
  EXPECT_TRUE(hostPtrC(p.ParentFeature()) == hostPtrC(proxy));
  EXPECT_EQ(a.def.OccurrencePatterns().Count(), 1);
  EXPECT_TRUE(FeatureBasedOccurrencePatternPtr(a.def.OccurrencePatterns().Item(u"Component Pattern 1:1")) == p);
  ASSERT_EQ(a.def.Occurrences().Count(), 5);
  expectMatrix(a.at(u"Bolt:1"), boltAt(95, 55, 20), "the parent stays");
  for (const copyS& c : kCopies) expectMatrix(a.at(c.name), boltAt(c.x, c.y, 20), hostUtf8(c.name));

  OccurrencePatternElementsPtr elements = p.OccurrencePatternElements();
  ASSERT_EQ(elements.Count(), 4);
  OccurrencePatternElementPtr first(elements.Item(1));
  EXPECT_EQ(first.Index(), 1);
  EXPECT_TRUE(ComponentOccurrencePtr(ObjectCollectionPtr(first.Occurrences()).Item(1)) == a.bolt);
  expectMatrix(matrixOf(first.Transform()), {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}, "element 1");
  for (int32_t i = 2; i <= 4; ++i) {
    OccurrencePatternElementPtr e(elements.Item(i));
    const copyS& c = kCopies[i - 2];
    EXPECT_EQ(e.Index(), c.element);
    EXPECT_EQ(str(e.Name()), u"Element:" + hostUtf16(std::to_string(c.element)));
    ObjectCollectionPtr occs = e.Occurrences();
    ASSERT_EQ(occs.Count(), 1);
    EXPECT_EQ(str(ComponentOccurrencePtr(occs.Item(1)).Name()), c.name);
    // The element's motion: the translation from the first hole to its own.
    const hostMatrixT shift{{{1, 0, 0, c.x - 95}, {0, 1, 0, c.y - 55}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    expectMatrix(matrixOf(e.Transform()), shift, "element transform");
  }
  ObjectCollectionPtr parents = p.ParentComponents();
  ASSERT_EQ(parents.Count(), 1);
  EXPECT_TRUE(ComponentOccurrencePtr(parents.Item(1)) == a.bolt);
  // Four bolts weigh four times one: the copies are placed bodies like any other.
  const double bolt = 3.141592653589793 * 0.81 * 12.0;
  const double plate = 40.0 * 30 * 10 - 4 * 3.141592653589793 * 10.0;
  EXPECT_NEAR(a.def.MassProperties().Volume(), plate + 4 * bolt, 1e-6);
}

// The copies follow the grid: its holder moved, one of its elements suppressed and back, after
// the assembly's update; a deleted pattern takes its copies, not its parent.
TEST(OccurrencePatterns, CopiesFollowTheGridAndGoWithThePattern) {
  hostFixtureC fx;
  plateAssemblyS a(fx);
  FeatureBasedOccurrencePatternPtr p = a.pattern();
  // Plate moved by (0, 0, 5) and the bolt with it.
  constexpr hostMatrixT raised{{{0, -1, 0, 100}, {1, 0, 0, 50}, {0, 0, 1, 25}, {0, 0, 0, 1}}};
  a.plateOcc.SetTransformation(a.matrix(raised));
  a.bolt.SetTransformation(a.matrix(boltAt(95, 55, 25)));
  a.doc.Update();
  for (const copyS& c : kCopies) expectMatrix(a.at(c.name), boltAt(c.x, c.y, 25), hostUtf8(c.name));

  FeaturePatternElementPtr third(a.grid().PatternElements().Item(3));
  third.putSuppressed(true);
  a.doc.Update();
  EXPECT_EQ(a.def.Occurrences().Count(), 4);
  EXPECT_EQ(p.OccurrencePatternElements().Count(), 3);
  EXPECT_EQ(errorOf([&] { a.def.Occurrences().Item(u"Bolt:3"); }), E_INVALIDARG);
  third.putSuppressed(false);
  EXPECT_EQ(p.OccurrencePatternElements().Count(), 4);  // reading the elements updates them
  expectMatrix(a.at(u"Bolt:5"), boltAt(87, 55, 25), "the new copy of element 3");

  // The parent replaced by a longer stud: its copies place the stud too.
  const std::filesystem::path studFile = fx.target("Stud.ipt");
  {
    partS stud(fx);
    stud.extrude(stud.circle(stud.plane(3), 0, 0, 0.9), 20.0);
    stud.doc.SaveAs(studFile.u16string(), false);
    stud.doc.Close(true);
  }
  a.bolt.Replace(studFile.u16string(), false);
  a.doc.Update();
  for (const char16_t* name : {u"Bolt:2", u"Bolt:4", u"Bolt:5"})
    EXPECT_EQ(str(ComponentDefinitionPtr(ComponentOccurrencePtr(a.def.Occurrences().Item(name)).Definition()).Document().FullFileName()),
              std::filesystem::absolute(studFile).u16string())
        << hostUtf8(name);

  // A copy deleted by the caller is not made again.
  ComponentOccurrencePtr(a.def.Occurrences().Item(u"Bolt:2")).Delete();
  a.doc.Update();
  EXPECT_EQ(a.def.Occurrences().Count(), 4);

  p.Delete();
  EXPECT_EQ(a.def.OccurrencePatterns().Count(), 0);
  ASSERT_EQ(a.def.Occurrences().Count(), 2);
  EXPECT_EQ(str(ComponentOccurrencePtr(a.def.Occurrences().Item(2)).Name()), u"Bolt:1");
  EXPECT_EQ(errorOf([&] { p.Name(); }), E_FAIL);
}

TEST(OccurrencePatterns, SavedAndOpenedAgainThePatternAndItsCopiesAreThere) {
  hostFixtureC fx;
  std::filesystem::path file = fx.target("Plate bolts.iam");
  plateAssemblyS a(fx);
  a.pattern();
  a.doc.SaveAs(file.u16string(), false);
  ApplicationPtr app = a.plate.app;
  auto closeAllBut = [&](const DocumentPtr& keep) {
    for (int i = app.Documents().Count(); i >= 1; --i) {
      DocumentPtr d(app.Documents().Item(i));
      if (!(d == keep)) d.Close(true);
    }
  };
  auto expectCopies = [&](const AssemblyComponentDefinitionPtr& def, const FeatureBasedOccurrencePatternPtr& p) {
    EXPECT_EQ(str(p.Name()), u"Component Pattern 1:1");
    EXPECT_EQ(str(ComponentOccurrencePtr(ObjectCollectionPtr(p.ParentComponents()).Item(1)).Name()), u"Bolt:1");
    OccurrencePatternElementsPtr elements = p.OccurrencePatternElements();
    ASSERT_EQ(elements.Count(), 4);
    for (int32_t i = 2; i <= 4; ++i) {
      const copyS& c = kCopies[i - 2];
      ComponentOccurrencePtr copy(ObjectCollectionPtr(OccurrencePatternElementPtr(elements.Item(i)).Occurrences()).Item(1));
      EXPECT_EQ(str(copy.Name()), c.name);
      expectMatrix(matrixOf(copy.Transformation()), boltAt(c.x, c.y, 20), hostUtf8(c.name));
    }
    EXPECT_EQ(def.Occurrences().Count(), 5);  // the update on open made nothing twice
  };

  // The plate still open: the pattern follows its grid again.
  closeAllBut(a.plate.doc);
  AssemblyDocumentPtr opened(app.Documents().Open(file.u16string(), true));
  AssemblyComponentDefinitionPtr def = opened.ComponentDefinition();
  ASSERT_EQ(def.OccurrencePatterns().Count(), 1);
  FeatureBasedOccurrencePatternPtr p(def.OccurrencePatterns().Item(1));
  expectCopies(def, p);
  EXPECT_EQ(str(PartFeaturePtr(p.ParentFeature()).Name()), u"Rectangular Pattern1");
  // Numbering goes on after the saved ones.
  ObjectCollectionPtr parents = app.TransientObjects().CreateObjectCollection();
  parents.Add(def.Occurrences().Item(u"Bolt:1"));
  FeatureBasedOccurrencePatternPtr again = def.OccurrencePatterns().AddFeatureBasedPattern(parents, p.ParentFeature());
  EXPECT_EQ(str(again.Name()), u"Component Pattern 2:1");
  EXPECT_EQ(str(ComponentOccurrencePtr(def.Occurrences().Item(6)).Name()), u"Bolt:5");

  // Everything closed: the plate comes back from its file without its grid; the pattern and its
  // copies are still there where they were saved, its feature is not.
  closeAllBut(DocumentPtr());
  AssemblyDocumentPtr bare(app.Documents().Open(file.u16string(), true));
  AssemblyComponentDefinitionPtr bareDef = bare.ComponentDefinition();
  ASSERT_EQ(bareDef.OccurrencePatterns().Count(), 1);
  FeatureBasedOccurrencePatternPtr q(bareDef.OccurrencePatterns().Item(1));
  expectCopies(bareDef, q);
  EXPECT_EQ(errorOf([&] { q.ParentFeature(); }), E_FAIL);
}

// A pattern whose holder, parent and one copy were deleted still saves and opens: the copies left
// stay where they were, the deleted one is not made again.
TEST(OccurrencePatterns, APatternThatLostItsHolderAndParentSavesAndOpens) {
  hostFixtureC fx;
  std::filesystem::path file = fx.target("Loose bolts.iam");
  plateAssemblyS a(fx);
  FeatureBasedOccurrencePatternPtr p = a.pattern();
  ComponentOccurrencePtr(a.def.Occurrences().Item(u"Bolt:3")).Delete();
  a.plateOcc.Delete();
  a.bolt.Delete();
  a.doc.SaveAs(file.u16string(), false);
  a.doc.Close(true);
  AssemblyDocumentPtr opened(a.plate.app.Documents().Open(file.u16string(), true));
  AssemblyComponentDefinitionPtr def = opened.ComponentDefinition();
  ASSERT_EQ(def.OccurrencePatterns().Count(), 1);
  FeatureBasedOccurrencePatternPtr q(def.OccurrencePatterns().Item(1));
  EXPECT_EQ(ObjectCollectionPtr(q.ParentComponents()).Count(), 0);
  EXPECT_EQ(errorOf([&] { q.ParentFeature(); }), E_FAIL);
  opened.Update();
  ASSERT_EQ(def.Occurrences().Count(), 2);
  expectMatrix(matrixOf(ComponentOccurrencePtr(def.Occurrences().Item(u"Bolt:2")).Transformation()), boltAt(95, 65, 20), "Bolt:2");
  expectMatrix(matrixOf(ComponentOccurrencePtr(def.Occurrences().Item(u"Bolt:4")).Transformation()), boltAt(87, 65, 20), "Bolt:4");
  OccurrencePatternElementsPtr elements = q.OccurrencePatternElements();
  ASSERT_EQ(elements.Count(), 4);
  EXPECT_EQ(ObjectCollectionPtr(OccurrencePatternElementPtr(elements.Item(3)).Occurrences()).Count(), 0);
}

// Refused: no parent components, a parent of another assembly's kind, a feature that is no
// pattern, the native grid rather than its proxy, the plate as its own parent. Nothing changes.
TEST(OccurrencePatterns, RefusesMissingParentsAndFeaturesThatAreNoPatternProxy) {
  hostFixtureC fx;
  plateAssemblyS a(fx);
  ObjectCollectionPtr none = a.plate.app.TransientObjects().CreateObjectCollection();
  ObjectCollectionPtr aFace = a.plate.app.TransientObjects().CreateObjectCollection();
  aFace.Add(a.proxyOf(a.plateDef().Features().Item(1)));
  const hostPtrC holeProxy = a.proxyOf(PartFeaturePtr(a.plateDef().Features().Item(2)));
  EXPECT_EQ(str(PartFeatureProxyPtr(holeProxy).Name()), u"Extrusion2");
  struct caseS {
    const char* what;
    ObjectCollectionPtr parents;
    hostPtrC feature;
  };
  const caseS cases[] = {
      {"no parent components", none, a.proxyOf(a.grid())},
      {"a parent that is no occurrence", aFace, a.proxyOf(a.grid())},
      {"a feature that is no pattern", a.parents({a.bolt}), holeProxy},
      {"the grid not seen through an occurrence", a.parents({a.bolt}), hostPtrC(a.grid())},
      {"the holder as a parent", a.parents({a.plateOcc}), a.proxyOf(a.grid())},
      {"a parent twice", a.parents({a.bolt, a.bolt}), a.proxyOf(a.grid())},
  };
  for (const caseS& c : cases) {
    std::u16string text;
    EXPECT_EQ(errorOf([&] { a.def.OccurrencePatterns().AddFeatureBasedPattern(c.parents, c.feature); }, &text), E_INVALIDARG)
        << c.what;
    EXPECT_FALSE(text.empty()) << c.what;
    EXPECT_EQ(a.def.Occurrences().Count(), 2) << c.what;
    EXPECT_EQ(a.def.OccurrencePatterns().Count(), 0) << c.what;
  }
}

// An aborted transaction, and an ended one undone, put the assembly back: occurrences added,
// deleted, moved (by hand and by the solver), grounded and renamed, a constraint added, a pattern
// made and one deleted, a refused pattern among them. Objects made inside fail as deleted
// afterwards.
TEST(OccurrencePatterns, AbortedOrUndoneTransactionRestoresOccurrencesConstraintsAndPatterns) {
  for (const bool undo : {false, true}) {
    SCOPED_TRACE(undo ? "ended and undone" : "aborted");
    hostFixtureC fx;
    plateAssemblyS a(fx);
    FeatureBasedOccurrencePatternPtr kept = a.pattern();
    ComponentOccurrencePtr spare = a.place(a.boltFile, boltAt(0, 0, 0));  // "Bolt:5"
    const int32_t count = a.def.Occurrences().Count();
    const hostMatrixT plateBefore = a.at(u"Plate:1"), boltBefore = a.at(u"Bolt:1");
    TransactionManagerPtr tm = a.plate.app.TransactionManager();

    TransactionPtr t = tm.StartTransaction(a.doc, u"Edit");
    ComponentOccurrencePtr added = a.place(a.boltFile, boltAt(1, 2, 3));
    spare.Delete();
    a.plateOcc.SetTransformation(a.plate.tg.CreateMatrix());
    a.plateOcc.putGrounded(true);
    a.bolt.putName(u"Main bolt");
    // The bolt's XY plane mated onto the plate's: the solver moves the bolt.
    auto planeProxy = [&](const ComponentOccurrencePtr& o) {
      VARIANT made;
      VariantInit(&made);
      o.CreateGeometryProxy(PartComponentDefinitionPtr(o.Definition()).WorkPlanes().Item(3), &made);
      return hostPtrC(_variant_t(made, false));
    };
    a.def.Constraints().AddMateConstraint(planeProxy(a.bolt), planeProxy(a.plateOcc), 0.0);
    EXPECT_EQ(a.def.Constraints().Count(), 1);
    EXPECT_NEAR(a.at(u"Main bolt")[2][3], 0.0, 1e-6);  // moved onto the plate's top, now at z 0
    kept.Delete();
    FeatureBasedOccurrencePatternPtr made = a.def.OccurrencePatterns().AddFeatureBasedPattern(
        a.parents({ComponentOccurrencePtr(a.def.Occurrences().Item(u"Main bolt"))}), a.proxyOf(a.grid()));
    EXPECT_EQ(errorOf([&] { a.def.OccurrencePatterns().AddFeatureBasedPattern(a.parents({}), a.proxyOf(a.grid())); }),
              E_INVALIDARG);
    if (undo) {
      t.End();
      EXPECT_EQ(str(a.bolt.Name()), u"Main bolt");  // committed
      tm.UndoTransaction();
      EXPECT_EQ(t.State(), 36868);
      EXPECT_EQ(errorOf([&] { tm.UndoTransaction(); }), E_FAIL);  // nothing more to undo
    } else {
      t.Abort();
    }

    EXPECT_EQ(a.def.Occurrences().Count(), count);
    EXPECT_EQ(errorOf([&] { added.Name(); }), E_FAIL);
    EXPECT_EQ(str(spare.Name()), u"Bolt:5");
    expectMatrix(a.at(u"Plate:1"), plateBefore, "plate");
    expectMatrix(a.at(u"Bolt:1"), boltBefore, "bolt");
    EXPECT_FALSE(a.plateOcc.Grounded());
    EXPECT_EQ(str(a.bolt.Name()), u"Bolt:1");
    EXPECT_EQ(a.def.Constraints().Count(), 0);
    ASSERT_EQ(a.def.OccurrencePatterns().Count(), 1);
    EXPECT_EQ(str(kept.Name()), u"Component Pattern 1:1");
    EXPECT_EQ(errorOf([&] { made.Name(); }), E_FAIL);
    EXPECT_EQ(kept.OccurrencePatternElements().Count(), 4);
    for (const copyS& c : kCopies) expectMatrix(a.at(c.name), boltAt(c.x, c.y, 20), hostUtf8(c.name));
    // A new occurrence afterwards is a new object, not the one made inside come back.
    ComponentOccurrencePtr next = a.place(a.boltFile, boltAt(4, 5, 6));
    EXPECT_FALSE(next == added);
    EXPECT_EQ(errorOf([&] { added.Name(); }), E_FAIL);
  }
}

// Undo takes back the last transaction ended outermost, not one ended inside another, and waits
// for open transactions to end.
TEST(OccurrencePatterns, UndoTakesBackTheOutermostTransaction) {
  hostFixtureC fx;
  plateAssemblyS a(fx);
  TransactionManagerPtr tm = a.plate.app.TransactionManager();
  TransactionPtr outer = tm.StartTransaction(a.doc, u"Outer");
  a.place(a.boltFile, boltAt(1, 0, 0));
  TransactionPtr inner = tm.StartTransaction(a.doc, u"Inner");
  a.place(a.boltFile, boltAt(2, 0, 0));
  inner.End();
  EXPECT_EQ(errorOf([&] { tm.UndoTransaction(); }), E_FAIL);  // the outer one is still open
  outer.End();
  EXPECT_EQ(a.def.Occurrences().Count(), 4);
  tm.UndoTransaction();
  EXPECT_EQ(a.def.Occurrences().Count(), 2);  // both placements, the inner one with the outer
  EXPECT_EQ(errorOf([&] { tm.UndoTransaction(); }), E_FAIL);
}

}  // namespace
