// The body feature handlers of a part build: extrusions and revolutions that add or remove
// material, with their threads and face colour.
#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/korvcadcommui.h"
#include "KorvCadComm/xchgcallbacks.h"
#include "KorvMetaApi/model3d/m3dannotation.h"
#include "KorvMetaApi/modelexchange/mcreaopts.h"
#include "ifaces/inventor/libs/geomcore/build3ditems.h"
#include "ifaces/inventor/libs/geomcore/invthread.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"
#include "ifaces/inventor/libs/geomcore/invtools_values.h"

using namespace inventor;

namespace {

// The name a cut is remembered under: the drilling's when the cut stands for one.
mzComStringC rememberedName(m3dFeatGenC& feature, bool cut) {
  const mzComStringC name = feature.getName();
  if (!cut) return name;
  const metaTreePtrT history = feature.findChild(mzComStringC("HISTORY"));
  if (!history) return name;
  const metaTreePtrT drilling = metaObjectC(history, 0).findChild(m3dFeatDrillingC::keyName());
  if (!drilling) return name;
  return m3dFeatDrillingC(drilling, 0).getName();
}

void buildThreads(invPartC& part, m3dFeatGenC& feature, const PartFeaturePtr& built, invNamedFeatureS& entry) {
  m3dAnnotationSetThreadC set = feature.getThreadAnnotationSet();
  if (!set.isValid()) return;
  mDocumentCreationOptionsC options(partCreationOptions(part.getNode()), 0);
  invThreadFeatureC builder(part.componentDefinition.Application(), options.getSettings());
  if (part.sketchMatrixValid == 1) set.transform(part.sketchMatrix);
  const double unitBase = metaObjDoubleC(part.getPartPrefs().getOrCreateChild("UNITBASE"), 0).get();
  pageMemC<PartFeaturePtr> made;
  const int32_t n = builder.buildNativeThread(set, unitBase, built, part.partDocument, made);
  for (int32_t i = 0; i < n && i < made.count(); ++i) entry.threads.add(made[i]);
}

// One body feature; `cut` selects the operation, the failure text and the remembered name.
void executeBody(metaTreePtrT node, void* data, bool cut) {
  invPartC& part = itemBuildPart(data, cut ? "CUT" : "BASE");
  if (!node) _com_issue_error(E_INVALIDARG);  // a feature without content names no sketch
  const metaTreePtrT featureNode = metaObjectC(node, 0).getParentNode();
  m3dFeatBodyC feature(featureNode, 0);
  const mzComStringC name = feature.getName();
  invtoolsValues::requireObject(part.componentDefinition);
  part.componentDefinition.Application().putStatusBarText(name.toBstr());

  const mzComStringC failure =
      mzComStringC(cut ? "Could not create cut feature: " : "Could not create base feature: ") + name;
  // A feature whose sketch was not built would leave its geometry out of a build that reports
  // success: it fails like a feature the host refused.
  const PlanarSketchPtr sketch = part.findSketchByName(feature.getUsed());
  if (!sketch) throw errorC(failure);

  const int operation = cut ? 0 : 1;
  PartFeaturePtr built;
  if (!feature.isRotate()) {
    m3dFeatExtrudeC extrusion(featureNode, 0);
    built = extrudeMetaFeature(sketch, extrusion, part.componentDefinition, operation);
    if (built && !part.checkAndMakeAdjustable(extrusion, built)) {
      KorvCadXchg::displayCreationWarningI(
          KorvCadXchg::warnMajor, mzComStringC("Error"),
          KorvCadComm::translateResourceText(mzComStringC("Msg_3dExport_001"), KorvCadComm::getContextName()),
          mzComStringC(), __FILE__, __func__, __LINE__);
    }
  } else {
    m3dFeatRotateC revolution(featureNode, 0);
    built = revolveMetaFeature(sketch, revolution, part.componentDefinition, operation);
  }
  if (!built) throw errorC(failure);

  invNamedFeatureS& entry = part.addNamedFeature(built, rememberedName(feature, cut));
  buildThreads(part, feature, built, entry);
  applyFeatureFaceColor(feature, built, DocumentPtr(part.partDocument));
}

}  // namespace

void meta3dComFeatBaseC::execute(metaReaderC*, metaTreePtrT node, void* data) { executeBody(node, data, false); }

void meta3dComFeatCutC::execute(metaReaderC*, metaTreePtrT node, void* data) { executeBody(node, data, true); }
