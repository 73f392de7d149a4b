// Fillet and chamfer features: the edge collection read as TransientKeys, the feature added
// through the checked path (the kernel builds it at once).
#include "platform/inventor/model/blends.h"

#include "platform/inventor/model/brep.h"

// Turns the calls that add fillets and chamfers into features of the part's model. Each Add method
// first reads its arguments into plain values: edge keys, a face key and size expressions. It then
// gives added() a lambda that makes the matching add call on the model, so a refused argument
// throws before the model is reached. The edges travel as TransientKeys and no edge object is held
// once the keys are read.
extern const hostClassS kHostClass_FilletFeatures;
extern const hostClassS kHostClass_ChamferFeatures;

namespace {

// The keys of the collection's edges; every item must be an edge of this part.
std::vector<uint32_t> edgeKeys(hostCallC& call, size_t i, const hostDocumentC& doc) {
  // An empty collection gives an empty key list here without an error, and an edge listed twice
  // gives its key twice.
  auto* list = call.object<hostObjectCollectionC>(i);
  if (!list) throw hostErrorC(E_INVALIDARG, "An edge collection is needed");
  std::vector<uint32_t> keys;
  // Positions count from 1, so k is also the item number the error text shows.
  for (int32_t k = 1; k <= list->itemCount(); ++k) {
    // adopt takes over the reference itemAt returned, so the item is released on each pass, also
    // when a check below throws.
    hostRefT<hostObjectC> item = hostRefT<hostObjectC>::adopt(list->itemAt(k));
    auto* edge = dynamic_cast<hostEdgeC*>(item.get());
    if (!edge) throw hostErrorC(E_INVALIDARG, "Item " + std::to_string(k) + " of the edge collection is not an edge");
    // A key is a bare number looked up in this part's kernel, so a key from another document could
    // name an unrelated edge here.
    if (&edge->doc() != &doc) throw hostErrorC(E_INVALIDARG, "The edges must belong to this part");
    keys.push_back(edge->transientKey());
  }
  return keys;
}

}  // namespace

void hostPartFeaturesC::getFilletFeatures(hostCallC& call) { call.setResultObject(new hostFilletFeaturesC(doc())); }
void hostPartFeaturesC::getChamferFeatures(hostCallC& call) { call.setResultObject(new hostChamferFeaturesC(doc())); }

hostFilletFeaturesC::hostFilletFeaturesC(hostDocumentC& doc)
    : hostFeatureKindCollectionC(kHostClass_FilletFeatures, doc, hostFeatureKindE::fillet) {}

void hostFilletFeaturesC::AddSimple(hostCallC& call) {
  const std::vector<uint32_t> edges = edgeKeys(call, 0, doc());
  const std::string radius = hostExpressionOf(call.arg(1), hostUnitKindE::length);
  // The lambda borrows edges and radius by reference, so it may run only while this call is
  // active.
  call.setResultObject(added([&](hostPartModelC& m) { return m.addFillet(edges, radius); }));
}

hostChamferFeaturesC::hostChamferFeaturesC(hostDocumentC& doc)
    : hostFeatureKindCollectionC(kHostClass_ChamferFeatures, doc, hostFeatureKindE::chamfer) {}

void hostChamferFeaturesC::AddUsingDistance(hostCallC& call) {
  const std::vector<uint32_t> edges = edgeKeys(call, 0, doc());
  const std::string distance = hostExpressionOf(call.arg(1), hostUnitKindE::length);
  call.setResultObject(added([&](hostPartModelC& m) { return m.addChamfer(edges, distance); }));
}

void hostChamferFeaturesC::AddUsingTwoDistances(hostCallC& call) {
  const std::vector<uint32_t> edges = edgeKeys(call, 0, doc());
  auto* face = call.object<hostFaceC>(1);
  if (!face) throw hostErrorC(E_INVALIDARG, "A face is needed");
  if (&face->doc() != &doc()) throw hostErrorC(E_INVALIDARG, "The face must belong to this part");
  // From here on the face, too, is just a number, hence the document check before it.
  const uint32_t faceKey = face->transientKey();
  const std::string d1 = hostExpressionOf(call.arg(2), hostUnitKindE::length);
  const std::string d2 = hostExpressionOf(call.arg(3), hostUnitKindE::length);
  // The order of d1 and d2 matters: the first is the distance on the side of faceKey.
  call.setResultObject(added([&](hostPartModelC& m) { return m.addChamferTwoDistances(edges, faceKey, d1, d2); }));
}
