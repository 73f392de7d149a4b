// The connection point handler: named fixed work geometry at each connection point of a part or
// an assembly, and its iMate on request (see build3ditems.h).
#include <cmath>

#include "KorvCore/loader/mzlog.h"
#include "KorvMetaApi/model3d/m3dconnpoint.h"
#include "KorvMetaApi/modelexchange/mcreaopts.h"
#include "ifaces/inventor/libs/geomcore/build3ditems.h"
#include "ifaces/inventor/libs/geomcore/invimate.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"
#include "ifaces/inventor/libs/geomcore/invtools_values.h"

using namespace inventor;

namespace {

constexpr int32_t kPartDocument = 12290;
constexpr int32_t kAssemblyDocument = 12291;
// The bit of "createimates" that asks for iMates.
constexpr int32_t kCreateImatesBit = 2;
constexpr double kFrameTolerance = 1e-9;

struct workCollectionsS {
  WorkPlanesPtr planes;
  WorkAxesPtr axes;
  WorkPointsPtr points;
};

// The work geometry collections of a part or an assembly; false for any other document.
bool workCollections(const DocumentPtr& document, workCollectionsS& out) {
  const int32_t type = document.DocumentType();
  if (type == kPartDocument) {
    PartComponentDefinitionPtr def = PartDocumentPtr(document).ComponentDefinition();
    invtoolsValues::requireObject(def);
    out = {def.WorkPlanes(), def.WorkAxes(), def.WorkPoints()};
  } else if (type == kAssemblyDocument) {
    AssemblyComponentDefinitionPtr def = AssemblyDocumentPtr(document).ComponentDefinition();
    invtoolsValues::requireObject(def);
    out = {def.WorkPlanes(), def.WorkAxes(), def.WorkPoints()};
  } else {
    return false;
  }
  invtoolsValues::requireObject(out.planes);
  invtoolsValues::requireObject(out.axes);
  invtoolsValues::requireObject(out.points);
  return true;
}

// The integer of the creation option of the nearest creation options up the tree (a part's own,
// else its document's); 0 when none holds it.
int32_t creationOption(metaTreePtrT node, const char* key) {
  for (metaTreePtrT at = node; at; at = metaObjectC(at, 0).getParentNode()) {
    const metaTreePtrT opts = metaObjectC(at, 0).findChild(mDocumentCreationOptionsC::keyName());
    if (!opts) continue;
    const metaTreePtrT sets = metaObjectC(opts, 0).findChild(mDocumentCreationOptionSettingsC::keyName());
    if (!sets) return 0;
    mDocumentCreationOptionSettingC setting = mDocumentCreationOptionSettingsC(sets, 0).getSetting(mzComStringC(key), false);
    if (!setting.getNode()) return 0;
    int32_t found = 0;
    return setting.getValue(&found).trimmed().toInt();
  }
  return 0;
}

// The frame spans work geometry: its three axes are finite, not of length 0 and pairwise not
// parallel, and its origin is finite. Checked before anything of the point is made, so that a bad
// frame leaves none of its work geometry behind.
bool usableFrame(const matrixC4x4<double>& m) {
  for (int i = 0; i < 16; ++i)
    if (!std::isfinite(m[i])) return false;
  const vectorC3d<double> axes[3] = {{m[0], m[1], m[2]}, {m[4], m[5], m[6]}, {m[8], m[9], m[10]}};
  for (const vectorC3d<double>& a : axes)
    if (!(a.length() > kFrameTolerance)) return false;
  for (int i = 0; i < 3; ++i)
    if (!(axes[i].normalized().cross(axes[(i + 1) % 3].normalized()).length() > kFrameTolerance)) return false;
  return true;
}

// Empties the handler's names when a call ends, also by an exception.
struct clearOnExitS {
  std::unordered_set<std::u16string>& names;
  ~clearOnExitS() { names.clear(); }
};

void name(const WorkPlanePtr& plane, const mzComStringC& text) {
  plane.putName(text.toBstr());
  plane.putVisible(false);
}
void name(const WorkAxisPtr& axis, const mzComStringC& text) {
  axis.putName(text.toBstr());
  axis.putVisible(false);
}
void name(const WorkPointPtr& point, const mzComStringC& text) {
  point.putName(text.toBstr());
  point.putVisible(false);
}

}  // namespace

bool meta3dComConnectC::isKnownName(const mzComStringC& name) {
  return !knownNames.insert(name.toLower().toStdWString()).second;
}

void meta3dComConnectC::execute(metaReaderC* reader, metaTreePtrT node, void* data) {
  MZ_TRACED(mzComLogLevel, mzLOG_TRACE, "execute(reader,node,data)", execute(reader, node, data));
  clearOnExitS clear{knownNames};
  if (!data) _com_issue_error(E_INVALIDARG);
  if (!node) return;  // an empty list has no points
  DocumentPtr document(static_cast<IDispatch*>(invRequireDocument(data, getKey())));
  const metaTreePtrT listNode = metaObjectC(node, 0).getParentNode();
  m3dConnectionsC connections(listNode, 0);

  const ApplicationPtr app = document.Application();
  invtoolsValues::requireObject(app);
  const TransientGeometryPtr tg = app.TransientGeometry();
  invtoolsValues::requireObject(tg);
  workCollectionsS work;
  if (!workCollections(document, work)) return;
  const bool imates = (creationOption(listNode, "createimates") & kCreateImatesBit) != 0;

  const int32_t count = connections.getCount();
  for (int32_t i = 0; i < count; ++i) {
    m3dConnPointC point = connections.getConnPoint(i);
    if (reader) reader->checkLocation(point.getNode());
    bool named = false;
    const mzComStringC raw = point.getName(&named);
    if (!named || raw.isEmpty())
      throw errorC(mzComStringC("Connection point ") + mzComStringC::number(i + 1) + u" of the list has no name");
    const mzComStringC n = sanitizeName(raw);
    app.putStatusBarText(n.toBstr());
    if (isKnownName(n)) continue;

    const matrixC4x4<double> m = point.getMatrix();
    if (!usableFrame(m)) throw errorC(mzComStringC("The connection point has no usable frame: ") + raw);
    const PointPtr origin = tg.CreatePoint(m[12], m[13], m[14]);
    const UnitVectorPtr x = tg.CreateUnitVector(m[0], m[1], m[2]);
    const UnitVectorPtr y = tg.CreateUnitVector(m[4], m[5], m[6]);
    const UnitVectorPtr z = tg.CreateUnitVector(m[8], m[9], m[10]);

    name(work.planes.AddFixed(origin, x, y, false), n + u"_XY");
    name(work.planes.AddFixed(origin, y, z, false), n + u"_YZ");
    name(work.planes.AddFixed(origin, z, x, false), n + u"_ZX");
    name(work.axes.AddFixed(origin, x, false), n + u"_X");
    name(work.axes.AddFixed(origin, y, false), n + u"_Y");
    name(work.axes.AddFixed(origin, z, false), n + u"_Z");
    name(work.points.AddFixed(origin, false), n + u"_Center");
    if (imates) inviMateC().addiMateOnConnectionPoint(document, n);
  }
}
