// Named work geometry and connection points of the host tools (see invtools.h).
#include <cmath>

#include "KorvCore/loader/mzlog.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"
#include "ifaces/inventor/libs/geomcore/invtools_values.h"

using namespace inventor;
using namespace invtoolsValues;

namespace {

constexpr int32_t kPartDocument = 12290;
constexpr int32_t kAssemblyDocument = 12291;
constexpr int32_t kCircleCurve = 5124;

// The work geometry collections of a part's or an assembly's definition: connection points of an
// assembly are its own work geometry, looked up the same way.
struct workGeometryS {
  ComponentDefinitionPtr definition;
  WorkPointsPtr points;
  WorkAxesPtr axes;
  WorkPlanesPtr planes;
};

ComponentDefinitionPtr definitionOf(const DocumentPtr& doc) {
  const int32_t type = doc.DocumentType();
  if (type == kPartDocument) return PartDocumentPtr(doc).ComponentDefinition();
  if (type == kAssemblyDocument) return AssemblyDocumentPtr(doc).ComponentDefinition();
  _com_issue_error(E_POINTER);
}

WorkPointsPtr workPointsOf(const DocumentPtr& doc) {
  ComponentDefinitionPtr def = definitionOf(doc);
  if (doc.DocumentType() == kPartDocument) return PartComponentDefinitionPtr(def).WorkPoints();
  return AssemblyComponentDefinitionPtr(def).WorkPoints();
}
WorkAxesPtr workAxesOf(const DocumentPtr& doc) {
  ComponentDefinitionPtr def = definitionOf(doc);
  if (doc.DocumentType() == kPartDocument) return PartComponentDefinitionPtr(def).WorkAxes();
  return AssemblyComponentDefinitionPtr(def).WorkAxes();
}
WorkPlanesPtr workPlanesOf(const DocumentPtr& doc) {
  ComponentDefinitionPtr def = definitionOf(doc);
  if (doc.DocumentType() == kPartDocument) return PartComponentDefinitionPtr(def).WorkPlanes();
  return AssemblyComponentDefinitionPtr(def).WorkPlanes();
}

// The first item of the collection whose name is exactly `name`; empty when none.
template <class Item, class Collection>
Item firstNamed(const Collection& items, const mzComStringC& name) {
  const int32_t n = items.Count();
  for (int32_t i = 1; i <= n; ++i) {
    Item item(items.Item(i));
    if (mzComStringC(item.Name()) == name) return item;
  }
  return Item();
}

// The direction of connection N: its work axis N_Z (E_POINTER when there is none).
UnitVectorPtr connectionDirection(const DocumentPtr& doc, const mzComStringC& name) {
  return findWorkAxisByName(doc, name + u"_Z").Line().Direction();
}

bool parallel(const vectorC3d<double>& a, const vectorC3d<double>& b) { return std::fabs(a.dot(b)) > kParallelDot; }

// Calls `visit(face)` for every face of every solid of the definition until it returns true.
template <class F>
bool anyFace(const ComponentDefinitionPtr& definition, F&& visit) {
  SurfaceBodiesPtr bodies = definition.SurfaceBodies();
  const int32_t nb = bodies.Count();
  for (int32_t b = 1; b <= nb; ++b) {
    FacesPtr faces = SurfaceBodyPtr(bodies.Item(b)).Faces();
    const int32_t nf = faces.Count();
    for (int32_t f = 1; f <= nf; ++f)
      if (visit(FacePtr(faces.Item(f)))) return true;
  }
  return false;
}

// The same over the occurrences of an assembly, down through sub-assemblies: each face of a
// placed part seen through its occurrence (a proxy in assembly space), occurrences in order;
// suppressed occurrences are passed over.
template <class F>
bool anyOccurrenceFace(const ComponentOccurrencesPtr& occurrences, F& visit) {
  const int32_t n = occurrences.Count();
  for (int32_t i = 1; i <= n; ++i) {
    ComponentOccurrencePtr occurrence(occurrences.Item(i));
    if (occurrence.Suppressed()) continue;  // its geometry is not in the assembly
    ComponentOccurrencesPtr below = occurrence.SubOccurrences();
    if (below && below.Count() > 0) {
      if (anyOccurrenceFace(below, visit)) return true;
      continue;
    }
    const bool found = anyFace(occurrence.Definition(), [&](const FacePtr& native) {
      outValueC proxy;
      occurrence.CreateGeometryProxy(native, &proxy);
      return visit(FacePtr(proxy.object()));
    });
    if (found) return true;
  }
  return false;
}

// Every face a connection point of the document can lie on: a part's own, an assembly's placed ones.
template <class F>
bool anyDocumentFace(const DocumentPtr& doc, F&& visit) {
  if (doc.DocumentType() == kAssemblyDocument) return anyOccurrenceFace(definitionOf(doc).Occurrences(), visit);
  return anyFace(definitionOf(doc), visit);
}

}  // namespace

WorkPointPtr getPointByName(const DocumentPtr& doc, const mzComStringC& name) {
  return mzComTraceCall(&mzComLogLevel, mzLOG_TRACE, __FILE__, __PRETTY_FUNCTION__, __LINE__,
                        "getPointByName(doc, name)", [&]() {
                          WorkPointPtr point = firstNamed<WorkPointPtr>(workPointsOf(doc), name);
                          if (point && mzComLogAdmits(&mzComLogLevel, mzLOG_TRACE)) {
                            const mzComStringC text = u"Returning point: " + mzComStringC(point.Name()) + u" !";
                            mzComLogWrite(&mzComLogLevel, mzLOG_TRACE, __FILE__, __PRETTY_FUNCTION__, __LINE__, text);
                          }
                          return point;
                        });
}

WorkAxisPtr findWorkAxisByName(const DocumentPtr& doc, const mzComStringC& name) {
  return firstNamed<WorkAxisPtr>(workAxesOf(doc), name);
}

WorkPlanePtr findWorkPlaneByName(const DocumentPtr& doc, const mzComStringC& name) {
  return firstNamed<WorkPlanePtr>(workPlanesOf(doc), name);
}

bool findFaceAtConnectionPoint(const DocumentPtr& doc, const mzComStringC& name, FacePtr& out) {
  WorkPointPtr point = getPointByName(doc, name + u"_Center");
  if (!point) return false;
  const vectorC3d<double> position = vec3Of(point.Point());
  const vectorC3d<double> direction = vec3Of(connectionDirection(doc, name));
  return anyDocumentFace(doc, [&](const FacePtr& face) {
    vectorC3d<double> p, n;
    if (!findEvaluatorPointAndNormal(face.Evaluator(), p, n)) return false;  // no normal to compare
    if (parallel(n, direction) && isPointOnEntity(position, face, 0)) {
      out = face;
      return true;
    }
    return false;
  });
}

int findCircularEdgeAtConnectionPoint(const DocumentPtr& doc, const mzComStringC& name, EdgePtr& out) {
  WorkPointPtr point = firstNamed<WorkPointPtr>(workPointsOf(doc), name + u"_Center");
  if (!point) return 0;
  PointPtr position = point.Point();
  UnitVectorPtr direction = connectionDirection(doc, name);
  const vectorC3d<double> axis = vec3Of(direction);
  const bool found = anyDocumentFace(doc, [&](const FacePtr& face) {
    vectorC3d<double> p, n;
    if (!findEvaluatorPointAndNormal(face.Evaluator(), p, n) || !parallel(n, axis)) return false;
    EdgesPtr edges = face.Edges();
    const int32_t ne = edges.Count();
    for (int32_t e = 1; e <= ne; ++e) {
      EdgePtr edge(edges.Item(e));
      if (edge.CurveType() != kCircleCurve) continue;
      CirclePtr circle(edge.Geometry(kCircleCurve));
      if (std::fabs(circle.Normal().DotProduct(direction)) > kParallelDot &&
          circle.Center().DistanceTo(position) < kOnFaceTolerance) {
        out = edge;
        return true;
      }
    }
    return false;
  });
  return found ? 1 : 0;
}

int findNearestCircularEdge(const hostPtrC& edges, const vectorC3d<double>& p, double radius) {
  EdgesPtr list(edges);
  const int32_t n = list.Count();
  int best = -1;
  double bestDistance = 0;
  for (int32_t i = 1; i <= n; ++i) {
    EdgePtr edge(list.Item(i));
    if (edge.CurveType() != kCircleCurve) continue;
    CirclePtr circle(edge.Geometry());
    if (radius > 0 && circle.Radius() != radius) continue;
    const double d = (vec3Of(circle.Center()) - p).length();
    if (best == -1 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}
