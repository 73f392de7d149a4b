// The connection point handler against host parts and assemblies built from a document text: the
// saved work geometry (names, order, visibility, frames), the names that clean up alike, the iMates
// the creation option asks for (also on an assembly's occurrences), and the errors of bad points.
#include <string>
#include <vector>

#include "ifaces/inventor/libs/geomcore/tests/host/items_kit.h"
#include "platform/inventor/store/worksave.h"
#include "platform/inventor/testing/part_kit.h"

using namespace inventor;
using hostPartKit::partS;
using hostTools::treeC;

namespace {

using hostPartKit::kAssembly;
constexpr int32_t kDrawing = 12292;

struct connectReaderS : itemsKit::itemReaderS {
  connectReaderS() { registerHandler(new meta3dComConnectC); }
};

class Connect : public ::testing::Test {
 protected:
  void SetUp() override { hostTools::useEngine(); }
};

// A matrix text from the columns X, Y, Z and the origin.
std::string mat(hostVec3 x, hostVec3 y, hostVec3 z, hostVec3 o) {
  std::string t = "MAT {";
  for (const hostVec3& c : {x, y, z})
    t += " " + std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(c.z) + " 0";
  return t + " " + std::to_string(o.x) + " " + std::to_string(o.y) + " " + std::to_string(o.z) + " 1 }";
}
const std::string kIdentityAt005 = mat({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 5});

std::string point(const std::string& name, const std::string& matrix) {
  return "CONNPOINT { NAME { \"" + name + "\" } " + matrix + " }";
}
std::string options(const std::string& createImates) {
  if (createImates.empty()) return "";
  return "CREAOPTS { CREAOPTSETS { CREAOPTSET { KEY { \"createimates\" } VAL { \"" + createImates + "\" } } } }";
}
// A document of the key with its creation options and its connection points.
std::string document(const char* key, const std::string& createImates, const std::string& points) {
  return std::string(key) + " { " + options(createImates) + " CONNECT { " + points + " } }";
}

void run(connectReaderS& reader, const treeC& tree, const hostPtrC& document) {
  reader.execute(metaTreeGetFirstChild(tree.node()), document.GetInterfacePtr());
}

// The saved document's fixed work geometry (its origin elements and the boss's offset plane left out).
struct savedWorkS {
  std::vector<hostSavedWorkS> work;
  std::optional<hostSavedPartDataS> data;
};
savedWorkS saved(const hostFixtureC& fx, const DocumentPtr& doc, const std::string& name) {
  doc.SaveAs(fx.target(name).u16string(), false);
  savedDocC read(fx.target(name));
  EXPECT_TRUE(read.ok()) << read.error();
  savedWorkS out;
  if (!read.ok()) return out;
  for (const hostSavedWorkS& w : hostParseWorkGeometry(read.doc().workGeometryXml))
    if (w.definition == "fixed") out.work.push_back(w);
  out.data = read.partData();
  return out;
}

std::vector<std::string> names(const std::vector<hostSavedWorkS>& work) {
  std::vector<std::string> out;
  for (const hostSavedWorkS& w : work) out.push_back(w.name);
  return out;
}
std::vector<std::string> pointNames(const std::string& n) {
  return {n + "_XY", n + "_YZ", n + "_ZX", n + "_X", n + "_Y", n + "_Z", n + "_Center"};
}

void expectVec(const hostVec3& v, hostVec3 e, const std::string& what) {
  EXPECT_NEAR(v.x, e.x, 1e-9) << what;
  EXPECT_NEAR(v.y, e.y, 1e-9) << what;
  EXPECT_NEAR(v.z, e.z, 1e-9) << what;
}

// The box [0,4] x [0,3] x [0,2] with a boss of radius 1 on its top, about (2, 1.5), up to z = 3.
struct bossS : partS {
  explicit bossS(const hostFixtureC& fx) : partS(fx) {
    extrude(rectangle(plane(3), 0, 0, 4, 3), 2.0);
    extrude(circle(def.WorkPlanes().AddByPlaneAndOffset(plane(3), 2.0), 2, 1.5, 1), 1.0);
  }
  // The planar face with the normal (0, 0, nz) whose range reaches z.
  FacePtr planarFace(double z) const {
    const FacesPtr faces = SurfaceBodyPtr(def.SurfaceBodies().Item(1)).Faces();
    for (int32_t i = 1; i <= faces.Count(); ++i) {
      const FacePtr f(faces.Item(i));
      if (f.SurfaceType() != 5890) continue;
      if (std::abs(f.Evaluator().RangeBox().MaxPoint().Z() - z) < 1e-9 &&
          std::abs(f.Evaluator().RangeBox().MinPoint().Z() - z) < 1e-9)
        return f;
    }
    return FacePtr();
  }
};

TEST_F(Connect, NamesThatCleanUpAlikeOrDifferInCaseGiveOneSetOfHiddenWorkGeometryInTheFixedOrder) {
  hostFixtureC fx;
  partS p(fx);
  // A-1 at (1, 2, 3) with X = y, Y = z, Z = x; the others on the identity at height 5.
  const std::string tilted = mat({0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {1, 2, 3});
  treeC tree(document("PART", "", point("A-1", tilted) + point("A 1", kIdentityAt005) +
                                      point("Flange", kIdentityAt005) + point("FLANGE", tilted)));
  connectReaderS reader;
  run(reader, tree, p.doc);
  EXPECT_EQ(std::u16string(p.app.StatusBarText()), u"FLANGE");  // every point's name is shown, the skipped too

  const savedWorkS s = saved(fx, DocumentPtr(p.doc), "Connect.ipt");
  std::vector<std::string> expected = pointNames("A_1");
  for (const std::string& n : pointNames("Flange")) expected.push_back(n);
  ASSERT_EQ(names(s.work), expected);
  for (const hostSavedWorkS& w : s.work) EXPECT_FALSE(w.visible) << w.name;
  // A_1 is made from its own frame, not from "A 1"'s, which was skipped.
  expectVec(s.work[0].origin, {1, 2, 3}, "A_1_XY origin");
  expectVec(s.work[0].xAxis, {0, 1, 0}, "A_1_XY first axis: X");
  expectVec(s.work[0].yAxis, {0, 0, 1}, "A_1_XY second axis: Y");
  expectVec(s.work[1].xAxis, {0, 0, 1}, "A_1_YZ first axis: Y");
  expectVec(s.work[1].yAxis, {1, 0, 0}, "A_1_YZ second axis: Z");
  expectVec(s.work[2].xAxis, {1, 0, 0}, "A_1_ZX first axis: Z");
  expectVec(s.work[2].yAxis, {0, 1, 0}, "A_1_ZX second axis: X");
  expectVec(s.work[3].direction, {0, 1, 0}, "A_1_X");
  expectVec(s.work[4].direction, {0, 0, 1}, "A_1_Y");
  expectVec(s.work[5].direction, {1, 0, 0}, "A_1_Z");
  expectVec(s.work[6].origin, {1, 2, 3}, "A_1_Center");
  expectVec(s.work[13].origin, {0, 0, 5}, "Flange_Center: Flange's frame, not FLANGE's");
  ASSERT_TRUE(s.data);
  EXPECT_TRUE(s.data->imates.empty());  // not asked for
}

TEST_F(Connect, TheCreationOptionsBitTwoAsksForIMatesNamedLikeTheWorkGeometry) {
  // Connection point "Top-1" on the box's top face (z = 2) away from the boss, Z up.
  const std::string top = point("Top-1", mat({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5, 0.5, 2}));
  const struct {
    const char* value;
    size_t imates;
  } cases[] = {{"3", 1}, {"2", 1}, {"1", 0}, {"0", 0}, {"", 0}, {"abc", 0}};
  for (const auto& c : cases) {
    hostFixtureC fx;
    bossS p(fx);
    treeC tree(document("PART", c.value, top));
    connectReaderS reader;
    run(reader, tree, p.doc);
    const savedWorkS s = saved(fx, DocumentPtr(p.doc), "Imates.ipt");
    EXPECT_EQ(names(s.work), pointNames("Top_1")) << c.value;
    ASSERT_TRUE(s.data) << c.value;
    ASSERT_EQ(s.data->imates.size(), c.imates) << "createimates \"" << c.value << "\"";
    if (!c.imates) continue;
    const auto& m = s.data->imates[0];
    EXPECT_EQ(m.name, "Top_1");
    EXPECT_EQ(m.kind, "mate");
    EXPECT_EQ(m.entity, "face");
    EXPECT_EQ(m.key, static_cast<uint32_t>(p.planarFace(2).TransientKey()));
    EXPECT_EQ(m.offset, 0.0);
  }
}

TEST_F(Connect, APointCentredOnACircularEdgeGetsTheInsertIMateOnTheEdgeBeforeTheFace) {
  hostFixtureC fx;
  bossS p(fx);
  // The boss's top face (z = 3) is planar and carries the point too, but the circle about
  // (2, 1.5, 3) with the normal along Z comes first.
  treeC tree(document("PART", "2", point("Boss", mat({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 1.5, 3}))));
  connectReaderS reader;
  run(reader, tree, p.doc);
  const savedWorkS s = saved(fx, DocumentPtr(p.doc), "Boss.ipt");
  ASSERT_TRUE(s.data);
  ASSERT_EQ(s.data->imates.size(), 1u);
  EXPECT_EQ(s.data->imates[0].name, "Boss");
  EXPECT_EQ(s.data->imates[0].kind, "insert");
  EXPECT_EQ(s.data->imates[0].entity, "edge");
  EXPECT_TRUE(s.data->imates[0].aligned);
}

TEST_F(Connect, AnAssemblyGetsItsWorkGeometryAndIMatesOnItsPlacedOccurrencesGeometry) {
  hostFixtureC fx;
  bossS part(fx);
  const FacePtr boxTop = part.planarFace(2);
  const uint32_t boxTopKey = static_cast<uint32_t>(boxTop.TransientKey());
  const std::u16string file = fx.target("Boss.ipt").u16string();
  part.doc.SaveAs(file, false);
  AssemblyDocumentPtr assembly(part.app.Documents().Add(kAssembly, u"", true));
  // The part turned a quarter about x (y -> z, z -> -y) and moved by (10, 0, 5): a part point p is
  // at (p.x + 10, -p.z, p.y + 5), the part's z axis along -y.
  MatrixPtr placed = part.tg.CreateMatrix();
  placed.SetCoordinateSystem(part.tg.CreatePoint(10, 0, 5), part.tg.CreateVector(1, 0, 0),
                             part.tg.CreateVector(0, 0, 1), part.tg.CreateVector(0, -1, 0));
  // Placed twice at the same place, the first suppressed: its geometry is not there to take.
  assembly.ComponentDefinition().Occurrences().Add(file, placed).putSuppressed(true);
  assembly.ComponentDefinition().Occurrences().Add(file, placed);
  // Frames with Z = (0, -1, 0), X = (1, 0, 0), Y = Z x X = (0, 0, 1). The box top point (0.5, 0.5,
  // 2) lies at (10.5, -2, 5.5); the boss's top centre (2, 1.5, 3) at (12, -3, 6.5).
  const hostVec3 x{1, 0, 0}, y{0, 0, 1}, z{0, -1, 0};
  treeC tree(document("ASM", "3", point("Plate", mat(x, y, z, {10.5, -2, 5.5})) + point("Pin", mat(x, y, z, {12, -3, 6.5}))));
  connectReaderS reader;
  run(reader, tree, assembly);

  const savedWorkS s = saved(fx, DocumentPtr(assembly), "Rack.iam");
  std::vector<std::string> expected = pointNames("Plate");
  for (const std::string& n : pointNames("Pin")) expected.push_back(n);
  EXPECT_EQ(names(s.work), expected);
  ASSERT_TRUE(s.data);
  ASSERT_EQ(s.data->imates.size(), 2u);
  EXPECT_EQ(s.data->imates[0].name, "Plate");
  EXPECT_EQ(s.data->imates[0].kind, "mate");
  EXPECT_EQ(s.data->imates[0].entity, "face");
  EXPECT_EQ(s.data->imates[0].key, boxTopKey);  // the face in its part
  EXPECT_EQ(s.data->imates[0].occurrence, "Boss:2");
  EXPECT_EQ(s.data->imates[1].name, "Pin");
  EXPECT_EQ(s.data->imates[1].kind, "insert");
  EXPECT_EQ(s.data->imates[1].occurrence, "Boss:2");
}

TEST_F(Connect, AFailedIMateIsAWarningAndTheNextPointIsStillBuilt) {
  hostFixtureC fx;
  bossS p(fx);
  fx.host().faults().add("iMateDefinitions.AddMateiMateDefinition#1=E_FAIL \"refused\"");
  const std::string frame = mat({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5, 0.5, 2});
  treeC tree(document("PART", "2", point("First", frame) + point("Second", frame)));
  connectReaderS reader;
  commtest::LogCapture log;
  run(reader, tree, p.doc);
  EXPECT_EQ(hostTools::countOf(hostTools::entries(log), u"Source=Adding IMates"), 1);
  const savedWorkS s = saved(fx, DocumentPtr(p.doc), "Warned.ipt");
  EXPECT_EQ(s.work.size(), 14u);
  ASSERT_TRUE(s.data);
  ASSERT_EQ(s.data->imates.size(), 1u);
  EXPECT_EQ(s.data->imates[0].name, "Second");
}

TEST_F(Connect, BadPointsAreErrorsThatKeepEarlierGeometryAndForgetTheNamesSeen) {
  hostFixtureC fx;
  partS p(fx);
  connectReaderS reader;
  const struct {
    const char* what;
    std::string bad;
  } cases[] = {
      {"no name", "CONNPOINT { " + kIdentityAt005 + " }"},
      {"an empty name", point("", kIdentityAt005)},
      {"an axis of length 0", point("Zero", mat({1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 0}))},
      {"two parallel axes", point("Flat", mat({1, 0, 0}, {2, 0, 0}, {0, 0, 1}, {0, 0, 0}))},
  };
  int32_t points = p.def.WorkPoints().Count();
  for (const auto& c : cases) {
    treeC tree(document("PART", "", point("Good", kIdentityAt005) + c.bad + point("After", kIdentityAt005)));
    EXPECT_THROW(run(reader, tree, p.doc), errorC) << c.what;
    // Good's geometry stays, nothing of the bad point or after it is made; the next list may
    // use the name Good again.
    points += 1;
    EXPECT_EQ(p.def.WorkPoints().Count(), points) << c.what;
    EXPECT_EQ(std::u16string(WorkPointPtr(p.def.WorkPoints().Item(points)).Name()), u"Good_Center") << c.what;
  }
  EXPECT_EQ(p.def.WorkPlanes().Count(), 3 + 3 * 4);
}

TEST_F(Connect, OtherDocumentsAndEmptyListsGetNothingAndMissingDataIsAnInvalidArgument) {
  hostFixtureC fx;
  connectReaderS reader;
  treeC tree(document("PART", "3", point("P", kIdentityAt005)));
  const DocumentPtr drawing = fx.application().Documents().Add(kDrawing, u"", true);
  EXPECT_NO_THROW(run(reader, tree, drawing));

  partS p(fx);
  treeC empty("PART { CONNECT { } }");
  run(reader, empty, p.doc);
  EXPECT_EQ(p.def.WorkPoints().Count(), 1);  // the origin

  try {
    reader.execute(metaTreeGetFirstChild(tree.node()), nullptr);
    ADD_FAILURE() << "no error";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_INVALIDARG);
  }
}

}  // namespace
