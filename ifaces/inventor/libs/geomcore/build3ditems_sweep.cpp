// The sweep handler of a part build: a host loft through the profiles of named sketches, with the
// point mappings that tie the sections' vertices to each other.
#include <algorithm>
#include <utility>

#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/xchgcallbacks.h"
#include "KorvCore/loader/mzlog.h"
#include "KorvMetaApi/model2d/mbaseshape2d.h"
#include "KorvMetaApi/model3d/m3dpartitems.h"
#include "ifaces/inventor/libs/geomcore/build3ditems.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"

using namespace inventor;

namespace {

// The loft's free start and end conditions and its open form.
constexpr int32_t kLoftConditionFree = 34305;
// A later section faces the other way when its normal's dot product with the first one's is below
// this.
constexpr double kFlipTolerance = -1e-8;

struct sectionS {
  mzComStringC name;
  std::vector<vectorC3d<double>> vertices;  // empty when the sketch gives none
};

void warnSweep(const mzComStringC& message) {
  KorvCadXchg::displayCreationWarningI(KorvCadXchg::warnSevere, mzComStringC("Create sweep"), message,
                                       KorvCadComm::getContextName(), __FILE__, __func__, __LINE__);
}

void buildSweep(metaTreePtrT node, void* data) {
  invPartC& part = itemBuildPart(data, "SWEEP");
  if (!node) throw errorC(mzComStringC("Could not create sweep \"\": the sweep has no content"));
  m3dFeatSweepC view(metaObjectC(node, 0).getParentNode(), 0);
  const mzComStringC name = view.getName();
  const PartComponentDefinitionPtr& def = part.componentDefinition;
  ApplicationPtr app = def.Application();
  app.putStatusBarText(name.toBstr());
  const TransientGeometryPtr tg = app.TransientGeometry();
  ObjectCollectionPtr sections = app.TransientObjects().CreateObjectCollection();

  // One vertex list per section made, so that mapping k + 1 is always section k + 1.
  std::vector<sectionS> made;
  const m3dFeatureBaseCollectionC collection = view.getParentCollection();
  const m3dFeatSweepSketchListC list = view.getSketchList();
  const int32_t count = list.count();
  bool haveReference = false;
  vectorC3d<double> reference{0, 0, 0};
  for (int32_t i = 0; i < count; ++i) {
    const mzComStringC sketchName = list.get(i);
    const PlanarSketchPtr host = part.findSketchByName(sketchName);
    // The meta sketch sets the reference normal even when its host sketch is missing.
    const metaTreePtrT metaNode = collection.getNode() ? collection.findFeatureByName(sketchName).getNode() : nullptr;
    const bool isSketch = metaNode && metaObjectC(metaNode, 0).getKeyName() == m3dSketchC::keyName();
    std::vector<vectorC3d<double>> vertices;
    if (isSketch) {
      const m3dSketchC sketch(metaNode, 0);
      const matrixC4x4<double> m = sketch.m3dSketchBaseC::getMatrix();
      const vectorC3d<double> normal{m[8], m[9], m[10]};
      bool flipped = false;
      if (!haveReference) {
        reference = normal;
        haveReference = true;
      } else {
        flipped = normal.x * reference.x + normal.y * reference.y + normal.z * reference.z < kFlipTolerance;
      }
      vertices = sweepSectionVertices(sketch, m, flipped);
    }
    if (!host) {
      warnSweep("Sweep \"" + name + "\": sketch \"" + sketchName + "\" was not built; the sweep lacks that section");
      continue;
    }
    sections.Add(hostPtrC(host.Profiles().Item(1)));
    made.push_back({sketchName, std::move(vertices)});
  }
  if (made.empty()) throw errorC("Could not create sweep \"" + name + "\": none of its sketches was built");

  LoftFeaturesPtr lofts = def.Features().LoftFeatures();
  LoftDefinitionPtr loft = lofts.CreateLoftDefinition(sections, view.getSolidOperation() == 0 ? kHostJoin : kHostCut);
  LoftMappingsPtr mappings = lofts.CreateLoftMappings(sections);
  if (made.size() >= 2) {
    for (size_t k = 0; k + 1 < made.size(); ++k) {
      const auto& from = made[k].vertices;
      const auto& to = made[k + 1].vertices;
      const size_t n = std::min(from.size(), to.size());
      for (size_t j = 0; j < n; ++j) {
        LoftMappingPtr set = mappings.AddMapping();
        set.AddPoint(static_cast<int32_t>(k + 1), hostPtrC(tg.CreatePoint(from[j].x, from[j].y, from[j].z)));
        set.AddPoint(static_cast<int32_t>(k + 2), hostPtrC(tg.CreatePoint(to[j].x, to[j].y, to[j].z)));
      }
    }
    loft.putPointMappings(mappings);
  }
  loft.putClosed(false);
  loft.putStartCondition(kLoftConditionFree);
  loft.putEndCondition(kLoftConditionFree);

  PartFeaturePtr feature = lofts.Add(loft);
  applyFeatureFaceColor(view, feature, DocumentPtr(part.partDocument));
  mzComStringC lowered = name;
  lowered.makeLower();
  part.addNamedFeature(feature, lowered);
}

}  // namespace

std::vector<vectorC3d<double>> sweepSectionVertices(const m3dSketchBaseC& sketch, const matrixC4x4<double>& m,
                                                    bool flipped) {
  std::vector<vectorC3d<double>> points;
  const int32_t loops = sketch.getLoopCount();
  for (int32_t l = 0; l < loops; ++l) {
    const m3dLoopC loop = sketch.getLoop(l);
    const int32_t shapes = loop.count();
    for (int32_t i = 0; i < shapes; ++i) {
      const metaTreePtrT shape = loop.get(i);
      const mzComStringC key = metaObjectC(shape, 0).getKeyName();
      vectorC2d p;
      if (key == mzComStringC("LINE")) {
        p = mBaseLine2dC(shape, 0).getStartPoint();
      } else if (key == mzComStringC("ARC")) {
        p = mBaseArc2dC(shape, 0).getStartPoint();
      } else {
        continue;
      }
      points.push_back({p.x * m[0] + p.y * m[4] + m[12], p.x * m[1] + p.y * m[5] + m[13],
                        p.x * m[2] + p.y * m[6] + m[14]});
    }
  }
  // Facing the other way, the section runs the other way round from the same first vertex.
  if (flipped && points.size() > 2) std::reverse(points.begin() + 1, points.end());
  return points;
}

void meta3dComFeatSweepC::execute(metaReaderC*, metaTreePtrT node, void* data) {
  MZ_TRACED(mzComLogLevel, mzLOG_TRACE, "execute(reader,node,data)", buildSweep(node, data));
  buildSweep(node, data);
}
