// Custom dimensions: the catalogue's point-to-point dimensions as linear model dimensions of the
// host document, between fixed work points, in the plane of the chosen view.
#include "KorvCore/loader/mzlog.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metaleaf.h"
#include "ifaces/inventor/libs/geomcore/build3ditems.h"
#include "ifaces/inventor/libs/geomcore/invtools_values.h"

using namespace inventor;

namespace {

// DocumentType() values that execute dispatches on; a document of another kind gets no dimensions
// and raises no error.
constexpr int32_t kPartDocumentType = 12290;
constexpr int32_t kAssemblyDocumentType = 12291;
// View numbers from this one up choose no view.
constexpr int32_t kNoViewLimit = 6;
// What a plain value is replaced by, and the pattern of one: the whole text a decimal number.
constexpr const char* kPlainValueMarker = "BRXMATCH";
// Digits before the point are optional, those after it are not: "12", "12.5" and ".5" match, while
// "12.", "-3", "1,5" and an empty text do not.
constexpr const char* kPlainValuePattern = "^[0-9]*\\.?[0-9]+$";

// A missing child yields the origin, so callers cannot tell it from a point stored at 0,0,0.
vectorC3d<double> pointOf(const metaObjectC& owner, const char* key) {
  vectorC3d<double> p{0, 0, 0};
  int32_t ok = 0;
  if (const metaTreePtrT node = owner.findChild(mzComStringC(key))) metaObjPoint3dC(node, 0).getPoint(p, ok);
  return p;
}

// A missing child reads as an empty text, which dimensionTypeOf turns into aligned and
// isPlainDimensionValue rejects.
mzComStringC textOf(const metaObjectC& owner, const char* key) {
  const metaTreePtrT node = owner.findChild(mzComStringC(key));
  return node ? metaObjStrC(node, 0).get() : mzComStringC("");
}

PointPtr hostPoint(const TransientGeometryPtr& tg, const vectorC3d<double>& p) { return tg.CreatePoint(p.x, p.y, p.z); }

// The loop of both document kinds over their component definition `def`.
template <class DefinitionPtr>
void createDimensions(m3dAnnotationSetCustomDimC& set, const DefinitionPtr& def, const TransientGeometryPtr& tg) {
  invtoolsValues::requireObject(def);
  const WorkPointsPtr workPoints = def.WorkPoints();
  const ModelAnnotationsPtr annotations = def.ModelAnnotations();
  invtoolsValues::requireObject(annotations);
  const LinearModelDimensionsPtr linear = annotations.ModelDimensions().LinearModelDimensions();
  invtoolsValues::requireObject(linear);
  const mzComStringC dimensionKey = m3dAnnotationCustomDimP2PC::keyName();
  // The set is walked without a count: the first annotation without a node ends it, while one of
  // another kind is only passed over.
  for (int32_t i = 0;; ++i) {
    const m3dAnnotationC child = set.getAnnotation(i);
    if (!child.getNode()) break;
    if (child.getKeyName() != dimensionKey) continue;
    m3dAnnotationCustomDimP2PC dimension(child.getNode(), 0);
    m3dAnnotationCustomDimRefPointListC refs = dimension.getRefPoints();
    const vectorC3d<double> p1 = pointOf(refs.get(0), "POINT3D");
    const vectorC3d<double> p2 = pointOf(refs.get(1), "POINT3D");
    // A geometry intent needs a host entity rather than bare coordinates, so each end of the
    // dimension first becomes a fixed work point. The true asks for construction geometry.
    const WorkPointPtr w1 = workPoints.AddFixed(hostPoint(tg, p1), true);
    const WorkPointPtr w2 = workPoints.AddFixed(hostPoint(tg, p2), true);
    const hostPtrC intent1 = def.CreateGeometryIntent(w1, hostMissing());
    const hostPtrC intent2 = def.CreateGeometryIntent(w2, hostMissing());
    createCustomDimension(dimension, tg, def.WorkPlanes(), annotations, linear, intent1, intent2);
  }
}

}  // namespace

// Any text but the two named ones, an empty one included, gives an aligned dimension.
int32_t dimensionTypeOf(const mzComStringC& text) {
  if (text == mzComStringC("HORIZONTAL")) return kHostDimensionHorizontal;
  if (text == mzComStringC("VERTICAL")) return kHostDimensionVertical;
  return kHostDimensionAligned;
}

// Returns the index, not the number, of the view with the lowest number below kNoViewLimit, or -1
// when there is none. The strict comparison keeps the first of equal numbers: 7, 4, 2, 2 gives
// index 2, and 6, 7 gives -1.
int32_t chooseDimensionView(const m3dAnnotationCustomDimViewListC& views) {
  int32_t chosen = -1;
  int32_t limit = kNoViewLimit;
  const int32_t n = views.count();
  for (int32_t i = 0; i < n; ++i) {
    const int32_t number = views.get(i).getViewNumber();
    if (number < limit) {
      chosen = i;
      limit = number;
    }
  }
  return chosen;
}

// The pattern is anchored at both ends, so a match replaces the whole text and leaves exactly the
// marker. "12.5" becomes the marker and is plain; "12.5 mm" stays as it is and is not.
bool isPlainDimensionValue(const mzComStringC& text) {
  const mzComStringC marker(kPlainValueMarker);
  if (text == marker) return false;  // the marker itself is no number
  mzComStringC probe(text);
  probe.replaceRegExp(mzComStringC(kPlainValuePattern), marker);
  return probe == marker;
}

// Returns false, with no work plane or dimension made, when no view can be chosen. Otherwise the
// chosen view supplies the plane, the text position and the text, and the dimension itself
// supplies the type.
bool createCustomDimension(m3dAnnotationCustomDimP2PC& dimension, const TransientGeometryPtr& tg,
                           const WorkPlanesPtr& workPlanes, const ModelAnnotationsPtr& annotations,
                           const LinearModelDimensionsPtr& linearDimensions, const hostPtrC& intent1,
                           const hostPtrC& intent2) {
  const m3dAnnotationCustomDimViewListC views = dimension.getViews();
  const int32_t index = chooseDimensionView(views);
  if (index < 0) return false;
  m3dAnnotationCustomDimViewC view = views.get(index);

  vectorC3d<double> textPosition{0, 0, 0};
  int32_t ok = 0;
  view.getTextPosition().getPoint(textPosition, ok);
  const PointPtr textPoint = hostPoint(tg, textPosition);
  const WorkPlanePtr plane = workPlaneFromMatrix(view.getViewMatrix(), workPlanes, tg, true);
  const hostPtrC planeDefinition = annotations.CreateAnnotationPlaneDefinition(plane, hostMissing());
  const int32_t type = dimensionTypeOf(textOf(dimension, "ANNOCUSTDIMTYPE"));

  // The definition only describes the dimension; the document gets it with Add below, so the text
  // has to be set in between.
  const LinearModelDimensionDefinitionPtr definition =
      linearDimensions.CreateDefinition(intent1, intent2, planeDefinition, textPoint, type);
  const mzComStringC text = textOf(view, "VIEWTEXT");
  // For a plain number the stored text is dropped and the host shows the value it measures between
  // the two points. Any other text, such as "L1" or an empty one, takes the place of that value.
  if (!isPlainDimensionValue(text)) {
    definition.putHideValue(true);
    definition.Text().putFormattedText(text.toBstr());
  }
  linearDimensions.Add(definition);
  return true;
}

void createPartDimensions(m3dAnnotationSetCustomDimC& set, const PartDocumentPtr& partDocument,
                          const TransientGeometryPtr& transientGeometry) {
  invtoolsValues::requireObject(partDocument);
  createDimensions(set, partDocument.ComponentDefinition(), transientGeometry);
}

void createAssemblyDimensions(m3dAnnotationSetCustomDimC& set, const AssemblyDocumentPtr& assemblyDocument,
                              const TransientGeometryPtr& transientGeometry) {
  invtoolsValues::requireObject(assemblyDocument);
  createDimensions(set, assemblyDocument.ComponentDefinition(), transientGeometry);
}

void meta3dComCustomDimC::execute(metaReaderC* reader, metaTreePtrT node, void* data) {
  MZ_TRACED(mzComLogLevel, mzLOG_TRACE, "execute(reader, node, data)", execute(reader, node, data));
  // Tested before the document is required, so an empty set passes even when data holds no
  // document.
  if (!node) return;  // an empty set
  const DocumentPtr document(static_cast<IDispatch*>(invRequireDocument(data, getKey())));
  invtoolsValues::requireObject(document);
  // The node handed in is the set's content; the set object has to be opened on its parent.
  m3dAnnotationSetCustomDimC set(metaObjectC(node, 0).getParentNode(), 0);
  const TransientGeometryPtr tg = document.Application().TransientGeometry();
  invtoolsValues::requireObject(tg);
  const int32_t type = document.DocumentType();
  if (type == kAssemblyDocumentType)
    createAssemblyDimensions(set, AssemblyDocumentPtr(document), tg);
  else if (type == kPartDocumentType)
    createPartDimensions(set, PartDocumentPtr(document), tg);
}

// Returns whether the handler was registered. No pointer to the new handler is kept here once the
// reader has it.
bool registerCustomDimensionHandler(metaReaderC& reader, const mzBuildProfileS& profile) {
  if (!profile.customDimensions) return false;
  reader.registerHandler(new meta3dComCustomDimC);
  return true;
}
