// The feature pattern handler of a part build: a host pattern where the catalogue's positions form
// a grid or a circle, else explicit copies of the base feature built by the item walk.
#include <cmath>

#include "KorvCadComm/xchgcallbacks.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/model3d/m3dpattern.h"
#include "KorvMetaApi/model3d/m3dpatterndetect.h"
#include "ifaces/inventor/libs/geomcore/build3ditems.h"
#include "ifaces/inventor/libs/geomcore/invtools_values.h"

using namespace inventor;

namespace {

// Detected centres closer than this to the sketch's rotation centre are the same point.
constexpr double kCentreTolerance = 1e-5;
// The circle detector's angular tolerance, in degrees.
constexpr double kCircleTolerance = 0.5;

bool contains(const pageMemC<int>& list, int value) {
  for (int32_t i = 0; i < list.count(); ++i)
    if (list[i] == value) return true;
  return false;
}

// Suppresses the host elements whose index has no catalogue position; nothing to do when the
// positions are 0, 1, 2, ... and as many as the elements.
void suppressMissing(const FeaturePatternElementsPtr& elements, const pageMemC<int>& positions, bool contiguous) {
  const int32_t n = elements.Count();
  if ((contiguous && n == positions.count()) || n <= 0) return;
  for (int32_t i = 1; i <= n; ++i) {
    const FeaturePatternElementPtr element(elements.Item(i));
    if (!element) break;
    if (!contains(positions, element.Index() - 1)) element.putSuppressed(true);
  }
}

// The host pattern of a recognised arrangement; false when none was made.
bool buildHostPattern(m3dFeatPatternC& pattern, invPartC& part, const invNamedFeatureS& base,
                      const TransientGeometryPtr& tg) {
  const ObjectCollectionPtr parents = part.componentDefinition.Application().TransientObjects().CreateObjectCollection(
      hostMissing());
  invtoolsValues::requireObject(parents);
  parents.Add(base.feature);
  for (int32_t i = 0; i < base.threads.count(); ++i) parents.Add(base.threads[i]);

  m3dFeatPatternSketchC sketch = pattern.getPatternSketch();
  // In a negative build the base feature stands where the placement put it; so does the pattern.
  const matrixC4x4<double> m = part.sketchMatrixValid ? part.sketchMatrix * sketch.getMatrix() : sketch.getMatrix();
  featPatternGeomLinearC linear(pattern, 1);
  featPatternGeomCircleC circle(pattern, 1, kCircleTolerance);

  FeaturePatternElementsPtr elements;
  pageMemC<int> positions;
  bool contiguous = false;
  if (linear.detect()) {
    if (!createRectangularPattern(pattern, linear, m, parents, part.componentDefinition, tg, elements)) return false;
    linear.getPositionIndices(positions);
    contiguous = linear.isContiguous(&positions);
  } else {
    if (!circle.detect()) return false;
    if (sketch.hasRotationCenter()) {
      double x = 0, y = 0;
      int32_t ok = 0;
      sketch.getRotationCenter().getPoint(x, y, ok);
      if (!(std::hypot(circle.centre.x - x, circle.centre.y - y) <= kCentreTolerance)) return false;
    }
    if (!createCircularPattern(pattern, circle, m, parents, part.componentDefinition, tg, elements)) return false;
    circle.getPositionIndices(positions);
    contiguous = circle.isContiguous(&positions);
  }
  if (elements) suppressMissing(elements, positions, contiguous);
  return true;
}

}  // namespace

meta3dComFeatPatC::~meta3dComFeatPatC() {
  for (int32_t i = 0; i < m_rolledBack.count(); ++i) metaTreeReleaseNode(m_rolledBack[i]);
}

bool meta3dComFeatPatC::rollBack(metaTreePtrT pattern) {
  const metaTreePtrT list = metaTreeGetParent(pattern);
  if (!list) return false;
  // A copy beside the pattern is expanded in its place; the pattern itself then leaves the list.
  const metaTreePtrT stand = metaTreeCopyNode(pattern);
  metaObjectC(list, 0).insertChild(nullptr, pattern, stand, 0);
  if (m3dFeatPatternC(stand, 0).expand() == 0) {
    metaTreeDetach(stand);
    metaTreeReleaseNode(stand);
    return false;
  }
  metaTreeDetach(pattern);
  m_rolledBack.add(pattern);
  return true;
}

void meta3dComFeatPatC::execute(metaReaderC*, metaTreePtrT node, void* data) {
  invPartC& part = itemBuildPart(data, "FEATPATTERN");
  if (!node) throw errorC(mzComStringC("Could not create feature pattern: it has no content"));
  m3dFeatPatternC pattern(metaObjectC(node, 0).getParentNode(), 0);
  const mzComStringC name = pattern.getName();
  invtoolsValues::requireObject(part.componentDefinition);
  const ApplicationPtr app = part.componentDefinition.Application();
  app.putStatusBarText(name.toBstr());
  const TransientGeometryPtr tg = app.TransientGeometry();

  const mzComStringC baseName = pattern.getBaseFeature().getName();
  // Without the base feature's name the pattern repeats nothing it can name: neither the host
  // pattern nor its copies would repeat what the catalogue meant (an unnamed feature of the part
  // answers an empty name).
  if (baseName.isEmpty())
    throw errorC(mzComStringC("Could not create feature pattern: ") + name + mzComStringC(": it names no base feature"));
  invNamedFeatureS base;
  // A base feature that was not built (not yet, or not by a builder that remembers it) cannot be
  // patterned by the host; its copies can still be built, so it is rolled back like a refusal.
  if (part.findFeatureByName(baseName, base) && base.feature && buildHostPattern(pattern, part, base, tg)) return;

  // The copies take the pattern's place among the items; the walk goes on over them.
  const bool expanded = rollBack(pattern.getNode());
  const mzComStringC partName = mDocumentC(part.getNode(), 0).getName();
  KorvCadXchg::displayCreationWarningI(
      KorvCadXchg::warnMinor, mzComStringC("Geometry engine; part '") + partName + mzComStringC("'"),
      mzComStringC("Failed to create feature pattern for feature '") + baseName + mzComStringC("', executing rollback"),
      mzComStringC(), __FILE__, __func__, __LINE__);
  // Without copies the pattern's geometry would be missing from a build that reports success.
  if (!expanded) throw errorC(mzComStringC("Could not create feature pattern: ") + name);
}
