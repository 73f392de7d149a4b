// Geometric operations of the thread specification container, custom-dimension reference points
// and tool documents, and the point helpers the annotation views share.
#include "KorvMetaApi/model3d/m3dgeomops.h"

#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/model3d/m3dcustomdim.h"
#include "KorvMetaApi/model3d/m3dmember.h"
#include "KorvMetaApi/model3d/m3dthreadspec.h"

namespace {
mzComStringC key(const char* text) { return mzComStringC(text, -1); }
}  // namespace

void m3dScalePoint3dChild(metaObjectC& self, const char* name, double f) {
  metaObjPoint3dC point(self.getOrCreateChild(name), 0);
  vectorC3d<double> p;
  int32_t ok = 0;
  point.getPoint(p, ok);
  point.setPoint(p * f);
}

// A point takes the whole matrix, a direction (w = 0) its rotation part only.
void m3dTransformPoint3dChild(metaObjectC& self, const char* name, const matrixC4x4<double>& m, double w) {
  metaObjPoint3dC point(self.getOrCreateChild(name), 0);
  vectorC3d<double> p;
  int32_t ok = 0;
  point.getPoint(p, ok);
  // mapDirection leaves the translation out, so w decides how much of it is added. With no
  // rotation and a translation of (10, 0, 0), the point (1, 2, 3) becomes (11, 2, 3) for w = 1 and
  // stays as it is for w = 0.
  point.setPoint(m.mapDirection(p) + m.getTranslation() * w);
}

// Takes the first child without looking at its key. The view holds a null node when the container
// is null or empty, so callers test getNode() before using it.
m3dAnnotationThreadSpecificationC m3dAnnotationThreadSpecificationContainerC::getSpecification() const {
  return m3dAnnotationThreadSpecificationC(getNode() ? metaTreeGetFirstChild(getNode()) : nullptr, 0);
}

// The specification's own operation, whatever its key.
int32_t m3dAnnotationThreadSpecificationContainerC::scale(double factor) {
  m3dAnnotationThreadSpecificationC spec = getSpecification();
  // An empty container gives 0; otherwise the specification's own result is passed on.
  return spec.getNode() ? spec.scale(factor) : 0;
}

int32_t m3dAnnotationThreadSpecificationContainerC::transform(const matrixC4x4<double>& m) {
  m3dAnnotationThreadSpecificationC spec = getSpecification();
  return spec.getNode() ? spec.transform(m) : 0;
}

int32_t m3dAnnotationCustomDimRefPointC::scale(double factor) {
  // The helper takes a non-const reference, which a temporary view could not bind to.
  metaObjectC self(getNode(), 0);
  m3dScalePoint3dChild(self, "POINT3D", factor);
  return 1;
}

int32_t m3dAnnotationCustomDimRefPointC::transform(const matrixC4x4<double>& m) {
  metaObjectC self(getNode(), 0);
  // A reference point is a position, hence w = 1, which includes the translation.
  m3dTransformPoint3dChild(self, "POINT3D", m, 1);
  return 1;
}

// A tool's document: its "PART", else its "ASSEMBLY" child.
namespace {
metaTreePtrT toolDocumentNode(metaTreePtrT tool) {
  if (!tool) return nullptr;
  metaObjectC self(tool, 0);
  // When both children exist, the part is taken and the assembly is left alone.
  if (metaTreePtrT part = self.findChild(key("PART"))) return part;
  return self.findChild(key("ASSEMBLY"));
}
}  // namespace

int32_t m3dToolDocumentC::scale(double factor) {
  const metaTreePtrT doc = toolDocumentNode(getNode());
  // One call serves a part and an assembly alike; a tool with neither gives 0.
  return doc ? m3dGeomOpBaseC(doc, 0).scale(factor) : 0;
}

int32_t m3dToolDocumentC::transform(const matrixC4x4<double>& m) {
  const metaTreePtrT doc = toolDocumentNode(getNode());
  return doc ? m3dGeomOpBaseC(doc, 0).transform(m) : 0;
}

int32_t m3dToolDocumentsC::scale(double factor) {
  // The outcome of the children is not looked at: the result is 1 even when there is no "TOOLDOC"
  // child.
  scaleChildren(factor, key("TOOLDOC"));
  return 1;
}

int32_t m3dToolDocumentsC::transform(const matrixC4x4<double>& m) {
  transformChildren(m, key("TOOLDOC"));
  return 1;
}

