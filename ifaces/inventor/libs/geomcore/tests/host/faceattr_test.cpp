// The face attribute handler against a host part built from a part text: a face colour read back
// from the saved part, face texts as leader notes where the release has them, the attributes and
// sets it skips, the colour failures it reports, and the build's global transaction, which it ends
// only when it opened it, also when it fails.
#include <cmath>
#include <string>

#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/korvcadcommui.h"
#include "ifaces/inventor/libs/geomcore/build3d.h"
#include "ifaces/inventor/libs/geomcore/tests/host/items_kit.h"

using namespace inventor;
using hostTools::treeC;

namespace {

class FaceAttributes : public ::testing::Test {
 protected:
  void SetUp() override { hostTools::useEngine(); }
};

// A 10 × 8 × 6 block from the origin.
const std::string kBlock =
    "SKETCH { NAME { \"Block\" } MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1 } LOOP {"
    " LINE { POINT { 0 0 } POINT { 10 0 } } LINE { POINT { 10 0 } POINT { 10 8 } }"
    " LINE { POINT { 10 8 } POINT { 0 8 } } LINE { POINT { 0 8 } POINT { 0 0 } } } }"
    " BASE { NAME { \"Base\" } USED { \"Block\" } TYP { EXTRUDE } PARAM { 6 0 0 } }";

// The text of a run-time class instance as a quoted tree text.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}
std::string instance(const std::string& name, const std::string& properties) {
  return "RCCINS { NAME { \"" + name + "\" } RCIPL { " + properties + " } }";
}
std::string number(const std::string& name, double v) {
  return "RCIPD { NAME { \"" + name + "\" } VALUE { " + std::to_string(v) + " } }";
}
std::string text(const std::string& name, const std::string& v) {
  return "RCIPS { NAME { \"" + name + "\" } VALUE { \"" + v + "\" } }";
}
std::string face(const std::string& attribute, const char* point, const char* direction) {
  return "ANNOTATIONFACE { FACD { " + quoted(attribute) + " } POINT3D { " + point + " } VEC3D { " + direction + " } }";
}
std::string faceSet(const std::string& annotations) { return "ANNOTATIONSETFACE { " + annotations + " }"; }

// "R" 1.0 and "G" 0.5, no "b": (255, 127.5, 0), named by its truncated components.
const std::string kOrange = instance("SYS_FaceAttributeColor", number("R", 1.0) + " " + number("G", 0.5));
const char* kOrangeAsset = "KORVRGB-255-127-0";
const char* kTopPoint = "5 4 6";
const char* kUp = "0 0 1";

struct readerS : itemsKit::itemReaderS {
  explicit readerS(bool faceTexts, bool fromProfile) {
    registerHandler(new meta3dComFeatBaseC);
    registerHandler(fromProfile ? new meta3dComAnnotationSetsC : new meta3dComAnnotationSetsC(faceTexts));
  }
};

struct faceBuildS {
  hostPartKit::partS p;
  treeC tree;
  invPartC part;
  readerS reader;
  invCreation3dS creation;
  invLocalData3dC local;
  invReaderDataS buildData;
  faceBuildS(const hostFixtureC& fx, const std::string& sets, bool faceTexts = true, bool fromProfile = false)
      : p(fx),
        tree("PART { PARTPREFS { UNITBASE { 1 } } ITEMS { " + kBlock + " } ANNOTATIONSETS { " + sets + " } }"),
        part(tree.node()),
        reader(faceTexts, fromProfile),
        local(&creation) {
    part.partDocument = p.doc;
    part.componentDefinition = p.def;
    part.registerWorkPlanes();
    creation.application = p.app;
    buildData.localData = &local;
    reader.setBuildData(&buildData);
  }
  void run() { reader.execute(metaTreeGetFirstChild(tree.node()), &part); }
  int32_t workPoints() const { return p.def.WorkPoints().Count(); }
  hostSavedPartDataS saved(const hostFixtureC& fx) {
    p.doc.SaveAs(fx.target("Attributes.ipt").u16string(), false);
    savedDocC doc(fx.target("Attributes.ipt"));
    EXPECT_TRUE(doc.ok()) << doc.error();
    return doc.ok() && doc.partData() ? *doc.partData() : hostSavedPartDataS{};
  }
  // The key of the body's face whose point lies at height z (the top 6, the bottom 0).
  uint32_t faceKeyAtHeight(double z) const {
    FacesPtr faces = SurfaceBodyPtr(p.def.SurfaceBodies().Item(1)).Faces();
    for (int32_t i = 1; i <= faces.Count(); ++i) {
      FacePtr f(faces.Item(i));
      if (std::abs(PointPtr(f.PointOnFace()).Z() - z) < 1e-9) return static_cast<uint32_t>(f.TransientKey());
    }
    return 0;
  }
};

TEST_F(FaceAttributes, AColourOnAFaceIsSavedWithThePart) {
  hostFixtureC fx;
  faceBuildS b(fx, faceSet(face(kOrange, kTopPoint, kUp)));
  commtest::LogCapture log;
  b.run();
  const hostSavedPartDataS saved = b.saved(fx);
  ASSERT_EQ(saved.faceAppearances.size(), 1u);
  EXPECT_EQ(saved.faceAppearances.begin()->first, b.faceKeyAtHeight(6));
  EXPECT_EQ(saved.faceAppearances.begin()->second, kOrangeAsset);
  const auto* asset = saved.asset(kOrangeAsset);
  ASSERT_TRUE(asset);
  ASSERT_TRUE(asset->diffuse);
  EXPECT_EQ(asset->diffuse->red, 255);
  EXPECT_EQ(asset->diffuse->green, 127);
  EXPECT_EQ(asset->diffuse->blue, 0);
  EXPECT_EQ(asset->transparency, 0.0);
  EXPECT_EQ(hostTools::countOf(hostTools::entries(log), u"Source=Farbe einstellen"), 0);
}

// What the handler skips: other attributes, other sets, unreadable attributes, faces that are not
// there, and texts in a release without leader notes; a colour next to them is still made.
TEST_F(FaceAttributes, OnlyColoursAndTextsOfFaceSetsAreBuilt) {
  const std::string textAttribute = instance("sys_faceattributetext", text("Text", "Hello"));
  const struct {
    const char* what;
    std::string sets;
    bool faceTexts;
    size_t colours;
    size_t notes;
  } cases[] = {
      {"another attribute", faceSet(face(instance("SYS_FaceAttributeGloss", number("R", 1)), kTopPoint, kUp)), true, 0, 0},
      {"an edge set", "ANNOTATIONSETEDGE { " + face(kOrange, kTopPoint, kUp) + " }", true, 0, 0},
      {"an unreadable attribute", faceSet(face("RCCINS { NAME {", kTopPoint, kUp)), true, 0, 0},
      {"no face there", faceSet(face(kOrange, "50 50 50", kUp) + " " + face(textAttribute, "50 50 50", kUp)), true, 0, 0},
      {"a direction of no length", faceSet(face(kOrange, kTopPoint, "0 0 0")), true, 0, 0},
      {"no point", faceSet("ANNOTATIONFACE { FACD { " + quoted(kOrange) + " } VEC3D { 0 0 1 } }"), true, 0, 0},
      {"a text without leader notes", faceSet(face(textAttribute, kTopPoint, kUp) + " " + face(kOrange, "5 4 0", "0 0 -1")),
       false, 1, 0},
      {"a text with leader notes", faceSet(face(textAttribute, kTopPoint, kUp) + " " + face(kOrange, "5 4 0", "0 0 -1")),
       true, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    hostFixtureC fx;
    faceBuildS b(fx, c.sets, c.faceTexts);
    const int32_t pointsBefore = b.workPoints();
    EXPECT_NO_THROW(b.run());
    const hostSavedPartDataS saved = b.saved(fx);
    EXPECT_EQ(saved.faceAppearances.size(), c.colours);
    EXPECT_EQ(saved.leaderNotes.size(), c.notes);
    EXPECT_EQ(b.workPoints() - pointsBefore, static_cast<int32_t>(3 * c.notes));
  }
}

// Each "text" gives a leader note whose text sits 2.4 directions off the face, led to a work point
// at the annotation's point, on the work plane through that point, the point one direction off
// and the point one across off: (1, 0, 0) across the normal (0, 0, 1).
TEST_F(FaceAttributes, EachTextIsALeaderNoteOnAPlaneThroughTheFaceNormal) {
  for (bool fromProfile : {false, true}) {  // this build's release has leader notes
    SCOPED_TRACE(fromProfile ? "the release's handler" : "a handler with leader notes");
    hostFixtureC fx;
    const std::string attribute = instance("SYS_FaceAttributeText", text("TEXT", "M8") + " " + number("text", 1) +
                                                                        " " + text("text", "Deburr"));
    faceBuildS b(fx, faceSet(face(attribute, kTopPoint, kUp)), true, fromProfile);
    const int32_t pointsBefore = b.workPoints();
    b.run();
    ASSERT_EQ(b.workPoints() - pointsBefore, 6);
    const vectorC3d<double> expected[3] = {{5, 4, 6}, {5, 4, 7}, {6, 4, 6}};
    for (int k = 0; k < 3; ++k) {
      PointPtr at = WorkPointPtr(b.p.def.WorkPoints().Item(pointsBefore + 1 + k)).Point();
      EXPECT_NEAR(at.X(), expected[k].x, 1e-12);
      EXPECT_NEAR(at.Y(), expected[k].y, 1e-12);
      EXPECT_NEAR(at.Z(), expected[k].z, 1e-12);
    }
    const hostSavedPartDataS saved = b.saved(fx);
    ASSERT_EQ(saved.leaderNotes.size(), 2u);
    EXPECT_EQ(saved.leaderNotes[0].text, "M8");
    EXPECT_EQ(saved.leaderNotes[1].text, "Deburr");
    for (const auto& note : saved.leaderNotes) {
      EXPECT_FALSE(note.plane.empty());
      ASSERT_EQ(note.points.size(), 2u);
      EXPECT_EQ(note.points[0].entity, "point");
      EXPECT_EQ(note.points[1].entity, "workPoint");
    }
    EXPECT_NE(saved.leaderNotes[0].plane, saved.leaderNotes[1].plane);
    // The plane through (5, 4, 6), (5, 4, 7) and (6, 4, 6): y = 4.
    const std::u16string planeName(saved.leaderNotes[0].plane.begin(), saved.leaderNotes[0].plane.end());
    PlanePtr plane = WorkPlanePtr(b.p.def.WorkPlanes().Item(planeName)).Plane();
    EXPECT_NEAR(std::abs(UnitVectorPtr(plane.Normal()).Y()), 1.0, 1e-12);
    EXPECT_NEAR(PointPtr(plane.RootPoint()).Y(), 4.0, 1e-12);
    const std::u16string pointName(WorkPointPtr(b.p.def.WorkPoints().Item(pointsBefore + 1)).Name());
    EXPECT_EQ(saved.leaderNotes[0].points[1].ref, std::string(pointName.begin(), pointName.end()));
  }
}

TEST(FaceTextAcross, IsAcrossTheDirection) {
  const struct {
    vectorC3d<double> d, q;
  } cases[] = {
      {{0, 0, 1}, {1, 0, 0}}, {{0, 1, 0}, {1, 0, 0}},   {{1, 0, 0}, {0, 0, 1}},
      {{0.6, 0.8, 0}, {0, 0, 1}}, {{1, 0, 1}, {1, 0, -1}}, {{0, 0.6, 0.8}, {1, 0, 0}},
  };
  for (const auto& c : cases) {
    const vectorC3d<double> q = faceTextAcross(c.d);
    EXPECT_EQ(q.x, c.q.x);
    EXPECT_EQ(q.y, c.q.y);
    EXPECT_EQ(q.z, c.q.z);
  }
}

// A colour the host cannot give is a warning (level 25) and the next annotation is still coloured.
TEST_F(FaceAttributes, AColourThatCannotBeSetIsAWarningAndTheNextIsStillMade) {
  const struct {
    const char* what;
    std::string first;
    const char* fault;
  } cases[] = {
      {"a component above 1", instance("sys_faceattributecolor", number("r", 2.0)), ""},
      {"the host refuses the appearance", kOrange, "Face.Appearance#1=E_FAIL \"no appearance\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    hostFixtureC fx;
    faceBuildS b(fx, faceSet(face(c.first, kTopPoint, kUp) + " " + face(kOrange, "5 4 0", "0 0 -1")));
    if (*c.fault) fx.host().faults().add(c.fault);
    commtest::LogCapture log;
    EXPECT_NO_THROW(b.run());
    const auto lines = hostTools::entries(log);
    EXPECT_EQ(hostTools::countOf(lines, u"Level =25"), 1);
    EXPECT_EQ(hostTools::countOf(lines, u"Source=Farbe einstellen"), 1);
    const hostSavedPartDataS saved = b.saved(fx);
    ASSERT_EQ(saved.faceAppearances.size(), 1u);
    EXPECT_EQ(saved.faceAppearances.begin()->first, b.faceKeyAtHeight(0));
  }
}

// The handler opens the build's global transaction when none is open and ends it when it is done
// or fails; one that was open before stays open, whatever happens.
TEST_F(FaceAttributes, TheGlobalTransactionIsEndedOnlyByTheHandlerThatOpenedIt) {
  const std::string sets = faceSet(face(kOrange, kTopPoint, kUp) + " " +
                                   face(instance("sys_faceattributetext", text("text", "A")), kTopPoint, kUp));
  const struct {
    const char* what;
    bool openBefore;
    bool fails;
  } cases[] = {
      {"opened here", false, false},
      {"opened here, failing", false, true},
      {"open before", true, false},
      {"open before, failing", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    hostFixtureC fx;
    faceBuildS b(fx, sets);
    b.local.allowGlobalTransaction(DocumentPtr(b.p.doc));
    if (c.openBefore) b.local.startGlobalTransaction();
    const TransactionPtr before = b.local.transaction;
    if (c.fails) fx.host().faults().add("ModelLeaderNotes.Add#1=E_FAIL \"no notes\"");
    if (c.fails)
      EXPECT_THROW(b.run(), _com_error);
    else
      EXPECT_NO_THROW(b.run());
    TransactionPtr current = b.p.app.TransactionManager().CurrentTransaction();
    if (c.openBefore) {
      ASSERT_TRUE(current);
      EXPECT_EQ(current.State(), kTransactionOpen);
      EXPECT_EQ(current.DisplayName(), _bstr_t(kGlobalTransactionName));
      EXPECT_TRUE(b.local.transaction == before);
      b.local.endGlobalTransaction();
    } else {
      EXPECT_FALSE(current);
      EXPECT_FALSE(b.local.transaction);
    }
    // What was made before the failure was committed with the transaction: the colour is saved.
    EXPECT_EQ(b.saved(fx).faceAppearances.size(), 1u);
  }
}

// Without a permitted global transaction the handler builds without one.
TEST_F(FaceAttributes, WithoutAPermittedTransactionNoneIsOpened) {
  hostFixtureC fx;
  faceBuildS b(fx, faceSet(face(kOrange, kTopPoint, kUp)));
  b.run();
  EXPECT_FALSE(b.p.app.TransactionManager().CurrentTransaction());
  EXPECT_FALSE(b.local.transaction);
  EXPECT_EQ(b.saved(fx).faceAppearances.size(), 1u);
}

TEST_F(FaceAttributes, EmptyAnnotationSetsAreAnError) {
  hostFixtureC fx;
  hostPartKit::partS p(fx);
  treeC tree("PART { ANNOTATIONSETS { } }");
  invPartC part(tree.node());
  part.partDocument = p.doc;
  part.componentDefinition = p.def;
  meta3dComAnnotationSetsC handler(true);
  invReader3dC reader;
  EXPECT_THROW(handler.execute(&reader, nullptr, &part), errorC);
}

}  // namespace
