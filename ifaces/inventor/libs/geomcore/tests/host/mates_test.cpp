// Assembly constraints from mates against host assemblies: blocks saved with connection-point work
// geometry, placed as occurrences, mated through the "MATES" handler, saved and read back.
#include <functional>
#include <string>
#include <vector>

#include "ifaces/inventor/libs/geomcore/build3d.h"
#include "ifaces/inventor/libs/geomcore/build3ditems.h"
#include "ifaces/inventor/libs/geomcore/build3dmates.h"
#include "ifaces/inventor/libs/geomcore/invreader3d.h"
#include "ifaces/inventor/libs/geomcore/tests/host/hosttools.h"
#include "platform/inventor/testing/part_kit.h"

using namespace inventor;
using hostTools::treeC;

namespace {

using hostPartKit::kAssembly;
constexpr int32_t kHealthOk = 0x2E02;

class Mates : public ::testing::Test {
 protected:
  void SetUp() override { hostTools::useEngine(); }
};

// The block's connection points, frames as column texts: "top" at z = 2 looking up, "bottom" at
// the origin looking down (y turned with it), "base" at the origin looking up.
const std::string kTop = "CONNPOINT { NAME { \"top\" } MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 2 1 } }";
const std::string kBottom = "CONNPOINT { NAME { \"bottom\" } MAT { 1 0 0 0 0 -1 0 0 0 0 -1 0 0 0 0 1 } }";
const std::string kBase = "CONNPOINT { NAME { \"base\" } MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 } }";
const std::string kPoints = kTop + " " + kBottom + " " + kBase;

std::string num(double v) {
  std::string s = std::to_string(v);
  return s;
}
// A placement at height z (cm), turned about z by `deg` degrees.
std::string placement(double z, double deg = 0) {
  const double c = std::cos(deg * M_PI / 180), s = std::sin(deg * M_PI / 180);
  return "MAT { " + num(c) + " " + num(s) + " 0 0 " + num(-s) + " " + num(c) + " 0 0 0 0 1 0 0 0 " + num(z) + " 1 }";
}
hostMatrixT hostPlacement(double z, double deg = 0) {
  const double c = std::cos(deg * M_PI / 180), s = std::sin(deg * M_PI / 180);
  return {{{c, -s, 0, 0}, {s, c, 0, 0}, {0, 0, 1, z}, {0, 0, 0, 1}}};
}

// A block member of the meta assembly: its part with the file name and the points.
std::string blockMember(double z, const std::string& fileName = "Block.ipt", double deg = 0,
                        const std::string& morePoints = "") {
  return "MEMBER { " + placement(z, deg) + " PART { CREAOPTS { CREAOPTSETS { CREAOPTSET { KEY { \"FileName\" } VAL { \"" +
         fileName + "\" } } } } CONNECT { " + kPoints + " " + morePoints + " } } } ";
}
std::string mate(const char* key, const std::string& ref1, const std::string& ref2, const std::string& values) {
  return std::string(key) + " { MEMBER { \"" + ref1 + "\" \"" + ref2 + "\" } " + values + " } ";
}

struct connectReaderS : metaReaderC {
  connectReaderS() { registerHandler(new meta3dComConnectC); }
};

// The block part: a 4 x 3 x 2 box with the connection points' work geometry, saved and left open
// (its occurrences use the open document, as after a build in the same session).
std::filesystem::path saveBlock(const hostFixtureC& fx, const char* name) {
  hostPartKit::partS p(fx);
  p.extrude(p.rectangle(p.plane(3), -2, -1.5, 2, 1.5), 2.0);
  treeC part("PART { CONNECT { " + kPoints + " } }");
  connectReaderS reader;
  reader.execute(metaTreeGetFirstChild(part.node()), p.doc.GetInterfacePtr());
  const std::filesystem::path file = fx.target(name);
  p.doc.SaveAs(file.u16string(), false);
  return file;
}

// A host assembly with occurrences of saved parts, and the handler run over a meta assembly.
struct assemblyS {
  const hostFixtureC& fx;
  ApplicationPtr app;
  AssemblyDocumentPtr doc;
  std::vector<ComponentOccurrencePtr> occ;
  assemblyS(const hostFixtureC& f, int32_t lengthUnit = 11268) : fx(f), app(f.application()) {
    doc = AssemblyDocumentPtr(app.Documents().Add(kAssembly, u"", true));
    doc.UnitsOfMeasure().putLengthUnits(lengthUnit);
  }
  ComponentOccurrencePtr place(const std::filesystem::path& file, const hostMatrixT& m, bool grounded = true) {
    MatrixPtr out = app.TransientGeometry().CreateMatrix();
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) out.SetCell(r + 1, c + 1, m[r][c]);
    ComponentOccurrencePtr o = doc.ComponentDefinition().Occurrences().Add(file.u16string(), out);
    o.putGrounded(grounded);
    occ.push_back(o);
    return o;
  }
  AssemblyConstraintsPtr constraints() const { return doc.ComponentDefinition().Constraints(); }
  // Runs "MATES" of the meta assembly text as the assembly builder does: updates deferred while
  // the constraints are made.
  // `record`: what the assembly builder recorded of its members, if it built them.
  void run(const std::string& members, const std::string& mates,
           const std::function<void(invAsmC&)>& record = nullptr) {
    treeC tree("ASSEMBLY { " + members + " MATES { " + mates + " } }");
    invCreation3dS context;
    context.application = app;
    invLocalData3dC local(&context);
    invReaderDataS build;
    build.localData = &local;
    invReader3dC reader;
    reader.registerHandler(new meta3dComMatesC);
    reader.setBuildData(&build);
    invAsmC assembly(tree.node(), doc);
    if (record) record(assembly);
    app.AssemblyOptions().putDeferUpdate(true);
    reader.exeNode(metaObjectC(tree.node(), 0).findChild(mzComStringC("MATES")), &assembly, 1);
  }
  hostSavedDocS save(const char* name) const {
    const auto file = fx.target(name);
    doc.SaveAs(file.u16string(), false);
    savedDocC saved(file);
    EXPECT_TRUE(saved.ok()) << saved.error();
    return saved.ok() ? saved.doc() : hostSavedDocS{};
  }
};

std::vector<std::string> kindsAndNames(const hostSavedDocS& saved) {
  std::vector<std::string> out;
  for (const auto& c : saved.constraints) out.push_back(c.kind + " " + hostUtf8(c.name));
  return out;
}

// The creation warnings of a log as "level source: message".
std::vector<std::string> warnings(const commtest::LogCapture& log) {
  std::vector<std::string> out;
  const auto lines = hostTools::entries(log);
  for (size_t i = 0; i + 2 < lines.size(); ++i)
    if (lines[i].rfind(u"Level =", 0) == 0 && lines[i + 1].rfind(u"Source=", 0) == 0)
      out.push_back(hostUtf8(lines[i].substr(7)) + " " + hostUtf8(lines[i + 1].substr(7)) + ": " +
                    hostUtf8(lines[i + 2].substr(7)));
  return out;
}

void expectUnmoved(const hostSavedDocS& saved, const std::vector<hostMatrixT>& placed, const std::string& what) {
  ASSERT_EQ(saved.occurrences.size(), placed.size()) << what;
  for (size_t i = 0; i < placed.size(); ++i)
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(saved.occurrences[i].matrix[r][c], placed[i][r][c], 1e-9) << what << " occurrence " << i;
}

// Each code's constraints between two touching blocks (the second on the first, its "bottom" on
// the first's "top": z axes against each other, so a translation is a mate), all consistent, so
// nothing moves and everything made stays. Values: fixed 0, free 0, limits -1 .. 1 (translation)
// and -10 .. 10 (rotation). Expected per code: the angle of the XY planes (code 2), the XY mate
// (trans XY), the Z axis mate (mate Z), the angle of the YZ planes about Z (angle YZ).
TEST_F(Mates, EveryCodeMakesItsConstraintsAndMovesNothing) {
  hostFixtureC fx;
  const auto block = saveBlock(fx, "Block.ipt");
  const char* trans[] = {"", "FREEVAL { 0 }", "FREEVAL { 0 } MINVAL { -1 } MAXVAL { 1 }", "VALUE { 0 }",
                         "VALUE { 0 } MINVAL { -1 } MAXVAL { 1 }"};
  const char* rot[] = {"", "FREEVAL { 0 }", "FREEVAL { 0 } MINVAL { -10 } MAXVAL { 10 }", "VALUE { 0 }",
                       "VALUE { 0 } MINVAL { -10 } MAXVAL { 10 }"};
  const std::string mXY = "mate top_XY@1 <-> bottom_XY@2", mZ = "mate top_Z@1 <-> bottom_Z@2",
                    aYZ = "angle top_YZ@1 <-> bottom_YZ@2", aXY = "angle top_XY@1 <-> bottom_XY@2";
  struct caseS {
    int t, r;  // index into trans / rot: 0 absent, 1 free, 2 free limited, 3 fixed, 4 fixed limited
    int code;
    std::vector<std::string> made;
  } cases[] = {
      {1, 0, 2, {aXY}},           {2, 0, 3, {mXY}},           {3, 0, 4, {mXY}},
      {4, 0, 5, {mXY}},           {0, 1, 6, {mZ}},            {0, 2, 7, {mZ, aYZ}},
      {0, 3, 8, {mZ, aYZ}},       {0, 4, 9, {mZ, aYZ}},       {1, 1, 10, {mZ}},
      {1, 2, 11, {mZ, aYZ}},      {1, 3, 12, {mZ, aYZ}},      {1, 4, 13, {mZ, aYZ}},
      {2, 1, 14, {mXY, mZ}},      {2, 2, 15, {mXY, mZ, aYZ}}, {2, 3, 16, {mXY, mZ, aYZ}},
      {2, 4, 17, {mXY, mZ, aYZ}}, {3, 1, 18, {mXY, mZ}},      {3, 2, 19, {mXY, mZ, aYZ}},
      {3, 3, 20, {mXY, mZ, aYZ}}, {3, 4, 21, {mXY, mZ, aYZ}}, {4, 1, 22, {mXY, mZ}},
      {4, 2, 23, {mXY, mZ, aYZ}}, {4, 3, 24, {mXY, mZ, aYZ}}, {4, 4, 25, {mXY, mZ, aYZ}},
  };
  const std::string members = blockMember(0) + blockMember(2);
  meta3dComMatesC handler;
  for (const caseS& c : cases) {
    const std::string what = "code " + std::to_string(c.code);
    std::string mates;
    if (c.t) mates += mate("TRANSZ", "top@1", "bottom@2", trans[c.t]);
    if (c.r) mates += mate("ROTATEZ", "top@1", "bottom@2", rot[c.r]);
    // The code itself, from the same group.
    treeC group("MATES { " + mates + " }");
    int transZ = -1, rotateZ = -1;
    EXPECT_EQ(handler.getConstraintType(m3dMatesC(group.node(), 0).groupMatesByJoint()[0], transZ, rotateZ), c.code)
        << what;
    EXPECT_EQ(transZ, c.t ? 0 : -1) << what;
    EXPECT_EQ(rotateZ, c.r ? (c.t ? 1 : 0) : -1) << what;

    assemblyS a(fx);
    a.place(block, hostPlacement(0));
    a.place(block, hostPlacement(2));
    commtest::LogCapture log;
    a.run(members, mates);
    const hostSavedDocS saved = a.save(("Code" + std::to_string(c.code) + ".iam").c_str());
    EXPECT_EQ(kindsAndNames(saved), c.made) << what;
    for (const auto& k : saved.constraints) EXPECT_EQ(k.health, kHealthOk) << what << " " << hostUtf8(k.name);
    expectUnmoved(saved, {hostPlacement(0), hostPlacement(2)}, what);
    EXPECT_TRUE(saved.occurrences[1].grounded == false) << what << ": member 2 is freed for its constraints";
    EXPECT_EQ(warnings(log), std::vector<std::string>{}) << what;
  }

  // A tilt of 0.5 beside translation and rotation: no constraint, member 2 grounded again, one
  // warning; one of 0.00005 is ignored (code 4 for the fixed translation alone).
  {
    treeC group("MATES { " + mate("TRANSZ", "top@1", "bottom@2", "VALUE { 0 }") +
                mate("TILT", "top@1", "bottom@2", "VALUE { 0.00005 }") + " }");
    int transZ = -1, rotateZ = -1;
    EXPECT_EQ(handler.getConstraintType(m3dMatesC(group.node(), 0).groupMatesByJoint()[0], transZ, rotateZ), 4);
  }
  assemblyS a(fx);
  a.place(block, hostPlacement(0));
  a.place(block, hostPlacement(2), false);
  commtest::LogCapture log;
  a.run(members, mate("TRANSZ", "top@1", "bottom@2", "VALUE { 0 }") + mate("ROTATEZ", "top@1", "bottom@2", "VALUE { 0 }") +
                     mate("TILT", "top@1", "bottom@2", "VALUE { 0.5 }"));
  const hostSavedDocS saved = a.save("Tilt.iam");
  EXPECT_TRUE(saved.constraints.empty());
  EXPECT_TRUE(saved.occurrences[1].grounded);
  EXPECT_EQ(warnings(log),
            std::vector<std::string>{"50 Geometry engine: Swivel- and Tilt-Constraints are not supported by Inventor"});
}

// A fixed translation of 1.5 cm between blocks 1.5 cm apart, in each length unit: the offset text
// the document reads as 1.5 cm, so the constraint holds and nothing moves.
TEST_F(Mates, OffsetsAreWrittenInTheDocumentsLengthUnit) {
  hostFixtureC fx;
  const auto block = saveBlock(fx, "Block.ipt");
  const struct {
    int32_t unit;
    const char* expression;
  } cases[] = {
      {11269, "15 mm"},
      {11272, "0.59055118110236 inch"},  // 1.5 / 2.54 to 14 digits
      {11268, "1.5"},
      {11270, "0.015 m"},
  };
  for (const auto& c : cases) {
    assemblyS a(fx, c.unit);
    a.place(block, hostPlacement(0));
    a.place(block, hostPlacement(3.5));  // top at 2, bottom of the second at 3.5
    commtest::LogCapture log;
    a.run(blockMember(0) + blockMember(3.5), mate("TRANSZ", "top@1", "bottom@2", "VALUE { 1.5 }"));
    const hostSavedDocS saved = a.save(("Unit" + std::to_string(c.unit) + ".iam").c_str());
    ASSERT_EQ(saved.constraints.size(), 1u) << c.unit;
    EXPECT_EQ(saved.constraints[0].expression, c.expression);
    EXPECT_NEAR(saved.constraints[0].value, 1.5, 1e-9) << c.unit;
    EXPECT_EQ(saved.constraints[0].health, kHealthOk) << c.unit;
    expectUnmoved(saved, {hostPlacement(0), hostPlacement(3.5)}, c.expression);
    EXPECT_EQ(warnings(log), std::vector<std::string>{}) << c.unit;
  }
}

// A rotation of 0 limited to 10 .. 30 degrees: with the z axes the same way (flush, "top" on
// "base") the limits are negated and swapped; against each other they stay. Member 2 sits turned
// to the limit the host holds the angle at (-10 and 10 degrees about z), so nothing moves.
TEST_F(Mates, AngleLimitsFollowTheAlignment) {
  hostFixtureC fx;
  const auto block = saveBlock(fx, "Block.ipt");
  const struct {
    const char* second;
    double turn;
    const char* kind;
    const char* maximum;
    const char* minimum;
  } cases[] = {{"base@2", -10, "flush", "-10 grd", "-30 grd"}, {"bottom@2", 10, "mate", "30 grd", "10 grd"}};
  for (const auto& c : cases) {
    assemblyS a(fx);
    a.place(block, hostPlacement(0));
    a.place(block, hostPlacement(2, c.turn));
    commtest::LogCapture log;
    a.run(blockMember(0) + blockMember(2, "Block.ipt", c.turn),
          mate("TRANSZ", "top@1", c.second, "VALUE { 0 }") +
              mate("ROTATEZ", "top@1", c.second, "VALUE { 0 } MINVAL { 10 } MAXVAL { 30 }"));
    const hostSavedDocS saved = a.save("Limits.iam");
    ASSERT_EQ(saved.constraints.size(), 3u) << c.kind;
    EXPECT_EQ(saved.constraints[0].kind, c.kind);
    const auto& angle = saved.constraints[2];
    EXPECT_EQ(angle.kind, "angle");
    EXPECT_TRUE(angle.maximumEnabled && angle.minimumEnabled) << c.kind;
    EXPECT_EQ(angle.maximumExpression, c.maximum);
    EXPECT_EQ(angle.minimumExpression, c.minimum);
    expectUnmoved(saved, {hostPlacement(0), hostPlacement(2, c.turn)}, c.kind);
    EXPECT_EQ(warnings(log), std::vector<std::string>{}) << c.kind;
  }
}

// A translation that does not hold (1 cm between touching blocks) moves member 2 when the updates
// run: it is put back, the constraints this run made are deleted with the warning, and the
// constraint the assembly held before stays.
TEST_F(Mates, AWrongMateIsUndoneAndOnlyItsOwnConstraintsGo) {
  hostFixtureC fx;
  const auto block = saveBlock(fx, "Block.ipt");
  assemblyS a(fx);
  a.place(block, hostPlacement(0));
  a.place(block, hostPlacement(2));
  a.place(block, hostPlacement(4));
  // Held before, between the grounded first and third blocks: the third's "bottom" 2 cm above the
  // first's "top".
  auto planeProxy = [&](const ComponentOccurrencePtr& o, const char16_t* name) {
    PartComponentDefinitionPtr def(o.Definition());
    WorkPlanePtr plane(def.WorkPlanes().Item(_variant_t(name)));
    VARIANT made;
    VariantInit(&made);
    o.CreateGeometryProxy(plane, &made);
    return hostPtrC(_variant_t(made, false));
  };
  AssemblyConstraintPtr(a.constraints().AddMateConstraint(planeProxy(a.occ[0], u"top_XY"),
                                                          planeProxy(a.occ[2], u"bottom_XY"), u"20 mm"))
      .putName(u"Held");
  commtest::LogCapture log;
  a.run(blockMember(0) + blockMember(2) + blockMember(4),
        mate("TRANSZ", "top@1", "bottom@2", "VALUE { 1 }") + mate("ROTATEZ", "top@1", "bottom@2", "VALUE { 0 }"));
  const hostSavedDocS saved = a.save("Wrong.iam");
  EXPECT_EQ(kindsAndNames(saved), std::vector<std::string>{"mate Held"});
  expectUnmoved(saved, {hostPlacement(0), hostPlacement(2), hostPlacement(4)}, "wrong mate");
  EXPECT_EQ(warnings(log), std::vector<std::string>{"25 KORVAsuite:  All constraints have been deleted, because the "
                                                    "tranformation of at least one part has been changed while setting "
                                                    "constraints."});
}

// Three stacked blocks: a group whose only mate is an ignored tilt (1 on 2) makes nothing and
// leaves member 2 grounded; the next group (2 on 3) is still made, and no warning is given.
TEST_F(Mates, AGroupOfOnlyAnIgnoredTiltStopsNoOtherGroup) {
  hostFixtureC fx;
  const auto block = saveBlock(fx, "Block.ipt");
  assemblyS a(fx);
  a.place(block, hostPlacement(0));
  a.place(block, hostPlacement(2));
  a.place(block, hostPlacement(4));
  commtest::LogCapture log;
  a.run(blockMember(0) + blockMember(2) + blockMember(4),
        mate("TILT", "top@1", "bottom@2", "VALUE { 0.00005 }") + mate("TRANSZ", "top@2", "bottom@3", "VALUE { 0 }"));
  const hostSavedDocS saved = a.save("Tilt.iam");
  EXPECT_EQ(kindsAndNames(saved), std::vector<std::string>{"mate top_XY@2 <-> bottom_XY@3"});
  EXPECT_TRUE(saved.occurrences[1].grounded);
  EXPECT_FALSE(saved.occurrences[2].grounded);
  EXPECT_EQ(warnings(log), std::vector<std::string>{});
}

// Members left out of the host (a tool part, a member whose file was not placed) take no
// occurrence: later members still join their own occurrences and keep their positions in the
// names; a path to a left-out member, a position 0 or one past the members, or a point the member
// lacks makes nothing and warns of nothing.
TEST_F(Mates, LeftOutMembersShiftNoLaterConstraints) {
  hostFixtureC fx;
  const auto block = saveBlock(fx, "Block.ipt");
  const auto other = saveBlock(fx, "Other.ipt");
  assemblyS a(fx);
  a.place(block, hostPlacement(0));
  a.place(other, hostPlacement(2));
  a.place(block, hostPlacement(4));
  const std::string tool = "MEMBER { " + placement(0) + " PART { MTYP { NEG } } } ";
  // Meta members: 1 tool, 2 block, 3 refused (no occurrence), 4 other, 5 block, 6 a block
  // without its points in the host.
  const std::string members = tool + blockMember(0) + blockMember(9, "Refused.ipt") + blockMember(2, "Other.ipt") +
                              blockMember(4) + blockMember(6);
  commtest::LogCapture log;
  a.run(members, mate("TRANSZ", "top@2", "bottom@4", "VALUE { 0 }") + mate("TRANSZ", "top@4", "bottom@5", "VALUE { 0 }") +
                     mate("TRANSZ", "top@2", "bottom@3", "VALUE { 0 }") + mate("TRANSZ", "top@0", "bottom@2", "VALUE { 0 }") +
                     mate("TRANSZ", "top@5", "bottom@7", "VALUE { 0 }") + mate("TRANSZ", "top@1", "bottom@2", "VALUE { 0 }") +
                     mate("TRANSZ", "top@5", "nowhere@4", "VALUE { 0 }"));
  const hostSavedDocS saved = a.save("LeftOut.iam");
  EXPECT_EQ(kindsAndNames(saved),
            (std::vector<std::string>{"mate top_XY@2 <-> bottom_XY@4", "mate top_XY@4 <-> bottom_XY@5"}));
  ASSERT_EQ(saved.constraints.size(), 2u);
  EXPECT_EQ(saved.constraints[0].occurrence1, u"Block:1");
  EXPECT_EQ(saved.constraints[0].occurrence2, u"Other:1");
  EXPECT_EQ(saved.constraints[1].occurrence2, u"Block:2");
  expectUnmoved(saved, {hostPlacement(0), hostPlacement(2), hostPlacement(4)}, "left out");
  EXPECT_TRUE(saved.occurrences[0].grounded);
  EXPECT_TRUE(saved.occurrences[1].grounded == false);
  EXPECT_EQ(warnings(log), std::vector<std::string>{});
}

// Members the assembly builder placed: its record decides, not the file names. Three blocks, the
// second refused by the host: by file name it would take the second occurrence and leave the third
// without one.
TEST_F(Mates, TheAssemblyBuildersRecordNamesTheMembersOccurrences) {
  hostFixtureC fx;
  const auto block = saveBlock(fx, "Block.ipt");
  assemblyS a(fx);
  a.place(block, hostPlacement(0));
  a.place(block, hostPlacement(2));
  a.run(blockMember(0) + blockMember(9) + blockMember(2), mate("TRANSZ", "top@1", "bottom@3", "VALUE { 0 }"),
        [&](invAsmC& placed) {
          placed.setMemberOccurrence(0, a.occ[0], 1);
          placed.setMemberOccurrence(1, ComponentOccurrencePtr(), 0);
          placed.setMemberOccurrence(2, a.occ[1], 2);
        });
  const hostSavedDocS saved = a.save("Recorded.iam");
  ASSERT_EQ(saved.constraints.size(), 1u);
  EXPECT_EQ(saved.constraints[0].occurrence1, u"Block:1");
  EXPECT_EQ(saved.constraints[0].occurrence2, u"Block:2");
  expectUnmoved(saved, {hostPlacement(0), hostPlacement(2)}, "recorded");
}

// A point the meta part has but the host part lacks: the group warns, makes nothing and leaves
// member 2 grounded as it was placed; the next group is still made.
TEST_F(Mates, MissingWorkGeometryWarnsAndKeepsMemberTwoGrounded) {
  hostFixtureC fx;
  const auto block = saveBlock(fx, "Block.ipt");
  assemblyS a(fx);
  a.place(block, hostPlacement(0));
  a.place(block, hostPlacement(2));
  commtest::LogCapture log;
  const std::string extra = "CONNPOINT { NAME { \"extra\" } MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 1 1 } }";
  a.run(blockMember(0) + blockMember(2, "Block.ipt", 0, extra),
        mate("TRANSZ", "top@1", "extra@2", "VALUE { 0 }") + mate("TRANSZ", "top@1", "bottom@2", "VALUE { 0 }"));
  const hostSavedDocS saved = a.save("Missing.iam");
  EXPECT_EQ(kindsAndNames(saved), std::vector<std::string>{"mate top_XY@1 <-> bottom_XY@2"});
  EXPECT_EQ(warnings(log), std::vector<std::string>{"50 Constraints failed: Not all proxies are available !"});
  EXPECT_FALSE(saved.occurrences[1].grounded) << "freed by the group that was made";
  // The failing group alone leaves it grounded.
  a.occ[1].putGrounded(true);
  a.run(blockMember(0) + blockMember(2, "Block.ipt", 0, extra), mate("TRANSZ", "top@1", "extra@2", "VALUE { 0 }"));
  EXPECT_TRUE(a.occ[1].Grounded());
}

// A "MATES" node without mates makes nothing, yet turns the updates off and on again as the final
// check does.
TEST_F(Mates, NoMatesOnlyTurnTheUpdatesOffAndOn) {
  hostFixtureC fx;
  const auto block = saveBlock(fx, "Block.ipt");
  assemblyS a(fx);
  a.place(block, hostPlacement(0));
  fx.host().callLog().clear();
  a.run(blockMember(0), "");
  std::vector<std::string> puts;
  for (const auto& e : fx.host().callLog().entries())
    if (e.member == "DeferUpdate" && e.kind == DISPATCH_PROPERTYPUT) puts.push_back(e.args);
  EXPECT_EQ(puts, (std::vector<std::string>{"true", "false", "true"}));  // the first is the run's own
  EXPECT_EQ(a.constraints().Count(), 0);
}

// The angle constraint that moved member 2 (its transformation no longer the one before) has its
// angle turned by pi once: up when at most pi, down above; an unmoved member keeps the angle.
TEST_F(Mates, AnAngleThatMovedMemberTwoIsTurnedByPiOnce) {
  hostFixtureC fx;
  const auto block = saveBlock(fx, "Block.ipt");
  auto proxy = [&](const ComponentOccurrencePtr& o, bool axis, const char16_t* name) {
    PartComponentDefinitionPtr def(o.Definition());
    hostPtrC geometry = axis ? hostPtrC(WorkAxisPtr(def.WorkAxes().Item(_variant_t(name))))
                             : hostPtrC(WorkPlanePtr(def.WorkPlanes().Item(_variant_t(name))));
    VARIANT made;
    VariantInit(&made);
    o.CreateGeometryProxy(geometry, &made);
    return hostPtrC(_variant_t(made, false));
  };
  const double pi = 3.141592653589793;
  const struct {
    double degrees;
    bool moved;
    double radians;
  } cases[] = {{30, false, 30 * pi / 180}, {30, true, 30 * pi / 180 + pi}, {270, true, 270 * pi / 180 - pi}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.degrees) + (c.moved ? " moved" : ""));
    assemblyS a(fx);
    a.place(block, hostPlacement(0));
    const ComponentOccurrencePtr second = a.place(block, hostPlacement(2));
    matrixC4x4<double> before;  // member 2 as it stands, or (moved) as it stood at the origin
    before[14] = c.moved ? 0 : 2;
    const AngleConstraintPtr made = meta3dComMatesC().addAngleConst(
        a.constraints(), c.degrees, proxy(a.occ[0], false, u"top_YZ"), proxy(second, false, u"bottom_YZ"),
        proxy(a.occ[0], true, u"top_Z"), mzComStringC("top_YZ@1"), mzComStringC("bottom_YZ@2"), before, second, false,
        1, 0, 0);
    ASSERT_TRUE(made);
    EXPECT_NEAR(static_cast<double>(made.Angle().Value()), c.radians, 1e-9);
    DocumentPtr(a.doc).Close(true);
  }
}

}  // namespace
