// Thread data from the configured thread groups, thread features on a real bore and the tap
// information of a tapped hole, against the host's thread tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ifaces/inventor/libs/geomcore/invthread.h"
#include "ifaces/inventor/libs/geomcore/tests/host/hosttools.h"
#include "ifaces/inventor/libs/geomcore/tests/host/tools_env.h"
#include "platform/inventor/testing/part_kit.h"

namespace {

using namespace hostPartKit;
using hostTools::treeC;

using settingsT = std::vector<std::pair<std::string, std::string>>;

std::string settingsTree(const settingsT& settings) {
  std::string s = "CREAOPTS { CREAOPTSETS { ";
  for (const auto& [key, value] : settings)
    s += "CREAOPTSET { KEY { \"" + key + "\" } VAL { \"" + value + "\" } } ";
  return s + "} }";
}

// Two metric groups: the first accepts only coarse threads written "Mn", the second rewrites
// "M6x0,75" style descriptions with a name rule and tries a table the host does not know first.
const settingsT kGroups = {
    {"threadgrouprx_coarse", "M([0-9]+)"},
    {"threadgroupname_coarse", "M$1x%round(1)"},
    {"ThreadGroupTable_coarse", "ISO Metric profile"},
    {"threadgrouprx_fine", "M([0-9]+)x([0-9]+)[.,]([0-9]+)"},
    {"ThreadGroupNameForInnerThread_fine", "M%.0fdiax%pitch"},
    {"ThreadGroupNameForOuterThread_fine", "M%diax%pitch"},
    {"ThreadGroupClass_innerthread_fine", "6H"},
    {"ThreadGroupTableForInnerThread_fine", "Unknown table;Other table;ISO Metric profile"},
    {"ThreadGroupTableForOuterThread_fine", "THREADTBL_metric"},
    {"THREADTBL_metric", "ISO Metric profile"},
    {"threadgrouprx_bare", "X.*"},
};

struct threadEnvS {
  hostFixtureC fx;
  treeC tree;
  mDocumentCreationOptionsC opts;
  invThreadFeatureC builder;
  explicit threadEnvS(const settingsT& settings)
      : tree(settingsTree(settings)), opts(tree.node(), 0), builder(fx.application(), opts.getSettings()) {}
};

class Threads : public ::testing::Test {
 protected:
  void SetUp() override { hostTools::useEngine(); }
};

TEST_F(Threads, DescriptionsMatchGroupsAndTryTheirTablesInOrder) {
  threadEnvS env(kGroups);
  struct caseS {
    const char* description;
    double diameter, pitch;
    int32_t internal;
    bool found;
    const char16_t *designation, *threadClass, *table;
  } cases[] = {
      // coarse: the whole description matches; "%round(1)" gives "1"
      {"M6", 6, 1, 1, true, u"M6x1", u" ", u"ISO METRIC PROFILE"},
      // fine, internal: printf placeholder for dia, plain for pitch; two unknown tables tried first
      {"M6x0,75", 6, 0.75, 1, true, u"M6x0.75", u"6H", u"ISO METRIC PROFILE"},
      // table lists are taken in upper case; fine, external: the named table list, as written; no class configured gives one blank
      {"M10x1.25", 10, 1.25, 0, true, u"M10x1.25", u" ", u"ISO Metric profile"},
      // a pattern matching only a part of the description selects nothing
      {"M6 long", 6, 1, 1, false, u"", u"", u""},
      // matched, but no table has the designation: the last table tried is reported
      {"M7x3.5", 7, 3.5, 1, false, u"M7x3.5", u"6H", u"ISO METRIC PROFILE"},
  };
  for (const caseS& c : cases) {
    SCOPED_TRACE(c.description);
    mzComStringC std("ISO"), desc(c.description), type("Metric");
    double pitch = c.pitch;
    _bstr_t designation, threadClass;
    mzComStringC table;
    threadFeatureDataS data;
    data.conic = 0;
    data.hand = VARIANT_TRUE;
    ThreadInfoPtr info = env.builder.getThreadData(std, desc, type, pitch, c.diameter, c.internal, designation,
                                                   threadClass, table, data);
    EXPECT_EQ(bool(info), c.found);
    EXPECT_EQ(mzComStringC(designation).toStdWString(), c.designation);
    EXPECT_EQ(mzComStringC(threadClass).toStdWString(), c.threadClass);
    EXPECT_EQ(table.toStdWString(), c.table);
  }
  EXPECT_FALSE(env.builder.tablesFromNamedSetting());  // the last lookup's list was the group's own
  // The external fine thread takes its list from the named setting.
  mzComStringC std("ISO"), desc("M10x1.25"), type("Metric");
  double pitch = 1.25;
  _bstr_t designation, threadClass;
  mzComStringC table;
  threadFeatureDataS data;
  EXPECT_TRUE(env.builder.getThreadData(std, desc, type, pitch, 10, 0, designation, threadClass, table, data));
  EXPECT_TRUE(env.builder.tablesFromNamedSetting());
}

TEST_F(Threads, ConfigurationErrorsEndTheLookupWithTheirMessage) {
  threadEnvS env(kGroups);
  mzComStringC std("ISO"), desc("X1"), type("T");
  double pitch = 1;
  _bstr_t designation, threadClass;
  mzComStringC table;
  threadFeatureDataS data;
  try {
    env.builder.getThreadData(std, desc, type, pitch, 1, 1, designation, threadClass, table, data);
    FAIL() << "no error";
  } catch (const errorC& e) {
    EXPECT_EQ(e.text(), mzComStringC("ThreadGroupTable of group bare is not set correctly"));
  }
}

TEST_F(Threads, DesignationsAreRewrittenByMapsRoundingAndDecimalMarks) {
  threadEnvS env({{"ThreadDesignationMap_pipe", "0.5, 1/2 BSP; 0.75,3/4 BSP;G,G thread"},
                  {"ThreadGroupDecimalMark_comma", ","},
                  {"ThreadsDecimalMark", "_"}});
  struct caseS {
    const char* group;
    const char* description;
    const char16_t* designation;
  } cases[] = {
      {"plain", "%round(3.45) %round(2.375, 2) %round(-2.5)", u"3 2_38 -3"},
      {"comma", "M6x0.75", u"M6x0,75"},
      {"plain", "M6x0,75", u"M6x0_75"},
      // a number key matches within 1e-8 and gives the rest as written
      {"plain", "%ThreadDesignationMap_pipe(0.50000000001)", u" 1/2 BSP"},
      // a key that is no number matches only the same text, not every other text
      {"plain", "%ThreadDesignationMap_pipe(G)", u"G thread"},
      // an unclosed function is left as written instead of looping
      {"plain", "M6 %round(2.5", u"M6 %round(2_5"},
      {"plain", "M6 %ThreadDesignationMap_pipe(0.5", u"M6 %ThreadDesignationMap_pipe(0_5"},
  };
  for (const caseS& c : cases) {
    SCOPED_TRACE(c.description);
    EXPECT_EQ(env.builder.transformDesignation(c.group, ".*", c.description, 6, 1, 1).toStdWString(),
              c.designation);
  }
  // A text key that is not in the map (it would read as 0 and match the first text entry).
  EXPECT_THROW(env.builder.lookupDesignation("ThreadDesignationMap_pipe", "H"), errorC);
  EXPECT_EQ(env.builder.lookupDesignation("ThreadDesignationMap_pipe", "3/4 BSP"), mzComStringC("3/4 BSP"));
}

TEST_F(Threads, NameRulePlaceholdersFormatOnlyOneDoubleConversion) {
  threadEnvS env({});
  const auto fill = [&](const char* rule, const char* var, double value) {
    mzComStringC r(rule);
    env.builder.applyNameRuleFormat(r, var, value);
    return r.toStdWString();
  };
  EXPECT_EQ(fill("M%dia", "dia", 6), u"M6");
  EXPECT_EQ(fill("x%.1fpitch %pitch", "pitch", 1.5), u"x1.5 1.5");
  EXPECT_EQ(fill("%08.3etpi", "tpi", 20), u"2.000e+01");
  // Conversions a configuration must not hand to the formatter: texts, pointers, writes, a width
  // from the arguments, results longer than a placeholder holds; and no "%" at all.
  for (const char* rule : {"%sdia", "%ndia", "%*fdia", "%.80fdia", "%lfdia", "%99fdia", "dia", "Mdia"}) {
    SCOPED_TRACE(rule);
    EXPECT_THROW(fill(rule, "dia", 6), errorC);
  }
}

TEST(ThreadRounding, RoundsHalfAwayFromZero) {
  EXPECT_DOUBLE_EQ(roundToDigits(2.375, 2), 2.38);
  EXPECT_DOUBLE_EQ(roundToDigits(-2.375, 2), -2.38);
  EXPECT_DOUBLE_EQ(roundToDigits(-0.5, 0), -1);
  EXPECT_DOUBLE_EQ(roundToDigits(1.04, 1), 1.0);
}

// A thread annotation set with one thread; points and lengths in cm.
std::string threadSet(const std::string& description, double unitBase, double dia, double featDia, double length,
                      const std::string& featStart, const std::string& featEnd, const std::string& diaStart = "",
                      const std::string& diaEnd = "") {
  const std::string d = std::to_string(dia), f = std::to_string(featDia), l = std::to_string(length);
  return "ANNOTATIONSETTHREAD { ANNOTATIONTHREAD { THSTDNAME { \"ISO\" } THDESC { \"" + description +
         "\" } THTYPE { \"Metric\" } DESIGNUNITBASE { " + std::to_string(unitBase) +
         " } ANNOTATIONTHREADSPEC { ANNOTATIONCYLTHREADSPEC { THDIA { " + d + " } THFEATDIA { " + f +
         " } THPITCH { 1.0 } THLEN { " + l + " } THDIR { 0 } ANNOTHAXISDIR { 0.0 0.0 1.0 } ANNOTHDIASTARTPNT { " +
         (diaStart.empty() ? featStart : diaStart) + " } ANNOTHDIAENDPNT { " + (diaEnd.empty() ? featEnd : diaEnd) + " } ANNOFTDIASTARTPNT { " + featStart +
         " } ANNOFTDIAENDPNT { " + featEnd + " } } } } }";
}

const settingsT kBoreGroups = {{"threadgrouprx_m", "M[0-9]+x[0-9]+"}, {"ThreadGroupTable_m", "ISO Metric profile"}};

// A plate 0..4 x 0..4 x 0..2 with a bore of radius 0.25 about (2, 2) through it.
struct boreS : partS {
  PartFeaturePtr bore;
  explicit boreS(const hostFixtureC& fx) : partS(fx) {
    extrude(rectangle(plane(3), 0, 0, 4, 4), 2.0);
    bore = extrude(circle(plane(3), 2, 2, 0.25), 2.0, kCut);
  }
};

TEST_F(Threads, AnnotationOnABoreGivesOneThreadOnItsFaceAsSaved) {
  threadEnvS env(kBoreGroups);
  boreS part(env.fx);
  // Internal (0.6 > 0.5), the feature diameter along the bore's wall from the top to the bottom.
  treeC set(threadSet("M6x1", 1, 0.6, 0.5, 1.5, "2.25 2 2", "2.25 2 0"));
  m3dAnnotationSetThreadC threads(set.node(), 0);
  pageMemC<PartFeaturePtr> created;
  EXPECT_EQ(env.builder.buildNativeThread(threads, 1.0, part.bore, part.doc, created), 1);

  const auto file = env.fx.target("Bore.ipt");
  part.doc.SaveAs(file.u16string(), false);
  savedDocC saved(file);
  ASSERT_TRUE(saved.ok()) << saved.error();
  ASSERT_EQ(saved.doc().threads.size(), 1u);
  const hostSavedThreadS& t = saved.doc().threads[0];
  EXPECT_EQ(t.designation, "M6x1");
  EXPECT_EQ(t.table, "ISO Metric profile");
  EXPECT_TRUE(t.internal);
  EXPECT_TRUE(t.rightHanded);  // THDIR 0
  // Found by the face search: the wall has both circles 2 apart (= the feature length); the
  // available length stays 0, so the thread runs the wall's full length, offset 0.
  EXPECT_TRUE(t.fullLength);
  EXPECT_DOUBLE_EQ(t.offset, 0.0);
  // The wall of the bore: cylindrical, radius 0.25.
  FacePtr wall = part.firstHit({2, 2, 1}, {1, 0, 0});
  ASSERT_TRUE(wall);
  EXPECT_EQ(t.face, static_cast<uint32_t>(wall.TransientKey()));
}

TEST_F(Threads, ThreadOverPartOfABoreIsFoundAlongTheRayWithItsOwnLength) {
  threadEnvS env(kBoreGroups);
  boreS part(env.fx);
  // 1 of the bore's 2: the wall's circles lie farther apart than the feature length, so the face
  // search refuses the wall and the ray along the wall decides.
  treeC set(threadSet("M6x1", 1, 0.6, 0.5, 0.8, "2.25 2 2", "2.25 2 1"));
  m3dAnnotationSetThreadC threads(set.node(), 0);
  pageMemC<PartFeaturePtr> created;
  ASSERT_EQ(env.builder.buildNativeThread(threads, 1.0, part.bore, part.doc, created), 1);
  const auto file = env.fx.target("PartBore.ipt");
  part.doc.SaveAs(file.u16string(), false);
  savedDocC saved(file);
  ASSERT_TRUE(saved.ok()) << saved.error();
  ASSERT_EQ(saved.doc().threads.size(), 1u);
  const hostSavedThreadS& t = saved.doc().threads[0];
  // No end edge 1 away: the feature length is the thread's, from the top circle, on the wall.
  EXPECT_FALSE(t.fullLength);
  EXPECT_NEAR(t.length, 1.0, 1e-9);
  EXPECT_NEAR(t.offset, 0.0, 1e-12);
  EXPECT_EQ(t.face, static_cast<uint32_t>(part.firstHit({2, 2, 1}, {1, 0, 0}).TransientKey()));
}

TEST_F(Threads, RayFoundThreadRunsFromTheFarCircleOrTheWholeWall) {
  // The feature diameter spans 1.95 of the bore's 2: the face search refuses the wall (its circles
  // lie 2 apart), the ray meets both circles, and 2 is within 5 % of 1.95, so the available length
  // is 2 with the bottom circle as end edge.
  struct caseS {
    double threadLength;
    bool fullLength;
    double length, offset;
  } cases[] = {
      // shorter than available: the closed bottom circle starts it, 2 - 1.95 from there
      {1.5, false, 1.5, 0.05},
      // at least the available length: the whole wall
      {2.5, true, 0.0, 0.0},
  };
  for (const caseS& c : cases) {
    SCOPED_TRACE(c.threadLength);
    threadEnvS env(kBoreGroups);
    boreS part(env.fx);
    treeC set(threadSet("M6x1", 1, 0.6, 0.5, c.threadLength, "2.25 2 2", "2.25 2 0.05"));
    m3dAnnotationSetThreadC threads(set.node(), 0);
    pageMemC<PartFeaturePtr> created;
    ASSERT_EQ(env.builder.buildNativeThread(threads, 1.0, part.bore, part.doc, created), 1);
    const auto file = env.fx.target("Ray.ipt");
    part.doc.SaveAs(file.u16string(), false);
    savedDocC saved(file);
    ASSERT_TRUE(saved.ok()) << saved.error();
    ASSERT_EQ(saved.doc().threads.size(), 1u);
    const hostSavedThreadS& t = saved.doc().threads[0];
    EXPECT_EQ(t.fullLength, c.fullLength);
    if (!c.fullLength) {
      EXPECT_NEAR(t.length, c.length, 1e-9);
      EXPECT_NEAR(t.offset, c.offset, 1e-9);
    }
  }
}

TEST_F(Threads, ConicalAnnotationTakesTheConeOfATaperedBore) {
  threadEnvS env(kBoreGroups);
  partS part(env.fx);
  part.extrude(part.rectangle(part.plane(3), 0, 0, 4, 4), 2.0);
  PartFeaturePtr bore = part.def.Features().ExtrudeFeatures().AddByDistanceExtent(
      part.circle(part.plane(3), 2, 2, 0.3), 2.0, kPositive, kCut, 0.1);
  FacePtr cone = part.firstHit({2, 2, 1}, {1, 0, 0});
  ASSERT_TRUE(cone);
  ASSERT_EQ(cone.SurfaceType(), 5892);  // the cone's own code; 5893 is the sphere
  // The diameter runs from where the cone meets the top to where it meets the bottom, on the +x
  // side: not along the axis, so the annotation is conical. The feature diameter crosses to the -x
  // side, so that the cone's two circles lie within the feature length and the face search takes
  // the cone (the ray search would find it whatever code the face search asked for).
  const vecS top = vecOf(cone.GetClosestPointTo(part.tg.CreatePoint(3, 2, 2)));
  const vecS bottom = vecOf(cone.GetClosestPointTo(part.tg.CreatePoint(3, 2, 0)));
  const vecS across = vecOf(cone.GetClosestPointTo(part.tg.CreatePoint(1, 2, 0)));
  const auto pt = [](const vecS& v) {
    return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
  };
  treeC set(threadSet("M6x1", 1, 0.6, 0.5, 1.0, pt(top), pt(across), pt(top), pt(bottom)));
  m3dAnnotationSetThreadC threads(set.node(), 0);
  pageMemC<PartFeaturePtr> created;
  ASSERT_EQ(env.builder.buildNativeThread(threads, 1.0, bore, part.doc, created), 1);
  const auto file = env.fx.target("Cone.ipt");
  part.doc.SaveAs(file.u16string(), false);
  savedDocC saved(file);
  ASSERT_TRUE(saved.ok()) << saved.error();
  ASSERT_EQ(saved.doc().threads.size(), 1u);
  EXPECT_EQ(saved.doc().threads[0].face, static_cast<uint32_t>(cone.TransientKey()));
}

TEST_F(Threads, AnnotationsWithoutGeometryOrUnitBaseBuildNothing) {
  threadEnvS env(kBoreGroups);
  boreS part(env.fx);
  for (const std::string& text : {threadSet("M6x1", 1, 0.6, 0.5, 1.5, "9 9 2", "9 9 0"),  // off the part
                                  threadSet("M6x1", 0, 0.6, 0.5, 1.5, "2.25 2 2", "2.25 2 0")}) {  // base 0
    treeC set(text);
    m3dAnnotationSetThreadC threads(set.node(), 0);
    pageMemC<PartFeaturePtr> created;
    EXPECT_EQ(env.builder.buildNativeThread(threads, 1.0, part.bore, part.doc, created), 0);
  }
  treeC empty("ANNOTATIONSETTHREAD { }");
  m3dAnnotationSetThreadC none(empty.node(), 0);
  pageMemC<PartFeaturePtr> created;
  EXPECT_EQ(env.builder.buildNativeThread(none, 1.0, part.bore, part.doc, created), 0);
}

TEST_F(Threads, TappedHoleInfoForSupportedThreadsOnly) {
  threadEnvS env(kBoreGroups);
  boreS part(env.fx);
  HoleFeaturesPtr holes = part.def.Features().HoleFeatures();
  treeC good(threadSet("M6x1", 1, 0.6, 0.5, 1.0, "0 0 0", "0 0 1"));
  m3dAnnotationSetThreadC goodSet(good.node(), 0);
  EXPECT_TRUE(env.builder.createTappedHoleInfo(holes, 1.0, goodSet, 0.3));
  // A thread no table has is reported, as the host leaves the hole untapped.
  treeC bad(threadSet("M6x9", 1, 0.6, 0.5, 1.0, "0 0 0", "0 0 1"));
  m3dAnnotationSetThreadC badSet(bad.node(), 0);
  {
    commtest::LogCapture log;
    EXPECT_FALSE(env.builder.createTappedHoleInfo(holes, 1.0, badSet, 0.3));
    EXPECT_EQ(hostTools::countOf(hostTools::entries(log), u"Source=Thread creation"), 1);
  }
  treeC noBase(threadSet("M6x1", 0, 0.6, 0.5, 1.0, "0 0 0", "0 0 1"));
  m3dAnnotationSetThreadC noBaseSet(noBase.node(), 0);
  EXPECT_FALSE(env.builder.createTappedHoleInfo(holes, 1.0, noBaseSet, 0.3));
}

}  // namespace
