// The face attributes of a part build: colours on host faces and texts as leader notes at them,
// found by a point and a direction, inside the build's global transaction.
#include <cmath>

#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/xchgcallbacks.h"
#include "KorvCore/loader/mzbuildprofile.h"
#include "KorvCore/loader/mzlog.h"
#include "KorvMetaApi/model3d/m3dannotation.h"
#include "KorvMetaApi/model3d/mrcclass.h"
#include "ifaces/inventor/libs/geomcore/build3d.h"
#include "ifaces/inventor/libs/geomcore/build3ditems.h"
#include "ifaces/inventor/libs/geomcore/invreader3d.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"
#include "ifaces/inventor/libs/geomcore/invtools_values.h"

using namespace inventor;

namespace {

constexpr double kAcrossEpsilon = 1e-8;
// Where the text goes: this many directions off the face.
constexpr double kTextDistance = 2.4;
constexpr const char* kColourSource = "Farbe einstellen";
constexpr const char* kColourMessage =
    "Farbe konnte nicht eingestellt werden. Die Inventorsystemdatei InventorMaterialLibrary.adsklib ist "
    "m\xC3\xB6glicherweise gel\xC3\xB6scht oder besch\xC3\xA4" "digt.";

mzComStringC lowered(mzComStringC text) {
  text.makeLower();
  return text;
}

// The annotation's point and direction; false when either is missing or the direction has no
// length.
bool pointAndDirection(const metaObjectC& annotation, vectorC3d<double>& p, vectorC3d<double>& d) {
  const metaTreePtrT pointNode = annotation.findChild(mzComStringC("POINT3D"));
  const metaTreePtrT vectorNode = annotation.findChild(mzComStringC("VEC3D"));
  if (!pointNode || !vectorNode) return false;
  int32_t pointOk = 0, vectorOk = 0;
  metaObjPoint3dC(pointNode, 0).getPoint(p, pointOk);
  metaObjPoint3dC(vectorNode, 0).getPoint(d, vectorOk);
  const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  return pointOk && vectorOk && std::isfinite(length) && length > 0.0;
}

// The host face the annotation points at; empty when none.
FacePtr annotatedFace(const metaObjectC& annotation, invPartC& part, const TransientGeometryPtr& tg,
                      vectorC3d<double>& p, vectorC3d<double>& d) {
  if (!pointAndDirection(annotation, p, d)) return FacePtr();
  FacePtr face;
  if (!findFaceByRay(tg, p, d, part.componentDefinition, face)) return FacePtr();
  return face;
}

void CreateFaceColors(mRCClassInstanceC& attribute, const metaObjectC& face, invPartC& part,
                      const TransientGeometryPtr& tg) {
  double rgb[3] = {0, 0, 0};
  mRCClassInstancePropertiesC properties = attribute.getProperties();
  const int32_t count = properties.count();
  for (int32_t i = 0; i < count; ++i) {
    mRCClassInstancePropertyC property = properties.getProperty(i);
    if (property.getKeyName() != mRCClassInstanceDoublePropertyC::keyName()) continue;
    const mzComStringC name = lowered(property.getName());
    const int channel = name == mzComStringC("r") ? 0 : name == mzComStringC("g") ? 1 : name == mzComStringC("b") ? 2 : -1;
    if (channel >= 0) rgb[channel] = mRCClassInstanceDoublePropertyC(property, 0).getValue() * 255.0;
  }
  vectorC3d<double> p{0, 0, 0}, d{0, 0, 0};
  const FacePtr host = annotatedFace(face, part, tg, p, d);
  if (!host) return;
  try {
    AssetPtr asset = getColorAssetForDocument(DocumentPtr(part.partDocument), rgb[0], rgb[1], rgb[2], 0.0);
    host.putAppearance(asset);
  } catch (const _com_error&) {
    KorvCadXchg::displayCreationWarningI(KorvCadXchg::warnMinor, invtoolsValues::translateModuleText(kColourSource),
                                         invtoolsValues::translateModuleText(kColourMessage),
                                         KorvCadComm::getContextName(), __FILE__, __func__, __LINE__);
  }
}

vectorC3d<double> plus(const vectorC3d<double>& a, const vectorC3d<double>& b, double f = 1.0) {
  return {a.x + f * b.x, a.y + f * b.y, a.z + f * b.z};
}

// One leader note per "text" of the attribute at the face, on a work plane through the point, the
// point one direction off and the point one across off.
void createFaceTexts(mRCClassInstanceC& attribute, const metaObjectC& face, invPartC& part, const ApplicationPtr& app,
                     const TransientGeometryPtr& tg) {
  mRCClassInstancePropertiesC properties = attribute.getProperties();
  const int32_t count = properties.count();
  for (int32_t i = 0; i < count; ++i) {
    mRCClassInstancePropertyC property = properties.getProperty(i);
    if (property.getKeyName() != mRCClassInstanceStringPropertyC::keyName()) continue;
    if (lowered(property.getName()) != mzComStringC("text")) continue;
    const mzComStringC text = mRCClassInstanceStringPropertyC(property, 0).getValue();
    vectorC3d<double> p{0, 0, 0}, d{0, 0, 0};
    if (!annotatedFace(face, part, tg, p, d)) continue;
    const vectorC3d<double> q = faceTextAcross(d);

    const PartComponentDefinitionPtr& def = part.componentDefinition;
    WorkPointsPtr workPoints = def.WorkPoints();
    const vectorC3d<double> corners[3] = {p, plus(p, d), plus(p, q)};
    WorkPointPtr points[3];
    for (int k = 0; k < 3; ++k)
      points[k] = workPoints.AddFixed(tg.CreatePoint(corners[k].x, corners[k].y, corners[k].z), true);
    WorkPlanePtr plane = def.WorkPlanes().AddByThreePoints(points[0], points[1], points[2], true);

    ModelAnnotationsPtr annotations = def.ModelAnnotations();
    ModelLeaderNotesPtr notes = annotations.ModelLeaderNotes();
    ObjectCollectionPtr leader = app.TransientObjects().CreateObjectCollection();
    const vectorC3d<double> at = plus(p, d, kTextDistance);
    leader.Add(tg.CreatePoint(at.x, at.y, at.z));
    leader.Add(hostPtrC(def.CreateGeometryIntent(points[0], hostMissing())));
    hostPtrC planeDefinition(annotations.CreateAnnotationPlaneDefinition(plane, hostMissing()));
    hostPtrC note(notes.CreateDefinition(leader, text.toBstr(), planeDefinition));
    notes.Add(note);
  }
}

// The face attributes of every face set, in order.
void buildAnnotationSets(m3dAnnotationSetsC& sets, invPartC& part, const ApplicationPtr& app, bool faceTexts) {
  const TransientGeometryPtr tg = app.TransientGeometry();
  const int32_t count = sets.count();
  for (int32_t s = 0; s < count; ++s) {
    const m3dAnnotationSetC set = sets.getSet(s);
    if (metaObjectC(set.getNode(), 0).getKeyName() != m3dAnnotationSetFaceC::keyName()) continue;
    const int32_t annotations = set.count();
    for (int32_t a = 0; a < annotations; ++a) {
      m3dAnnotationC annotation = set.getAnnotation(a);
      const metaObjectC parsed = metaObjectC::fromString(annotation.getFacd(), 0, 1);
      mRCClassInstanceC attribute(parsed.getNode(), 1);  // releases the parsed tree
      if (!attribute.getNode()) continue;
      const mzComStringC kind = lowered(attribute.getName());
      if (kind == mzComStringC("sys_faceattributecolor"))
        CreateFaceColors(attribute, annotation, part, tg);
      else if (kind == mzComStringC("sys_faceattributetext") && faceTexts)
        createFaceTexts(attribute, annotation, part, app, tg);
    }
  }
}

// The build's local data, when the reader is a 3D reader with build data.
invLocalData3dC* localDataOf(metaReaderC* reader) {
  auto* reader3d = dynamic_cast<invReader3dC*>(reader);
  invReaderDataS* build = reader3d ? reader3d->getBuildData() : nullptr;
  return build ? build->localData : nullptr;
}

// Ends the global transaction and forgets it; the permission stays. One the host refuses to end
// stays with the build, whose end tries once more instead of leaving it open.
void endTransaction(invLocalData3dC& local) {
  TransactionPtr open = local.transaction;
  local.transaction = TransactionPtr();
  try {
    open.End();
  } catch (...) {
    local.transaction = open;
    throw;
  }
}

void buildFaceAttributes(metaReaderC* reader, metaTreePtrT node, void* data, bool faceTexts) {
  invPartC& part = itemBuildPart(data, "ANNOTATIONSETS");
  if (!node) throw errorC(mzComStringC("Could not create the face attributes: the annotation sets have no content"));
  m3dAnnotationSetsC sets(metaObjectC(node, 0).getParentNode(), 0);
  invtoolsValues::requireObject(part.componentDefinition);
  ApplicationPtr app = part.componentDefinition.Application();
  invtoolsValues::requireObject(app);

  // Only a transaction this handler opened is its to end.
  invLocalData3dC* local = localDataOf(reader);
  bool opened = false;
  if (local && !local->transaction) {
    local->startGlobalTransaction();
    opened = static_cast<bool>(local->transaction);
  }
  try {
    buildAnnotationSets(sets, part, app, faceTexts);
  } catch (...) {
    if (opened) {
      try {
        endTransaction(*local);
      } catch (const _com_error&) {
        // the first failure is the one reported
      }
    }
    throw;
  }
  if (opened) endTransaction(*local);
}

}  // namespace

vectorC3d<double> faceTextAcross(const vectorC3d<double>& d) {
  if (std::fabs(d.x) < kAcrossEpsilon && (std::fabs(d.y) < kAcrossEpsilon || std::fabs(d.z) < kAcrossEpsilon))
    return {1, 0, 0};
  if (std::fabs(d.z) < kAcrossEpsilon) return {0, 0, 1};
  return {1, 0, -d.x / d.z};
}

meta3dComAnnotationSetsC::meta3dComAnnotationSetsC()
    : metaComC(mzComStringC("ANNOTATIONSETS")), m_faceTexts(mzBuildProfile().faceTexts) {}

void meta3dComAnnotationSetsC::execute(metaReaderC* reader, metaTreePtrT node, void* data) {
  MZ_TRACED(mzComLogLevel, mzLOG_TRACE, "execute(reader,node,data)", buildFaceAttributes(reader, node, data, m_faceTexts));
  buildFaceAttributes(reader, node, data, m_faceTexts);
}
