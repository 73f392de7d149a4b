// Feature patterns: their creation calls, the pattern features and their elements.
#include "platform/inventor/model/pattern.h"

#include <cmath>
#include <sstream>

#include "platform/inventor/model/application.h"
#include "platform/inventor/model/brep.h"

// Turns automation calls on circular and rectangular patterns into records of the part model and
// answers queries from that model. Each Add checks and converts its arguments before the callback
// passed to added() hands them to the model, so a bad argument throws before a pattern is made.
// Pattern and element objects keep ids and look the record up again at each call, which lets them
// follow later edits. An element has no record of its own: it is a pattern id with a 1-based
// index, and its suppression sits in the pattern's suppressedElements list.
extern const hostClassS kHostClass_CircularPatternFeatures;
extern const hostClassS kHostClass_RectangularPatternFeatures;
extern const hostClassS kHostClass_CircularPatternFeature;
extern const hostClassS kHostClass_RectangularPatternFeature;
extern const hostClassS kHostClass_FeaturePatternElements;
extern const hostClassS kHostClass_FeaturePatternElement;
extern const hostClassS kHostClass_ObjectCollection;
extern const hostClassS kHostClass_WorkAxis;

namespace {

// Live-map keys of pattern elements: pattern id and index.
uint64_t elementKey(hostIdT pattern, int32_t index) {
  // Bit 63 keeps these keys apart from small plain ids, the index starts at bit 32 and the pattern
  // id fills the low half, so it has to fit in 32 bits. Pattern 7, index 2 gives
  // 0x8000000200000007.
  return (1ull << 63) | (static_cast<uint64_t>(static_cast<uint32_t>(index)) << 32) | pattern;
}

// Null stands both for a value that is no object and for a null object; the callers turn either
// into their own E_INVALIDARG text.
hostObjectC* objectArg(hostCallC& call, size_t i) {
  const VARIANT& v = call.arg(i);
  if (v.vt != VT_DISPATCH || !v.pdispVal) return nullptr;
  return hostObjectC::fromUnknown(v.pdispVal);
}

// The features to repeat: PartFeature objects of this part.
std::vector<hostIdT> parentsArg(hostCallC& call, hostDocumentC& doc) {
  // A dynamic_cast of null gives null, so a missing collection and an object of another class end
  // in the same error.
  auto* list = dynamic_cast<hostObjectCollectionC*>(objectArg(call, 0));
  if (!list) throw hostErrorC(E_INVALIDARG, "A collection of the features to repeat is needed");
  std::vector<hostIdT> parents;
  for (int32_t i = 1; i <= list->itemCount(); ++i) {
    // The adopted reference is released at the end of each round, also when one of the checks
    // below throws.
    hostRefT<hostObjectC> o = hostRefT<hostObjectC>::adopt(list->itemAt(i));
    auto* f = dynamic_cast<hostPartFeatureC*>(o.get());
    // Ids have meaning within one document only, so a feature of another part must not get through
    // by its number.
    if (!f || &f->doc() != &doc) throw hostErrorC(E_INVALIDARG, "Only features of this part can be repeated");
    // An object can outlive its feature; the id has to resolve in the model at this moment.
    if (!f->model().feature(f->id())) throw hostErrorC(E_FAIL, kHostDeletedText);
    parents.push_back(f->id());
  }
  // The list keeps the caller's order, and a feature given twice stays in it twice.
  if (parents.empty()) throw hostErrorC(E_INVALIDARG, "A pattern needs a feature to repeat");
  return parents;
}

// A pattern axis or direction: a work axis, a straight or circular edge (a circle gives its axis),
// or a cylindrical, conical or planar face (its axis or normal).
hostPatternAxisS axisArg(hostCallC& call, size_t i, hostDocumentC& doc) {
  hostObjectC* o = objectArg(call, i);
  hostPatternAxisS a;
  const char* wanted = "A work axis, a straight or circular edge or a face with an axis is needed";
  // The class descriptor is compared by address, which is what makes the static_cast valid. A work
  // axis is passed on by id alone and returns early, past the direction check at the end.
  if (o && &o->hostClass() == &kHostClass_WorkAxis) {
    auto* w = static_cast<hostWorkAxisC*>(o);
    if (&w->doc() != &doc) throw hostErrorC(E_INVALIDARG, wanted);
    a.workAxis = w->id();
    return a;
  }
  if (auto* e = dynamic_cast<hostEdgeC*>(o)) {
    if (&e->doc() != &doc) throw hostErrorC(E_INVALIDARG, wanted);
    const hostCurveS c = hostCheck(e->kernel().edgeGeometry(e->handle()));
    // The direction runs from start to end, so the edge's own sense decides which way is natural:
    // start (1,0,0) and end (4,0,0) give (3,0,0), normalized below to (1,0,0).
    if (c.type == hostCurveLine || c.type == hostCurveLineSegment) {
      a.origin = c.start;
      a.direction = c.end - c.start;
    } else if (c.type == hostCurveCircle || c.type == hostCurveCircularArc) {
      a.origin = c.origin;
      a.direction = c.direction;
    }
  } else if (auto* f = dynamic_cast<hostFaceC*>(o)) {
    if (&f->doc() != &doc) throw hostErrorC(E_INVALIDARG, wanted);
    const hostSurfaceS s = hostCheck(f->kernel().faceGeometry(f->handle()));
    if (s.type == hostSurfaceCylinder || s.type == hostSurfaceCone || s.type == hostSurfacePlane) {
      a.origin = s.origin;
      a.direction = s.axis;
    }
  }
  // Arguments of an unsupported kind also end here, since no branch has set a direction for them;
  // this counts on a new axis starting with a zero direction. The negated comparison refuses NaN
  // as well.
  if (!(a.direction.length() > 1e-12)) throw hostErrorC(E_INVALIDARG, wanted);
  a.direction = a.direction.normalized();
  return a;
}

int32_t computeTypeArg(hostCallC& call, size_t i) {
  const int32_t t = call.i4(i);
  if (t != hostPatternComputeOptimized && t != hostPatternComputeIdentical && t != hostPatternComputeAdjust)
    throw hostErrorC(E_INVALIDARG, "Unknown compute type");
  return t;
}

// A kind left out counts as the default spacing; a given one must be one of the two known values.
int32_t spacingKindArg(hostCallC& call, size_t i) {
  const int32_t k = call.isMissing(i) ? hostPatternSpacingDefault : call.i4(i);
  if (k != hostPatternSpacingDefault && k != hostPatternSpacingFitted) throw hostErrorC(E_INVALIDARG, "Unknown spacing kind");
  return k;
}

// Whether a VARIANT argument holds nothing (left out, empty or a null object).
bool absent(hostCallC& call, size_t i) {
  if (call.isMissing(i)) return true;
  const VARIANT& v = call.arg(i);
  // COM marks an omitted optional argument as VT_ERROR with DISP_E_PARAMNOTFOUND, so that pair is
  // tested besides the empty kinds. Other error codes count as a value.
  return v.vt == VT_EMPTY || v.vt == VT_NULL || (v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND) ||
         (v.vt == VT_DISPATCH && !v.pdispVal);
}

}  // namespace

// ---- objects of pattern features ----

hostObjectC* hostMakeKindFeatureObject(hostDocumentC& doc, hostIdT id) {
  // Null means either that the id is gone or that the feature is of another kind, so the caller
  // cannot tell the two apart from the result.
  const hostFeatureS* f = doc.partState()->model.feature(id);
  if (!f) return nullptr;
  if (f->kind == hostFeatureKindE::circularPattern) return new hostCircularPatternFeatureC(doc, id);
  if (f->kind == hostFeatureKindE::rectangularPattern) return new hostRectangularPatternFeatureC(doc, id);
  return nullptr;
}

void hostPartFeaturesC::getCircularPatternFeatures(hostCallC& call) {
  call.setResultObject(new hostCircularPatternFeaturesC(doc()));
}
void hostPartFeaturesC::getRectangularPatternFeatures(hostCallC& call) {
  call.setResultObject(new hostRectangularPatternFeaturesC(doc()));
}

// ---- creation ----

hostCircularPatternFeaturesC::hostCircularPatternFeaturesC(hostDocumentC& doc)
    : hostFeatureKindCollectionC(kHostClass_CircularPatternFeatures, doc, hostFeatureKindE::circularPattern) {}

void hostCircularPatternFeaturesC::Add(hostCallC& call) {
  const std::vector<hostIdT> parents = parentsArg(call, doc());
  const hostPatternAxisS axis = axisArg(call, 1, doc());
  const bool natural = call.flag(2);
  // Count and angle travel as expression text read in their unit kind, not as evaluated numbers.
  const std::string count = hostExpressionOf(call.arg(3), hostUnitKindE::unitless);
  const std::string angle = hostExpressionOf(call.arg(4), hostUnitKindE::angle);
  const bool fitWithin = call.flag(5);
  const int32_t computeType = computeTypeArg(call, 6);
  // The lambda refers to the locals above, so it must run before this method returns.
  call.setResultObject(added([&](hostPartModelC& m) {
    return m.addCircularPattern(parents, axis, natural, count, angle, fitWithin, computeType);
  }));
}

hostRectangularPatternFeaturesC::hostRectangularPatternFeaturesC(hostDocumentC& doc)
    : hostFeatureKindCollectionC(kHostClass_RectangularPatternFeatures, doc, hostFeatureKindE::rectangularPattern) {}

void hostRectangularPatternFeaturesC::Add(hostCallC& call) {
  hostPartModelC::rectangularPatternS p;
  p.parents = parentsArg(call, doc());
  p.direction[0] = axisArg(call, 1, doc());
  p.natural[0] = call.flag(2);
  p.count[0] = hostExpressionOf(call.arg(3), hostUnitKindE::unitless);
  p.spacing[0] = hostExpressionOf(call.arg(4), hostUnitKindE::length);
  p.spacingKind[0] = spacingKindArg(call, 5);
  // Argument 7 alone decides whether there is a second direction. Without it arguments 8 to 11 are
  // not read, so a count given in 9 has no effect and the second slots of p keep their initial
  // values.
  if (!absent(call, 7)) {
    p.direction[1] = axisArg(call, 7, doc());
    p.natural[1] = call.flag(8);
    // Tested ahead of the conversions so that the caller is told which direction is incomplete.
    if (absent(call, 9) || absent(call, 10)) throw hostErrorC(E_INVALIDARG, "The second direction needs a count and a spacing");
    p.count[1] = hostExpressionOf(call.arg(9), hostUnitKindE::unitless);
    p.spacing[1] = hostExpressionOf(call.arg(10), hostUnitKindE::length);
    p.spacingKind[1] = spacingKindArg(call, 11);
  }
  p.computeType = computeTypeArg(call, 13);
  p.orientation = call.i4(14);
  call.setResultObject(added([&](hostPartModelC& m) { return m.addRectangularPattern(p); }));
}

// ---- pattern features ----

hostCircularPatternFeatureC::hostCircularPatternFeatureC(hostDocumentC& doc, hostIdT id)
    : hostPatternFeatureC(kHostClass_CircularPatternFeature, doc, id) {}
hostRectangularPatternFeatureC::hostRectangularPatternFeatureC(hostDocumentC& doc, hostIdT id)
    : hostPatternFeatureC(kHostClass_RectangularPatternFeature, doc, id) {}

// Only the pattern id is handed over; the elements are counted when the collection is asked for
// them.
void hostPatternFeatureC::getPatternElements(hostCallC& call) {
  call.setResultObject(new hostFeaturePatternElementsC(doc(), id()));
}

void hostPatternFeatureC::getParentFeatures(hostCallC& call) {
  auto* list = new hostObjectCollectionC(kHostClass_ObjectCollection, &app());
  for (hostIdT p : model().feature(id())->parents) {
    if (!model().feature(p)) continue;  // deleted since: the pattern is in error
    hostObjectC* o = hostFeatureObject(doc(), p);
    list->append(o);
    // Gives back the reference from hostFeatureObject, as the list holds its own. Skipped parents
    // can leave the list shorter than the recorded one, or empty.
    o->Release();
  }
  call.setResultObject(list);
}

void hostPatternFeatureC::getComputeType(hostCallC& call) { call.setResult(model().feature(id())->computeType); }

// ---- elements ----

hostFeaturePatternElementsC::hostFeaturePatternElementsC(hostDocumentC& doc, hostIdT pattern)
    : hostPartCollectionC(kHostClass_FeaturePatternElements, doc), m_pattern(pattern) {}

// Without the second test a deleted pattern could pass for one with no elements, because ids()
// answers a failed count with an empty list.
void hostFeaturePatternElementsC::checkAlive() const {
  hostPartCollectionC::checkAlive();
  if (!part().model.feature(m_pattern)) throw hostErrorC(E_FAIL, kHostDeletedText);
}

std::vector<hostIdT> hostFeaturePatternElementsC::ids() const {
  const auto n = part().model.patternElementCount(m_pattern);
  std::vector<hostIdT> out;
  // A count of 3 gives 1, 2, 3. If the count cannot be had, n is false and the loop does not
  // start.
  for (int32_t i = 1; n && i <= n.value; ++i) out.push_back(static_cast<hostIdT>(i));
  return out;
}

hostObjectC* hostFeaturePatternElementsC::objectOf(hostIdT index) {
  const int32_t i = static_cast<int32_t>(index);
  // The key must equal the one the element's constructor gives its base; otherwise the live object
  // would not be found and a second one would be made for the same element.
  return hostLiveObject(part(), elementKey(m_pattern, i),
                        [&] { return new hostFeaturePatternElementC(doc(), m_pattern, i); });
}

hostFeaturePatternElementC::hostFeaturePatternElementC(hostDocumentC& doc, hostIdT pattern, int32_t index)
    : hostPartObjectC(kHostClass_FeaturePatternElement, doc, elementKey(pattern, index)),
      m_pattern(pattern),
      m_index(index) {}

// Follows the present count: when it drops from 5 to 3, elements 4 and 5 are dead while 1 to 3
// stay usable.
bool hostFeaturePatternElementC::alive() const {
  const auto n = model().patternElementCount(m_pattern);
  return n && m_index <= n.value;
}

void hostFeaturePatternElementC::getIndex(hostCallC& call) { call.setResult(m_index); }

void hostFeaturePatternElementC::getSuppressed(hostCallC& call) {
  const auto& list = model().feature(m_pattern)->suppressedElements;
  // The binary search needs suppressedElements in ascending order; whatever changes that list has
  // to keep it sorted.
  call.setResult(std::binary_search(list.begin(), list.end(), m_index));
}

void hostFeaturePatternElementC::putSuppressed(hostCallC& call) {
  // The check comes before markDirty, so a change the model refuses does not mark the document as
  // changed.
  hostCheck(model().setPatternElementSuppressed(m_pattern, m_index, call.flag(0)));
  doc().markDirty();
}

// ---- save form ----

std::string hostPatternRecordsXml(hostPartS& part) {
  // Escapes what would break a double-quoted attribute value. Going through the source one
  // character at a time keeps the ampersands it adds from being escaped again.
  auto attr = [](std::string text) {
    std::string out;
    for (char c : text) {
      if (c == '&') out += "&amp;";
      else if (c == '<') out += "&lt;";
      else if (c == '"') out += "&quot;";
      else out += c;
    }
    return out;
  };
  std::ostringstream out;
  for (const auto& f : part.model.featureRecords()) {
    if (f->kind != hostFeatureKindE::circularPattern && f->kind != hostFeatureKindE::rectangularPattern) continue;
    std::string parents, suppressed;
    // Parents are written by name, joined with semicolons; one that no longer resolves is left
    // out.
    for (hostIdT p : f->parents)
      if (const hostFeatureS* pf = part.model.feature(p)) parents += (parents.empty() ? "" : ";") + pf->name;
    // Elements 2 and 4 are written as "2 4"; with none suppressed the attribute stays empty.
    for (int32_t i : f->suppressedElements) suppressed += (suppressed.empty() ? "" : " ") + std::to_string(i);
    const auto n = part.model.patternElementCount(f->id);
    const auto faces = part.kernel->featureFaces(f->id);
    // A failed element count or face query is written as 0, so the pattern still gets its record.
    out << "<pattern name=\"" << attr(f->name) << "\" kind=\""
        << (f->kind == hostFeatureKindE::circularPattern ? "circular" : "rectangular") << "\" parents=\""
        << attr(parents) << "\" elements=\"" << (n ? n.value : 0) << "\" suppressed=\"" << suppressed
        << "\" computeType=\"" << f->computeType << "\" health=\"" << part.kernel->featureHealth(f->id)
        << "\" faces=\"" << (faces ? faces.value.size() : 0) << "\"/>";
  }
  // The records stand side by side without a root element; a part with no patterns gives an empty
  // string.
  return out.str();
}
