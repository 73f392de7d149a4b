// The blend handler of a part build: host fillets and chamfers along the edges of the host faces
// that the blend's reference surfaces hit.
//
// Every edge key and face key is read from the host once: a face's edges are taken in one walk,
// the shared edges of two faces by a lookup in the second face's keys, so that the host calls grow
// with the number of edges, not with its square.
#include <cmath>
#include <set>
#include <unordered_set>
#include <vector>

#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/xchgcallbacks.h"
#include "KorvCore/loader/mzlog.h"
#include "KorvMetaApi/model3d/m3dfeatblend.h"
#include "ifaces/inventor/libs/geomcore/build3ditems.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"
#include "ifaces/inventor/libs/geomcore/invtools_values.h"

using namespace inventor;
using blendEdgesS = meta3dComFeatBlendC::blendEdgesS;

namespace {

// Offsets closer than this make a chamfer with one distance.
constexpr double kSameOffset = 1e-8;
constexpr const char16_t* kEdgeIid = u"{5DF8608E-6B16-11D3-B794-0060B0F159EF}";
constexpr const char* kFaceNotFound = "Reference face could not be found";

// One group of reference faces of a chamfer with two distances: the entries grouped under the
// face `faceKey` (the second face of an intersection entry in `otherFaceKey`, -1 without one).
struct blendFaceGroupS {
  std::set<int32_t> entries;
  int32_t faceKey = -1;
  int32_t otherFaceKey = -1;
  bool swapped = false;
};

void warnFaceNotFound(const char* source) {
  KorvCadXchg::displayCreationWarningI(KorvCadXchg::warnMajor, mzComStringC(source), mzComStringC(kFaceNotFound),
                                       KorvCadComm::getContextName(), __FILE__, __func__, __LINE__);
}

// The item as an edge; an item that is no edge is E_POINTER, another failed query its error.
EdgePtr asEdge(const hostPtrC& item) {
  invtoolsValues::requireObject(item);
  IID iid{};
  IIDFromString(kEdgeIid, &iid);
  IDispatch* out = nullptr;
  const HRESULT hr = item.GetInterfacePtr()->QueryInterface(iid, reinterpret_cast<void**>(&out));
  if (hr == E_NOINTERFACE || (SUCCEEDED(hr) && !out)) _com_issue_error(E_POINTER);
  if (FAILED(hr)) _com_issue_error(hr);
  return EdgePtr(hostPtrC(out, false));
}

struct keyedEdgeS {
  EdgePtr edge;
  int32_t key;
};

// The edges of the face with their keys, in the face's order.
std::vector<keyedEdgeS> edgesOf(const FacePtr& face) {
  EdgesPtr edges = face.Edges();
  const int32_t n = edges.Count();
  std::vector<keyedEdgeS> out;
  out.reserve(static_cast<size_t>(n > 0 ? n : 0));
  for (int32_t i = 1; i <= n; ++i) {
    EdgePtr edge = asEdge(hostPtrC(edges.Item(i)));
    out.push_back({edge, edge.TransientKey()});
  }
  return out;
}

// The host face a reference surface hits; empty when none (also for a reference without a readable
// point or a direction of no length).
FacePtr findReferenceFace(metaTreePtrT refSurface, invPartC& part, const TransientGeometryPtr& tg) {
  if (!refSurface) return FacePtr();
  const metaObjectC ref(refSurface, 0);
  const metaTreePtrT pointNode = ref.findChild(mzComStringC("POINT3D"));
  const metaTreePtrT vectorNode = ref.findChild(mzComStringC("VEC3D"));
  if (!pointNode || !vectorNode) return FacePtr();
  vectorC3d<double> p{0, 0, 0}, d{0, 0, 0};
  int32_t pointOk = 0, vectorOk = 0;
  metaObjPoint3dC(pointNode, 0).getPoint(p, pointOk);
  metaObjPoint3dC(vectorNode, 0).getPoint(d, vectorOk);
  const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (!pointOk || !vectorOk || !std::isfinite(length) || length == 0.0) return FacePtr();
  FacePtr face;
  if (!findFaceByRay(tg, p, d, part.componentDefinition, face)) return FacePtr();
  return face;
}

int findFaceIndex(int32_t faceKey, const blendEdgesS& pass) {
  for (size_t i = 0; i < pass.faceKeys.size(); ++i)
    if (pass.faceKeys[i] == faceKey) return static_cast<int>(i);
  return -1;
}

// The edges grouped under the face: added to its collection when the pass has the face, else the
// face and a new collection of them appended.
void groupEdges(blendEdgesS& pass, const FacePtr& face, int32_t faceKey, const std::vector<EdgePtr>& edges,
                const ApplicationPtr& app) {
  const int i = findFaceIndex(faceKey, pass);
  if (i >= 0) {
    for (const EdgePtr& e : edges) pass.edgeSets[static_cast<size_t>(i)].Add(e);
    return;
  }
  EdgeCollectionPtr set = app.TransientObjects().CreateEdgeCollection();
  for (const EdgePtr& e : edges) set.Add(e);
  pass.faces.push_back(face);
  pass.faceKeys.push_back(faceKey);
  pass.edgeSets.push_back(set);
}

mzComStringC blendName(m3dFeatBlendC& blend) { return blend.getName(); }

// Every edge of every selection entry, in one collection. A blend that selects no edge is left out,
// as it is for two distances: the host cannot blend nothing, and the rest of the part is built.
bool collectBlendEdges(m3dFeatBlendC& blend, invPartC& part, const ApplicationPtr& app, EdgeCollectionPtr& out) {
  blendEdgesS pass;
  m3dFeatBlendSelectionC selection = blend.getSelection();
  const int32_t count = selection.getCount();
  for (int32_t n = 0; n < count; ++n)
    if (!meta3dComFeatBlendC::CollectEdgesAndFacesForBlending(selection.getEntry(n), part, app, pass, false))
      return false;
  for (const EdgeCollectionPtr& set : pass.edgeSets) {
    const int32_t k = set.Count();
    for (int32_t i = 1; i <= k; ++i) out.Add(hostPtrC(set.Item(i)));
  }
  return true;
}

// The meta blend's face colour on the new feature.
void colourFeature(m3dFeatBlendC& blend, const PartFeaturePtr& feature, invPartC& part) {
  applyFeatureFaceColor(blend, feature, DocumentPtr(part.partDocument));
}

bool createChamferByDistance(m3dFeatBlendC& blend, invPartC& part, const ApplicationPtr& app) {
  EdgeCollectionPtr edges = app.TransientObjects().CreateEdgeCollection();
  if (!collectBlendEdges(blend, part, app, edges) || edges.Count() == 0) return false;
  const double distance = blend.getChamfer().getOffset1();
  ChamferFeaturesPtr chamfers = part.componentDefinition.Features().ChamferFeatures();
  PartFeaturePtr feature = chamfers.AddUsingDistance(edges, _variant_t(distance), false, true, false);
  colourFeature(blend, feature, part);
  return true;
}

bool createFillet(m3dFeatBlendC& blend, invPartC& part, const ApplicationPtr& app) {
  EdgeCollectionPtr edges = app.TransientObjects().CreateEdgeCollection();
  if (!collectBlendEdges(blend, part, app, edges) || edges.Count() == 0) return false;
  const double radius = blend.getRound().getRadius();
  FilletFeaturesPtr fillets = part.componentDefinition.Features().FilletFeatures();
  PartFeaturePtr feature = fillets.AddSimple(edges, _variant_t(radius), false, false, false, false, true, false);
  colourFeature(blend, feature, part);
  return true;
}

// The group that takes entry n for the face: one named after it, or one whose second face it is
// and that holds only its first entry (which is then named after this face).
bool findReferenceFaceGroup(std::vector<blendFaceGroupS>& groups, int32_t key, int32_t n) {
  for (blendFaceGroupS& g : groups) {
    if (g.faceKey == key) {
      g.entries.insert(n);
      return true;
    }
    if (g.otherFaceKey != -1 && g.otherFaceKey == key && !g.swapped && g.entries.size() == 1) {
      g.otherFaceKey = g.faceKey;
      g.faceKey = key;
      g.entries.insert(n);
      g.swapped = true;
      return true;
    }
  }
  return false;
}

void addToReferenceFaceGroup(std::vector<blendFaceGroupS>& groups, int32_t n, int32_t keyA, const int32_t* keyB) {
  if (findReferenceFaceGroup(groups, keyA, n)) return;
  blendFaceGroupS g;
  g.entries.insert(n);
  g.faceKey = keyA;
  if (keyB) {
    if (findReferenceFaceGroup(groups, *keyB, n)) return;
    g.otherFaceKey = *keyB;
  }
  groups.push_back(std::move(g));
}

// A chamfer with two distances: one host chamfer per reference face of each group of entries.
bool CreateChamfer(m3dFeatBlendC& blend, invPartC& part, const ApplicationPtr& app) {
  const TransientGeometryPtr tg = app.TransientGeometry();
  m3dFeatBlendSelectionC selection = blend.getSelection();
  const int32_t count = selection.getCount();
  std::vector<blendFaceGroupS> groups;
  for (int32_t n = 0; n < count; ++n) {
    const metaTreePtrT entry = selection.getEntry(n);
    if (isBlendFacesNode(entry)) {
      const m3dFeatBlendFacesC faces(entry, 0);
      const int32_t refs = faces.count();
      for (int32_t r = 0; r < refs; ++r) {
        const FacePtr f = findReferenceFace(faces.getNodeAt(r), part, tg);
        if (!f) {
          warnFaceNotFound("Create blend feature by faces");
          return false;
        }
        addToReferenceFaceGroup(groups, n, f.TransientKey(), nullptr);
      }
    } else if (isBlendFacesIntersectionNode(entry)) {
      const m3dFeatBlendFacesIntersectionC pair(entry, 0);
      const FacePtr a = findReferenceFace(pair.getNodeAt(0), part, tg);
      const FacePtr b = a ? findReferenceFace(pair.getNodeAt(1), part, tg) : FacePtr();
      if (!a || !b) {
        warnFaceNotFound("Create blend feature by intersecting faces");
        return false;
      }
      const int32_t keyB = b.TransientKey();
      addToReferenceFaceGroup(groups, n, a.TransientKey(), &keyB);
    }
  }

  std::set<int32_t> processed;
  for (const blendFaceGroupS& g : groups) {
    blendEdgesS pass;
    bool first = true;
    for (int32_t n : g.entries) {
      const bool underSecond = first && g.swapped;
      first = false;
      if (!processed.insert(n).second) continue;
      if (!meta3dComFeatBlendC::CollectEdgesAndFacesForBlending(selection.getEntry(n), part, app, pass, underSecond))
        return false;
    }
    if (pass.edgeSets.empty()) continue;
    const double offset1 = blend.getChamfer().getOffset1();
    const double offset2 = blend.getChamfer().getOffset2();
    ChamferFeaturesPtr chamfers = part.componentDefinition.Features().ChamferFeatures();
    for (size_t i = 0; i < pass.edgeSets.size(); ++i) {
      PartFeaturePtr feature = chamfers.AddUsingTwoDistances(pass.edgeSets[i], pass.faces[i], _variant_t(offset1),
                                                             _variant_t(offset2), false, false);
      colourFeature(blend, feature, part);
    }
  }
  return true;
}

void buildBlend(metaTreePtrT node, void* data) {
  invPartC& part = itemBuildPart(data, "BLEND");
  if (!node) throw errorC(mzComStringC("Could not create blend \"\": the blend has no content"));
  m3dFeatBlendC blend(metaObjectC(node, 0).getParentNode(), 0);
  const mzComStringC name = blendName(blend);
  invtoolsValues::requireObject(part.componentDefinition);
  ApplicationPtr app = part.componentDefinition.Application();
  invtoolsValues::requireObject(app);
  app.putStatusBarText(name.toBstr());
  if (blend.hasChamfer()) {
    m3dFeatBlendChamferC chamfer = blend.getChamfer();
    if (std::fabs(chamfer.getOffset1() - chamfer.getOffset2()) < kSameOffset)
      createChamferByDistance(blend, part, app);
    else
      CreateChamfer(blend, part, app);
  } else if (blend.hasRound()) {
    createFillet(blend, part, app);
  }
}

}  // namespace

bool isBlendFacesNode(metaTreePtrT node) {
  return node && metaObjectC(node, 0).getKeyName() == m3dFeatBlendFacesC::keyName();
}

bool isBlendFacesIntersectionNode(metaTreePtrT node) {
  return node && metaObjectC(node, 0).getKeyName() == m3dFeatBlendFacesIntersectionC::keyName();
}

bool meta3dComFeatBlendC::CollectEdgesAndFacesForBlending(metaTreePtrT entry, invPartC& part, const ApplicationPtr& app,
                                                          blendEdgesS& pass, bool groupUnderSecondFace) {
  const TransientGeometryPtr tg = app.TransientGeometry();
  if (isBlendFacesNode(entry)) {
    const m3dFeatBlendFacesC faces(entry, 0);
    const int32_t refs = faces.count();
    for (int32_t r = 0; r < refs; ++r) {
      const FacePtr face = findReferenceFace(faces.getNodeAt(r), part, tg);
      if (!face) {
        warnFaceNotFound("Create blend feature by faces");
        return false;
      }
      // The face's edges that no earlier reference took.
      std::vector<EdgePtr> taken;
      for (const keyedEdgeS& e : edgesOf(face))
        if (pass.usedEdges.insert(e.key).second) taken.push_back(e.edge);
      if (!taken.empty()) groupEdges(pass, face, face.TransientKey(), taken, app);
    }
    return true;
  }
  if (!isBlendFacesIntersectionNode(entry)) return true;

  const m3dFeatBlendFacesIntersectionC pair(entry, 0);
  const FacePtr a = findReferenceFace(pair.getNodeAt(0), part, tg);
  if (!a) {
    warnFaceNotFound("Create blend feature by intersecting faces");
    return false;
  }
  const FacePtr b = findReferenceFace(pair.getNodeAt(1), part, tg);
  if (!b) {
    warnFaceNotFound("Create blend feature by intersecting faces");
    return false;
  }
  // The edges of A that B shares, in A's order, unless taken before.
  std::unordered_set<int32_t> keysOfB;
  for (const keyedEdgeS& e : edgesOf(b)) keysOfB.insert(e.key);
  std::vector<EdgePtr> shared;
  for (const keyedEdgeS& e : edgesOf(a))
    if (keysOfB.count(e.key) && pass.usedEdges.insert(e.key).second) shared.push_back(e.edge);
  if (shared.empty()) return true;

  const int32_t keyA = a.TransientKey();
  const int32_t keyB = b.TransientKey();
  if (!groupUnderSecondFace) {
    if (findFaceIndex(keyA, pass) < 0 && findFaceIndex(keyB, pass) >= 0)
      groupEdges(pass, b, keyB, shared, app);
    else
      groupEdges(pass, a, keyA, shared, app);
    return true;
  }
  if (findFaceIndex(keyB, pass) < 0)
    MZ_LOG(mzComLogLevel, mzLOG_TRACE, "Chamferfeature warning: No edgecollection for face has been found. This should not happen");
  groupEdges(pass, b, keyB, shared, app);
  return true;
}

void meta3dComFeatBlendC::execute(metaReaderC*, metaTreePtrT node, void* data) {
  MZ_TRACED(mzComLogLevel, mzLOG_TRACE, "execute(reader, node, data)", buildBlend(node, data));
  buildBlend(node, data);
}
