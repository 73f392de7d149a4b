#pragma once
// Surroundings of the placement tests: a host of the test process, the engine's place-manager
// dialog behind a scripting root, the host placement manager over it, placement requests with
// named parameters, and the target geometry the scripted user picks on: a plate with a 2 x 2 hole
// pattern and a bolt part with a connection point.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/korvcadcommui.h"
#include "KorvCadComm/tests/commtest.h"
#include "KorvCadComm/xchgcallbacks.h"
#include "KorvMetaApi/metaread/metatree.h"
#include "platform/inventor/model/scripteduser.h"
#include "platform/inventor/model/uistate.h"
#include "platform/inventor/testing/part_kit.h"
#include "placement/invstrategies.h"

namespace placementKit {

using namespace inventor;
using namespace script_fixture;
using hostPartKit::partS;

inline const bool kEngineFolderSet = (setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 0), true);

inline constexpr int32_t kAssembly = 12291;
inline constexpr int32_t kPart = 12290;

inline mzComStringC tr(const char* key) {
  return KorvCadComm::translateResourceText(mzComStringC(key), KorvCadComm::getContextName());
}

// A placement request of the catalogue: its type, named parameters and component path.
class requestC {
 public:
  requestC() {
    korvScriptClassH cls = api().defineClass("Test.Placement");
    addFunction(cls, "GetType", korvSCRIPT_CALL, 0, [this](korvScriptCallS& c) {
      *c.result = mzComVariantC(type.c_str());
      return 0u;
    });
    addFunction(cls, "GetCountComponentPathEntries", korvSCRIPT_CALL, 0, [this](korvScriptCallS& c) {
      *c.result = mzComVariantC(static_cast<int>(path.size()));
      return 0u;
    });
    addFunction(cls, "GetComponentPathEntry", korvSCRIPT_CALL, 1, [this](korvScriptCallS& c) {
      int i = 0;
      (*c.arguments)[0].toInt(i);
      *c.result = mzComVariantC(path.at(static_cast<size_t>(i)));
      return 0u;
    });
    addFunction(cls, "GetParameterByName", korvSCRIPT_CALL, 1, [this](korvScriptCallS& c) {
      mzComStringC name;
      (*c.arguments)[0].toString(name);
      const auto found = values.find(name.toStdString());
      if (found == values.end()) return 0u;
      korvScriptClassH p = api().defineClass(("Test.Parameter." + name.toStdString()).c_str());
      addValue(p, "GetValue", korvSCRIPT_CALL, 0, found->second);
      *c.result = mzComVariantC(newObject(p).get());
      return 0u;
    });
    object = newObject(cls);
  }
  KorvCadXchg::cadPlacementC placement() const { return KorvCadXchg::cadPlacementC(object); }
  // The connection parameters of a bolt's connection point "CP1".
  void connection(const char* direction = "Z", int negative = 0) {
    values["PointName"] = mzComVariantC("Bolt,CP1");
    values["DirectionName"] = mzComVariantC(direction);
    values["DirectionNegative"] = mzComVariantC(negative);
  }

  std::string type = "BRX_CP_PLACE_PA";
  std::vector<int> path;
  std::map<std::string, mzComVariantC> values;
  mzIDispatchC object;
};

// The host placement manager over the engine's place-manager dialog.
class PlacementHost : public commtest::CommTest {
 public:
  void SetUp() override {
    CommTest::SetUp();
    fx.emplace();
    request.emplace();
    dialog = mzIDispatchC::createObject("korv.placemanagerdialog");
    ASSERT_TRUE(dialog);
    korvScriptClassH optionClass = api().defineClass("Test.Options");
    addValue(optionClass, "GetStringOption", korvSCRIPT_CALL, 2, mzComVariantC("1"));
    korvScriptClassH rootClass = api().defineClass("Test.Root");
    addValue(rootClass, "GetCommandManager", korvSCRIPT_CALL, 0, mzComVariantC(dialog.get()));
    addValue(rootClass, "GetOptionManager", korvSCRIPT_CALL, 0, mzComVariantC(newObject(optionClass).get()));
    manager = invPlacementManager::InitInstance(KorvCadProxies::wrapDispatchAsCadScriptingRoot(newObject(rootClass)));
    ASSERT_TRUE(manager);
  }
  void TearDown() override {
    manager = mzComObjPtrT<invPlacementManager>();
    invPlacementManager::Teardown();
    for (metaTreePtrT root : roots) metaTreeReleaseNode(root);
    roots.clear();
    meta = mzIDispatchC();
    request.reset();
    fx.reset();
    CommTest::TearDown();
  }

  void answer(const char* command, const char* result, const mzComVariantC& value) {
    mzComVariantArrayC args;
    args.append(mzComVariantC(command));
    args.append(mzComVariantC(result));
    args.append(value);
    mzComVariantC ignored;
    ASSERT_EQ(mzComInvokeByName(dialog, mzComStringC("SetAnswer"), 1, args, ignored), 0u);
  }
  // The document the dialog places: its file and its meta document from text.
  void placed(const std::filesystem::path& file, const char* metaText = "PART { }") {
    answer("GetPlaceManagerPlacedDocument", "CadDocumentFileName", mzComVariantC(file.string().c_str()));
    metaTreePtrT root = metaTreeFromString(mzComStringC(metaText));
    ASSERT_NE(root, nullptr) << metaText;
    roots.push_back(root);
    meta = KorvCadXchg::getDispatchFromMetaObject(root, 1);
    answer("GetPlaceManagerPlacedDocument", "MetaDocument", mzComVariantC(meta.get()));
  }
  void fillPatternAnswer(const char* option) { answer("DisplayChoiceDialog2", "Option", mzComVariantC(option)); }
  std::vector<std::string> steps() const {
    mzComVariantC result;
    EXPECT_EQ(mzComInvokeByName(dialog, mzComStringC("GetSteps"), 1, mzComVariantArrayC(), result), 0u);
    mzComVariantArrayC all;
    result.getArray(all);
    std::vector<std::string> out;
    for (uint32_t i = 0; i < all.size(); ++i) {
      mzComStringC s;
      all[i].toString(s);
      out.push_back(s.toStdString());
    }
    return out;
  }
  bool hasStep(const std::string& step) const {
    const std::vector<std::string> all = steps();
    return std::find(all.begin(), all.end(), step) != all.end();
  }
  // The last placement report and lock state the dialog received.
  std::string lastNotified() const {
    const std::vector<std::string> all = steps();
    std::string last;
    for (size_t i = 0; i + 1 < all.size(); ++i)
      if (all[i] == "Cmd:NotifyPlacementFinished") last = all[i + 1];
    return last;
  }
  void pick(const std::string& entity, double x = 0, double y = 0, double z = 0) {
    std::string message;
    ASSERT_EQ(hostUserPick(fx->host(), {entity, std::to_string(x), std::to_string(y), std::to_string(z)}, message), S_OK)
        << message;
  }

  std::optional<hostFixtureC> fx;
  std::optional<requestC> request;
  mzIDispatchC dialog;
  mzIDispatchC meta;
  std::vector<metaTreePtrT> roots;
  mzComObjPtrT<invPlacementManager> manager;
};

// The bolt: a cylinder of radius 0.9 along +z from 0 to 12 with its connection point CP1 at the
// origin (work plane "CP1_XY", work axis "CP1_Z").
inline std::filesystem::path makeBolt(const hostFixtureC& fx, const std::string& name = "Bolt.ipt") {
  const std::filesystem::path file = fx.target(name);
  partS bolt(fx);
  bolt.extrude(bolt.circle(bolt.plane(3), 0, 0, 0.9), 12.0);
  WorkPlanePtr plane = bolt.def.WorkPlanes().AddByPlaneAndOffset(bolt.plane(3), 0.0);
  plane.putName(u"CP1_XY");
  WorkAxisPtr axis = bolt.def.WorkAxes().AddFixed(bolt.tg.CreatePoint(0, 0, 0), bolt.tg.CreateUnitVector(0, 0, 1));
  axis.putName(u"CP1_Z");
  bolt.doc.SaveAs(file.u16string(), false);  // kept open: a part opened from its file alone has no work geometry
  return file;
}

// The plate: 40 x 30 x 10 with a hole of radius 1 at (5, 5) repeated 2 x 2 at 10 along x and 8
// along y (holes at (5, 5), (15, 5), (5, 13), (15, 13)); `holes` more along x when wider.
struct plateS {
  partS part;
  std::filesystem::path file;
  plateS(const hostFixtureC& fx, int columns = 2, int rows = 2, const std::string& name = "Plate.ipt")
      : part(fx), file(fx.target(name)) {
    part.extrude(part.rectangle(part.plane(3), 0, 0, 10.0 * columns + 20, 8.0 * rows + 14), 10.0);
    PartFeaturePtr hole = part.extrude(part.circle(part.plane(3), 5, 5, 1), 30.0, hostPartKit::kCut,
                                       hostPartKit::kSymmetric);
    ObjectCollectionPtr parents = part.app.TransientObjects().CreateObjectCollection();
    parents.Add(hole);
    part.def.Features().RectangularPatternFeatures().Add(
        parents, part.def.WorkAxes().Item(1), true, columns, 10.0, hostPartKit::kSpacingDefault, hostMissing(),
        part.def.WorkAxes().Item(2), true, rows, 8.0, hostPartKit::kSpacingDefault, hostMissing(),
        hostPartKit::kComputeOptimized, hostPartKit::kOrientationIdentical);
    part.doc.SaveAs(file.u16string(), false);  // kept open: the features stay
  }
  // The 1-based index among the body's edges of the full circle centred at (x, y, z).
  int circleAt(double x, double y, double z) const {
    EdgesPtr edges = SurfaceBodyPtr(part.def.SurfaceBodies().Item(1)).Edges();
    for (int32_t i = 1; i <= edges.Count(); ++i) {
      EdgePtr edge(edges.Item(i));
      if (edge.CurveType() != 5124) continue;
      PointPtr c = CirclePtr(edge.Geometry()).Center();
      if (std::fabs(c.X() - x) < 1e-9 && std::fabs(c.Y() - y) < 1e-9 && std::fabs(c.Z() - z) < 1e-9) return i;
    }
    return 0;
  }
  int faceBelow(double x, double y, double z) const {
    FacePtr face = part.faceBelow(x, y, z);
    FacesPtr faces = SurfaceBodyPtr(part.def.SurfaceBodies().Item(1)).Faces();
    for (int32_t i = 1; i <= faces.Count(); ++i)
      if (FacePtr(faces.Item(i)) == face) return i;
    return 0;
  }
};

// An assembly holding the plate, grounded at the identity.
struct targetS {
  AssemblyDocumentPtr doc;
  AssemblyComponentDefinitionPtr def;
  ComponentOccurrencePtr plate;
  targetS(const hostFixtureC& fx, const std::filesystem::path& plateFile, const hostMatrixT* at = nullptr) {
    ApplicationPtr app = fx.application();
    doc = AssemblyDocumentPtr(app.Documents().Add(kAssembly, u"", true));
    def = doc.ComponentDefinition();
    MatrixPtr m = app.TransientGeometry().CreateMatrix();
    if (at)
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.SetCell(r + 1, c + 1, (*at)[r][c]);
    plate = def.Occurrences().Add(plateFile.u16string(), m);
    plate.putGrounded(true);
  }
  ComponentOccurrencePtr occurrence(const char16_t* name) const { return ComponentOccurrencePtr(def.Occurrences().Item(name)); }
};

// A ball of the radius about the origin (a half disc turned about the y axis), saved and kept open.
inline std::filesystem::path makeBall(const hostFixtureC& fx, const std::string& name, double radius) {
  const std::filesystem::path file = fx.target(name);
  partS ball(fx);
  PlanarSketchPtr s = ball.sketch(ball.plane(3));
  SketchPointsPtr points = s.SketchPoints();
  SketchPointPtr centre = points.Add(ball.tg.CreatePoint2d(0, 0), false);
  SketchPointPtr bottom = points.Add(ball.tg.CreatePoint2d(0, -radius), false);
  SketchPointPtr top = points.Add(ball.tg.CreatePoint2d(0, radius), false);
  s.SketchArcs().AddByCenterStartEndPoint(centre, bottom, top, true);
  SketchLinePtr axis = s.SketchLines().AddByTwoPoints(bottom, top);
  ball.def.Features().RevolveFeatures().AddFull(s.Profiles().AddForSolid(), axis, hostPartKit::kJoin);
  ball.doc.SaveAs(file.u16string(), false);
  return file;
}

// The 1-based index of the first face of the part's first body with the surface type.
inline int faceOfType(const PartComponentDefinitionPtr& def, int32_t type) {
  FacesPtr faces = SurfaceBodyPtr(def.SurfaceBodies().Item(1)).Faces();
  for (int32_t i = 1; i <= faces.Count(); ++i)
    if (FacePtr(faces.Item(i)).SurfaceType() == type) return i;
  return 0;
}

inline hostMatrixT matrixOf(const MatrixPtr& m) {
  hostMatrixT out{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[r][c] = m.Cell(r + 1, c + 1);
  return out;
}

}  // namespace placementKit
