// Occurrence patterns: the feature-based pattern, its elements, the feature proxies it is made
// from, its update and its save.
#include "platform/inventor/model/occpatterns.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <pugixml.hpp>
#include <sstream>

#include "platform/inventor/model/application.h"
#include "platform/inventor/model/transient.h"

// Repeats occurrences of an assembly in step with a rectangular or circular pattern feature in a
// placed part. The patterns are plain records in the assembly state; the objects given to callers
// hold the top document and a key, and look the record up when called. Creating a pattern,
// counting its elements and restoring all go through update, which derives motions from the
// feature and adds, moves or removes copies to match. Saving writes names instead of keys and
// restoring looks them up again, so the occurrences must be in place before the patterns are
// restored.
extern const hostClassS kHostClass_OccurrencePatterns;
extern const hostClassS kHostClass_FeatureBasedOccurrencePattern;
extern const hostClassS kHostClass_OccurrencePatternElements;
extern const hostClassS kHostClass_OccurrencePatternElement;
extern const hostClassS kHostClass_PartFeatureProxy;
extern const hostClassS kHostClass_RectangularPatternFeatureProxy;
extern const hostClassS kHostClass_CircularPatternFeatureProxy;
extern const hostClassS kHostClass_ObjectCollection;

namespace {

constexpr hostMatrixT kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// Turns the row and column form into the flat form stored column by column: the x translation
// m[0][3] goes to out[12], m[1][3] to out[13]. Its counterpart below must use the same c * 4 + r
// layout.
hostAsmMatrixT asmMatrix(const hostMatrixT& m) {
  hostAsmMatrixT out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[static_cast<size_t>(c * 4 + r)] = m[r][c];
  return out;
}

hostMatrixT hostMatrix(const hostAsmMatrixT& m) {
  hostMatrixT out{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[r][c] = m[static_cast<size_t>(c * 4 + r)];
  return out;
}

hostAssemblyS& assemblyOf(hostDocumentC& top) {
  if (top.closed() || !top.assemblyState()) throw hostErrorC(E_FAIL, kHostDeletedText);
  return *top.assemblyState();
}

// The pointer goes straight into the pattern list, so it holds only until a pattern is added to or
// erased from that list.
hostOccPatternS* findPattern(hostAssemblyS& a, uint64_t key) {
  for (hostOccPatternS& p : a.patterns)
    if (p.key == key) return &p;
  return nullptr;
}

bool isPattern(const hostFeatureS* f) {
  return f && (f->kind == hostFeatureKindE::rectangularPattern || f->kind == hostFeatureKindE::circularPattern);
}

// The rotation by `angle` (right-handed) about the line through `o` along the unit `d`.
hostMatrixT rotation(const hostVec3& o, const hostVec3& d, double angle) {
  const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  // With d along z and a quarter turn, c = 0, s = 1 and t = 1, which gives m[0][1] = -1 and
  // m[1][0] = 1: x turns into y. The formula needs d at unit length.
  hostMatrixT m = kIdentity;
  m[0][0] = t * d.x * d.x + c, m[0][1] = t * d.x * d.y - s * d.z, m[0][2] = t * d.x * d.z + s * d.y;
  m[1][0] = t * d.x * d.y + s * d.z, m[1][1] = t * d.y * d.y + c, m[1][2] = t * d.y * d.z - s * d.x;
  m[2][0] = t * d.x * d.z - s * d.y, m[2][1] = t * d.y * d.z + s * d.x, m[2][2] = t * d.z * d.z + c;
  // For that quarter turn about an axis through (1, 0, 0), the point turns to (0, 1, 0), so the
  // translation is (1, -1, 0) and brings it back to where it was.
  const hostVec3 r = o - hostApplyVector(m, o);  // the axis stays where it is
  m[0][3] = r.x, m[1][3] = r.y, m[2][3] = r.z;
  return m;
}

// The index is the element's number within the feature and keeps its value when others are
// suppressed. Number 1 is the original and does not appear in these lists.
struct elementS {
  int32_t index;
  hostMatrixT motion;  // in the part's space
};

// The elements of a pattern feature from index 2, as the part builds them: the grid's
// translations or the turns about the axis; suppressed elements are left out. Empty when the
// pattern's inputs do not evaluate (the part reports that on the feature).
std::vector<elementS> featureElements(const hostPartModelC& part, const hostFeatureS& f) {
  const bool circular = f.kind == hostFeatureKindE::circularPattern;
  // A zero count[1] means the grid has no second direction; its count then stays 1 and its spacing
  // 0. A circular pattern reads just the first slot.
  const int directions = !circular && f.count[1] ? 2 : 1;
  double count[2] = {1, 1}, spacing[2] = {0, 0};
  hostVec3 origin[2], direction[2];
  for (int d = 0; d < directions; ++d) {
    const auto n = part.parameterValue(f.count[d]);
    const auto s = part.parameterValue(f.spacing[d]);
    if (!n || !s) return {};
    count[d] = std::round(n.value);
    spacing[d] = s.value;
    origin[d] = f.patternAxes[d].origin;
    direction[d] = f.patternAxes[d].direction;
    // A work axis, where one is set, takes the place of the stored origin and direction, so the
    // pattern follows the axis when it moves.
    if (f.patternAxes[d].workAxis) {
      const auto w = part.workAxis(f.patternAxes[d].workAxis);
      if (!w) return {};
      origin[d] = w.value.origin;
      direction[d] = w.value.xAxis;
    }
    // The length test is written as a negation so that a NaN length is refused along with a zero
    // one. It has to come before normalizing.
    if (count[d] < 1 || !(direction[d].length() > 1e-12)) return {};
    direction[d] = direction[d].normalized();
    if (!f.natural[d]) direction[d] = direction[d] * -1.0;
    // Fitted spacing is the whole extent: 30 over 4 elements becomes 10 between neighbours. A
    // count of 1 has no gap to divide by and is skipped.
    if (f.spacingKind[d] == hostPatternSpacingFitted && count[d] > 1) spacing[d] /= count[d] - 1;
  }
  // The binary search needs suppressedElements in ascending order.
  auto suppressed = [&](int32_t i) { return std::binary_search(f.suppressedElements.begin(), f.suppressedElements.end(), i); };
  std::vector<elementS> out;
  if (circular) {
    double step = spacing[0];
    // Over a full turn the last element would fall on the first, so the angle is divided by the
    // count: 6 elements stand 60 degrees apart. A smaller angle has an element at both ends: 90
    // degrees over 4 elements gives steps of 30.
    if (f.fitWithin && count[0] > 1)
      step = std::fabs(spacing[0] - 2 * std::numbers::pi) < 1e-9 ? spacing[0] / count[0] : spacing[0] / (count[0] - 1);
    for (int32_t i = 2; i <= static_cast<int32_t>(count[0]); ++i)
      if (!suppressed(i)) out.push_back({i, rotation(origin[0], direction[0], step * (i - 1))});
    return out;
  }
  const int32_t n1 = static_cast<int32_t>(count[0]), n2 = static_cast<int32_t>(count[1]);
  for (int32_t j = 0; j < n2; ++j)
    for (int32_t i = 0; i < n1; ++i) {
      // The first direction runs fastest. With n1 = 3, the cell i = 1, j = 1 has index 1 + 3 + 1 =
      // 5, and index 1 is the original at i = 0, j = 0. Saved elements are matched by this number,
      // so the order must not change.
      const int32_t index = i + n1 * j + 1;
      if (index == 1 || suppressed(index)) continue;
      hostVec3 t = direction[0] * (spacing[0] * i);
      if (directions == 2) t = t + direction[1] * (spacing[1] * j);
      hostMatrixT m = kIdentity;
      m[0][3] = t.x, m[1][3] = t.y, m[2][3] = t.z;
      out.push_back({index, m});
    }
  return out;
}

// The holder's part model and the pattern feature, or null when either is gone.
const hostFeatureS* patternFeature(hostDocumentC& top, const hostOccPatternS& p, const hostPartModelC** part) {
  // The holder has to be an open part document; one that has assembly state is turned down even if
  // it has part state as well.
  const hostOccurrenceS* holder = hostFindOccurrence(top, p.holder);
  if (!holder || holder->definition->closed() || holder->definition->assemblyState() || !holder->definition->partState())
    return nullptr;
  *part = &holder->definition->partState()->model;
  // The part pointer is already set by now, even if null is returned, so callers must test the
  // returned feature. A feature that exists but is no longer a pattern counts as gone.
  const hostFeatureS* f = (*part)->feature(p.feature);
  return isPattern(f) ? f : nullptr;
}

void removeOccurrence(hostAssemblyS& a, uint64_t key) {
  // Later records move up to fill the gap, so a pointer to an occurrence taken before this call
  // must not be used after it. A key that is not found changes nothing.
  a.occurrences.erase(
      std::remove_if(a.occurrences.begin(), a.occurrences.end(), [&](const hostOccurrenceS& o) { return o.key == key; }),
      a.occurrences.end());
}

// Cuts at the last colon: "Bracket:3" gives "Bracket" and "A:B:2" gives "A:B". A name without a
// colon is returned whole.
std::u16string baseName(const std::u16string& name) {
  const size_t colon = name.rfind(u':');
  return colon == std::u16string::npos ? name : name.substr(0, colon);
}

// Brings one pattern's copies to its feature's elements; true when anything changed.
bool update(hostDocumentC& top, hostAssemblyS& a, hostOccPatternS& p) {
  const hostPartModelC* part = nullptr;
  const hostFeatureS* f = patternFeature(top, p, &part);
  if (!f) return false;  // the holder or its feature is gone: the copies stay where they are
  const std::vector<elementS> elements = featureElements(*part, *f);
  const hostAsmMatrixT holder = asmMatrix(hostOccurrenceTransform(top, p.holder));
  std::vector<hostAsmMatrixT> motions;
  // Filled in step with elements, so motions[k] belongs to elements[k] in the placing loop below.
  for (const elementS& e : elements) motions.push_back(asmMatrix(e.motion));
  bool changed = false;
  // Elements gone: their copies go too.
  for (auto it = p.elements.begin(); it != p.elements.end();) {
    // An index is dropped when it is suppressed, lies beyond a reduced count, or when the
    // feature's inputs do not evaluate and the list is empty. Its record goes with it, including
    // the marks of copies deleted by hand, so an index that comes back later starts with new
    // copies.
    const bool kept = std::any_of(elements.begin(), elements.end(), [&](const elementS& e) { return e.index == it->index; });
    if (kept) {
      ++it;
      continue;
    }
    // A slot of 0 has no copy yet and a gone mark stands for a deleted one, so neither has an
    // occurrence to remove.
    for (uint64_t c : it->copies)
      if (c && c != kHostPatternCopyGone) removeOccurrence(a, c);
    it = p.elements.erase(it);
    changed = true;
  }
  for (size_t k = 0; k < elements.size(); ++k) {
    // Finds the element by its index, or the place where it belongs. Inserting there keeps the
    // list ascending, which this search relies on the next time: with 2 and 5 stored, 4 goes
    // between them.
    auto at = std::lower_bound(p.elements.begin(), p.elements.end(), elements[k].index,
                               [](const hostOccPatternElementS& e, int32_t i) { return e.index < i; });
    if (at == p.elements.end() || at->index != elements[k].index) {
      at = p.elements.insert(at, hostOccPatternElementS{elements[k].index, {}});
      changed = true;
    }
    // Copies run parallel to the parents: copies[j] is the copy of parents[j]. Slots added here
    // start at 0, which makes the loop below create the occurrence.
    at->copies.resize(p.parents.size(), 0);
    for (size_t j = 0; j < p.parents.size(); ++j) {
      const hostOccurrenceS* parent = a.find(p.parents[j]);
      uint64_t& copy = at->copies[j];
      // When a parent is gone its existing copies are left as they are, since there is no
      // placement to derive theirs from.
      if (!parent || copy == kHostPatternCopyGone) continue;
      // The motion is in the part's space, so the holder's placement is passed along to carry it
      // into the assembly. One motion goes in, and front takes its one placement.
      const hostMatrixT placed = hostMatrix(hostAsmPatternPlacements(asmMatrix(parent->matrix), holder, {motions[k]}).front());
      if (copy) {
        hostOccurrenceS* o = a.find(copy);
        if (!o) {
          copy = kHostPatternCopyGone;  // deleted by the caller: stays deleted
          changed = true;
          continue;
        }
        // Writing only on a difference lets an update with nothing to do return false, so the
        // document is not marked as changed. A copy that was moved by hand is put back here.
        if (o->matrix != placed || o->definition.get() != parent->definition.get()) {
          o->matrix = placed;
          o->definition = parent->definition;  // a replaced parent: its copies place the new file
          changed = true;
        }
        continue;
      }
      hostOccurrenceS o;
      // The counter is raised before use, and only ever upwards here, so a new copy does not take
      // the key of an earlier one.
      o.key = ++a.lastKey;
      const std::u16string base = baseName(parent->name);
      // Numbers are counted per base name: if the last "Bracket" was 4, a copy of "Bracket:1" is
      // called "Bracket:5".
      o.name = base + u":" + hostUtf16(std::to_string(++a.lastNumber[base]));
      o.definition = parent->definition;
      o.matrix = placed;
      copy = o.key;
      // Adding an occurrence may move the others in memory, so parent must not be read past this
      // point; the next pass looks its own parent up again. The copy reference lies in the
      // pattern's own list and is not affected.
      a.occurrences.push_back(std::move(o));
      changed = true;
    }
  }
  return changed;
}

// Keeps one object per pattern while a caller holds it, so asking twice gives the same object. The
// map holds plain pointers without a reference; the object's destructor takes its entry out.
// Either way the caller receives a reference of its own.
hostObjectC* patternObject(hostDocumentC& top, uint64_t key) {
  auto& live = assemblyOf(top).patternObjects;
  auto it = live.find(key);
  if (it != live.end()) {
    it->second->AddRef();
    return it->second;
  }
  auto* o = new hostFeatureBasedOccurrencePatternC(top, key);
  live[key] = o;
  return o;
}

hostObjectCollectionC* newCollection(hostApplicationC& app) { return new hostObjectCollectionC(kHostClass_ObjectCollection, &app); }

void appendOccurrence(hostObjectCollectionC& list, hostDocumentC& top, uint64_t key) {
  hostObjectC* o = hostOccurrenceObject(top, {key});
  list.append(o);
  // The reference that came with the object is given up once the list has it.
  o->Release();
}

}  // namespace

void hostUpdateOccurrencePatterns(hostDocumentC& top) {
  hostAssemblyS* a = top.closed() ? nullptr : top.assemblyState();
  if (!a) return;
  bool changed = false;
  // The call to update stands before the ||, so every pattern is brought up to date even after an
  // earlier one has changed.
  for (hostOccPatternS& p : a->patterns) changed = update(top, *a, p) || changed;
  if (changed) top.markDirty();
}

// ---- the collection ----

void hostAssemblyComponentDefinitionC::getOccurrencePatterns(hostCallC& call) {
  call.setResultObject(new hostOccurrencePatternsC(doc()));
}

hostOccurrencePatternsC::hostOccurrencePatternsC(hostDocumentC& top)
    : hostCollectionC(kHostClass_OccurrencePatterns, &top.app(), &top), m_top(&top) {}

void hostOccurrencePatternsC::checkAlive() const {
  if (m_top->closed() || !m_top->assemblyState()) throw hostErrorC(E_FAIL, kHostDeletedText);
}

int32_t hostOccurrencePatternsC::itemCount() const { return static_cast<int32_t>(assemblyOf(*m_top).patterns.size()); }

// Positions are 1-based and must lie within itemCount.
hostObjectC* hostOccurrencePatternsC::itemAt(int32_t index) {
  return patternObject(*m_top, assemblyOf(*m_top).patterns[static_cast<size_t>(index - 1)].key);
}

hostObjectC* hostOccurrencePatternsC::itemByName(const std::u16string& name) {
  for (const hostOccPatternS& p : assemblyOf(*m_top).patterns)
    if (p.name == name) return patternObject(*m_top, p.key);
  return nullptr;
}

// Everything is checked before anything changes: a refused pattern leaves the assembly as it was.
void hostOccurrencePatternsC::AddFeatureBasedPattern(hostCallC& call) {
  hostAssemblyS& a = assemblyOf(*m_top);
  auto* parents = dynamic_cast<hostObjectCollectionC*>(call.object<hostObjectC>(0));
  if (!parents || parents->itemCount() == 0)
    throw hostErrorC(E_INVALIDARG, "A component pattern needs at least one parent component");
  hostOccPatternS p;
  for (int32_t i = 1; i <= parents->itemCount(); ++i) {
    hostRefT<hostObjectC> item = hostRefT<hostObjectC>::adopt(parents->itemAt(i));
    hostDocumentC* top = nullptr;
    hostOccPathT path;
    // A path of length 1 is an occurrence placed directly in this assembly; one inside a
    // subassembly has a longer path and is refused, since parents are stored as plain keys of this
    // level.
    if (!hostOccurrenceOf(item.get(), &top, &path) || top != m_top.get() || path.size() != 1 || !a.find(path[0]))
      throw hostErrorC(E_INVALIDARG, "The parent components must be occurrences placed in this assembly");
    if (std::find(p.parents.begin(), p.parents.end(), path[0]) != p.parents.end())
      throw hostErrorC(E_INVALIDARG, "A parent component is given twice");
    p.parents.push_back(path[0]);
  }
  hostObjectC* featureArg = call.object<hostObjectC>(1);
  hostDocumentC* top = nullptr;
  hostObjectC* nativeRaw = nullptr;
  // Fills in the top document, the path to the part that holds the feature, and the feature object
  // behind the proxy. That object arrives with a reference, which is adopted below so that a later
  // throw releases it.
  if (!featureArg || !hostProxyOf(featureArg, &top, &p.holder, &nativeRaw))
    throw hostErrorC(E_INVALIDARG, "The parent feature must be a pattern feature seen through an occurrence of this assembly");
  hostRefT<hostObjectC> native = hostRefT<hostObjectC>::adopt(nativeRaw);
  auto* feature = dynamic_cast<hostPartFeatureC*>(native.get());
  if (top != m_top.get() || !feature)
    throw hostErrorC(E_INVALIDARG, "The parent feature must be a pattern feature seen through an occurrence of this assembly");
  if (!isPattern(feature->model().feature(feature->id())))
    throw hostErrorC(E_INVALIDARG, "The parent feature is not a rectangular or circular pattern feature");
  p.feature = feature->id();
  // The name is kept beside the id so that saving still has one to write when the feature can no
  // longer be found.
  p.featureName = feature->model().feature(p.feature)->name;
  // The first key of the path is the occurrence at this level. For a part inside a subassembly,
  // with path {7, 12}, it is the subassembly 7 that cannot be a parent.
  if (std::find(p.parents.begin(), p.parents.end(), p.holder.front()) != p.parents.end())
    throw hostErrorC(E_INVALIDARG, "The component that holds the pattern feature cannot be one of its parents");
  // Only copies are refused. An occurrence that is already a parent of another pattern may be used
  // again.
  for (const hostOccPatternS& other : a.patterns)
    for (uint64_t parent : p.parents)
      for (const hostOccPatternElementS& e : other.elements)
        if (std::find(e.copies.begin(), e.copies.end(), parent) != e.copies.end())
          throw hostErrorC(E_INVALIDARG, "A copy made by another component pattern cannot be a parent component");
  // The counters are raised only after the last check, so a refused call uses up no key or number.
  p.key = ++a.lastPatternKey;
  // The third pattern is called "Component Pattern 3:1". Restoring reads the number back from this
  // form, so the two must change together.
  p.name = u"Component Pattern " + hostUtf16(std::to_string(++a.lastPatternNumber)) + u":1";
  a.patterns.push_back(std::move(p));
  // The record was moved into the list, so p is no longer used and the pattern is reached through
  // back. With no elements stored yet, this first update creates the copies.
  update(*m_top, a, a.patterns.back());
  m_top->markDirty();
  call.setResultObject(patternObject(*m_top, a.patterns.back().key));
}

// ---- one pattern ----

hostOccurrencePatternC::hostOccurrencePatternC(const hostClassS& cls, hostDocumentC& top, uint64_t key)
    : hostObjectC(cls, &top.app(), &top), m_top(&top), m_key(key) {}

hostOccurrencePatternC::~hostOccurrencePatternC() {
  if (hostAssemblyS* a = m_top->assemblyState()) {
    auto it = a->patternObjects.find(m_key);
    // The entry is erased only if it still points to this object, so an object registered later
    // under the same key is left alone.
    if (it != a->patternObjects.end() && it->second == this) a->patternObjects.erase(it);
  }
}

void hostOccurrencePatternC::checkAlive() const {
  if (m_top->closed() || !m_top->assemblyState() || !findPattern(*m_top->assemblyState(), m_key))
    throw hostErrorC(E_FAIL, kHostDeletedText);
}

// The reference is good until the pattern list changes, so it is fetched anew in each method and
// not stored.
hostOccPatternS& hostOccurrencePatternC::pattern() const {
  hostOccPatternS* p = m_top->closed() ? nullptr : findPattern(assemblyOf(*m_top), m_key);
  if (!p) throw hostErrorC(E_FAIL, kHostDeletedText);
  return *p;
}

void hostOccurrencePatternC::getName(hostCallC& call) { call.setResult(pattern().name); }

void hostOccurrencePatternC::putName(hostCallC& call) {
  const std::u16string name = call.text(0);
  if (name.empty()) throw hostErrorC(E_INVALIDARG, "A component pattern needs a name");
  hostOccPatternS& self = pattern();
  // The pattern itself is left out by address, so setting the name it already has is accepted.
  for (const hostOccPatternS& p : assemblyOf(*m_top).patterns)
    if (&p != &self && p.name == name)
      throw hostErrorC(E_INVALIDARG, "Another component pattern is called \"" + hostUtf8(name) + "\"");
  self.name = name;
  m_top->markDirty();
}

void hostOccurrencePatternC::getParentComponents(hostCallC& call) {
  hostAssemblyS& a = assemblyOf(*m_top);
  hostObjectCollectionC* list = newCollection(app());
  // Owns the list while it is filled, so a throw from appendOccurrence does not leak it; detach
  // then hands it to the caller.
  hostRefT<hostObjectC> keep = hostRefT<hostObjectC>::adopt(list);
  // Deleted parents stay in the record to hold their position but are left out here, so the list
  // can be shorter than the one the pattern was made from.
  for (uint64_t key : pattern().parents)
    if (a.find(key)) appendOccurrence(*list, *m_top, key);
  call.setResultObject(keep.detach());
}

void hostOccurrencePatternC::getOccurrencePatternElements(hostCallC& call) {
  // Called for its check alone: it throws when the pattern is gone.
  pattern();
  call.setResultObject(new hostOccurrencePatternElementsC(*m_top, m_key));
}

// The copies go with the pattern; the parents stay.
void hostOccurrencePatternC::Delete(hostCallC&) {
  hostAssemblyS& a = assemblyOf(*m_top);
  hostOccPatternS& p = pattern();
  for (const hostOccPatternElementS& e : p.elements)
    for (uint64_t c : e.copies)
      if (c && c != kHostPatternCopyGone) removeOccurrence(a, c);
  // The position comes from the address of p within the list's storage. The copies have to be
  // removed first, because p no longer refers to this pattern after the erase. Later calls through
  // this object find no record and throw.
  a.patterns.erase(a.patterns.begin() + (&p - a.patterns.data()));
  m_top->markDirty();
}

hostFeatureBasedOccurrencePatternC::hostFeatureBasedOccurrencePatternC(hostDocumentC& top, uint64_t key)
    : hostOccurrencePatternC(kHostClass_FeatureBasedOccurrencePattern, top, key) {}

void hostFeatureBasedOccurrencePatternC::getParentFeature(hostCallC& call) {
  const hostOccPatternS& p = pattern();
  const hostOccurrenceS* holder = hostFindOccurrence(top(), p.holder);
  if (!holder || !holder->definition->partState() || !holder->definition->partState()->model.feature(p.feature))
    throw hostErrorC(E_FAIL, "The pattern feature of this component pattern has been deleted");
  // The native object is needed only to build the proxy, so its reference is held locally and
  // released on return.
  hostRefT<hostObjectC> native = hostRefT<hostObjectC>::adopt(hostFeatureObject(*holder->definition, p.feature));
  call.setResultObject(hostMakeProxy(top(), p.holder, native.get()));
}

// ---- elements ----

hostOccurrencePatternElementsC::hostOccurrencePatternElementsC(hostDocumentC& top, uint64_t pattern)
    : hostCollectionC(kHostClass_OccurrencePatternElements, &top.app(), &top), m_top(&top), m_pattern(pattern) {}

void hostOccurrencePatternElementsC::checkAlive() const {
  if (m_top->closed() || !m_top->assemblyState() || !findPattern(*m_top->assemblyState(), m_pattern))
    throw hostErrorC(E_FAIL, kHostDeletedText);
}

int32_t hostOccurrencePatternElementsC::itemCount() const {
  // Reading the count can therefore add, move or remove occurrences and mark the document as
  // changed.
  hostUpdateOccurrencePatterns(*m_top);  // the elements as the feature has them now
  // The parents count as element 1, which is not stored in the list, hence the extra one.
  return 1 + static_cast<int32_t>(findPattern(assemblyOf(*m_top), m_pattern)->elements.size());
}

hostObjectC* hostOccurrencePatternElementsC::itemAt(int32_t index) {
  const hostOccPatternS& p = *findPattern(assemblyOf(*m_top), m_pattern);
  // Position and index differ once something is suppressed: with 2, 4 and 5 stored, position 3
  // reads elements[1] and gives index 4.
  const int32_t elementIndex = index == 1 ? 1 : p.elements[static_cast<size_t>(index - 2)].index;
  return new hostOccurrencePatternElementC(*m_top, m_pattern, elementIndex);
}

hostOccurrencePatternElementC::hostOccurrencePatternElementC(hostDocumentC& top, uint64_t pattern, int32_t index)
    : hostObjectC(kHostClass_OccurrencePatternElement, &top.app(), &top), m_top(&top), m_pattern(pattern), m_index(index) {}

void hostOccurrencePatternElementC::checkAlive() const {
  const hostOccPatternS* p = m_top->closed() || !m_top->assemblyState() ? nullptr : findPattern(*m_top->assemblyState(), m_pattern);
  // Element 1 lives as long as its pattern; any other dies when update drops its index, even if
  // the caller still holds the object.
  if (!p || (m_index != 1 && std::none_of(p->elements.begin(), p->elements.end(),
                                          [&](const hostOccPatternElementS& e) { return e.index == m_index; })))
    throw hostErrorC(E_FAIL, kHostDeletedText);
}

void hostOccurrencePatternElementC::getIndex(hostCallC& call) { call.setResult(m_index); }
void hostOccurrencePatternElementC::getName(hostCallC& call) {
  call.setResult(u"Element:" + hostUtf16(std::to_string(m_index)));
}

void hostOccurrencePatternElementC::getOccurrences(hostCallC& call) {
  hostAssemblyS& a = assemblyOf(*m_top);
  const hostOccPatternS& p = *findPattern(a, m_pattern);
  // Starts with the parents, which is the answer for element 1, as no stored element has that
  // index. For the others the loop replaces them with the copies.
  std::vector<uint64_t> keys = p.parents;
  for (const hostOccPatternElementS& e : p.elements)
    if (e.index == m_index) keys = e.copies;
  hostObjectCollectionC* list = newCollection(app());
  hostRefT<hostObjectC> keep = hostRefT<hostObjectC>::adopt(list);
  for (uint64_t key : keys)
    if (key && key != kHostPatternCopyGone && a.find(key)) appendOccurrence(*list, *m_top, key);
  call.setResultObject(keep.detach());
}

void hostOccurrencePatternElementC::getTransform(hostCallC& call) {
  const hostOccPatternS& p = *findPattern(assemblyOf(*m_top), m_pattern);
  hostMatrixT motion = kIdentity;
  const hostPartModelC* part = nullptr;
  if (m_index != 1) {
    const hostFeatureS* f = patternFeature(*m_top, p, &part);
    if (!f) throw hostErrorC(E_FAIL, "The pattern feature of this component pattern has been deleted");
    for (const elementS& e : featureElements(*part, *f))
      if (e.index == m_index) {
        const hostMatrixT h = hostOccurrenceTransform(*m_top, p.holder);
        // Carries the motion from the part's space into the assembly's: into the holder's space,
        // move, and back out. If the holder is turned a quarter about z, a step of 10 along x in
        // the part becomes 10 along y in the assembly.
        motion = hostMultiply(hostMultiply(h, e.motion), hostRigidInverse(h));
      }
  }
  auto* m = new hostMatrixC(app());
  m->m = motion;
  call.setResultObject(m);
}

// ---- feature proxies ----

void hostPartFeatureC::getParent(hostCallC& call) {
  hostDocumentC& d = doc();
  // A feature can belong to an assembly as well as to a part, so the kind of document decides
  // which definition is its parent.
  if (d.assemblyState()) return call.setResultObject(hostAssemblyDefinitionObject(d));
  call.setResultObject(hostLiveObject(part(), 1, [&] { return new hostPartComponentDefinitionC(d); }));
}

// Chooses the proxy class from the feature's kind. An id without a feature gets the plain proxy,
// not an error.
hostObjectC* hostNewFeatureProxy(hostDocumentC& top, const hostOccPathT& path, hostDocumentC& def, uint32_t id) {
  const hostFeatureS* f = def.partState()->model.feature(id);
  if (f && f->kind == hostFeatureKindE::rectangularPattern) return new hostRectangularPatternFeatureProxyC(top, path, def, id);
  if (f && f->kind == hostFeatureKindE::circularPattern) return new hostCircularPatternFeatureProxyC(top, path, def, id);
  return new hostPartFeatureProxyC(top, path, def, id);
}

#define HOST_FEATURE_PROXY(C, Base, Cls)                                                                               \
  C::C(hostDocumentC& top, hostOccPathT path, hostDocumentC& def, uint32_t id)                                         \
      : Base(Cls, def, id), hostProxyBaseC(top, std::move(path), kHostKeyElement | id, this) {}                        \
  void C::checkAlive() const {                                                                                         \
    Base::checkAlive();                                                                                                \
    checkPath();                                                                                                       \
  }                                                                                                                    \
  hostObjectC* C::nativeObject() const { return hostFeatureObject(doc(), id()); }                                      \
  void C::getNativeObject(hostCallC& call) { call.setResultObject(nativeObject()); }                                   \
  void C::getContainingOccurrence(hostCallC& call) { call.setResultObject(containingOccurrence()); }

// Each proxy is both a feature of its part and a path through the assembly, and its checkAlive
// tests both, so it dies with either one. The two pattern proxies share a base and differ in their
// class record.
HOST_FEATURE_PROXY(hostPartFeatureProxyC, hostPartFeatureC, kHostClass_PartFeatureProxy)
HOST_FEATURE_PROXY(hostRectangularPatternFeatureProxyC, hostPatternFeatureC, kHostClass_RectangularPatternFeatureProxy)
HOST_FEATURE_PROXY(hostCircularPatternFeatureProxyC, hostPatternFeatureC, kHostClass_CircularPatternFeatureProxy)
#undef HOST_FEATURE_PROXY

// ---- save and open ----

std::string hostOccurrencePatternsXml(hostDocumentC& top) {
  hostAssemblyS* a = top.assemblyState();
  // No patterns gives an empty text, which the restore takes as nothing to do.
  if (!a || a->patterns.empty()) return {};
  auto nameOf = [&](hostAssemblyS& level, uint64_t key) {
    const hostOccurrenceS* o = level.find(key);
    return o ? hostUtf8(o->name) : std::string();
  };
  pugi::xml_document xml;
  pugi::xml_node list = xml.append_child("occurrencePatterns");
  for (const hostOccPatternS& p : a->patterns) {
    pugi::xml_node e = list.append_child("occurrencePattern");
    e.append_attribute("name") = hostUtf8(p.name).c_str();
    const hostPartModelC* part = nullptr;
    const hostFeatureS* f = patternFeature(top, p, &part);
    e.append_attribute("feature") = f ? f->name.c_str() : p.featureName.c_str();
    hostDocumentC* level = &top;
    // Each key is looked up in the assembly one level further down, starting at the top. Once a
    // step is not found, level is null and the remaining steps are written with empty names.
    for (uint64_t key : p.holder) {
      const std::string name = level && level->assemblyState() ? nameOf(*level->assemblyState(), key) : std::string();
      e.append_child("holder").append_attribute("name") = name.c_str();
      const hostOccurrenceS* o = level && level->assemblyState() ? level->assemblyState()->find(key) : nullptr;
      level = o ? o->definition.get() : nullptr;
    }
    // A deleted parent is still written, with an empty name, so that the copies of the others keep
    // their positions.
    for (uint64_t key : p.parents) e.append_child("parent").append_attribute("name") = nameOf(*a, key).c_str();
    for (const hostOccPatternElementS& el : p.elements) {
      pugi::xml_node x = e.append_child("element");
      x.append_attribute("index") = el.index;
      for (uint64_t c : el.copies) {
        pugi::xml_node copy = x.append_child("copy");
        // A copy is saved in one of three states: marked as deleted, by name, or with neither when
        // its slot is 0 and no copy was made. An occurrence removed since the last update is
        // already written as deleted.
        if (c == kHostPatternCopyGone || (c && !a->find(c))) copy.append_attribute("deleted") = true;
        else if (c) copy.append_attribute("name") = nameOf(*a, c).c_str();
      }
    }
  }
  std::ostringstream out;
  list.print(out, "", pugi::format_raw);
  return out.str();
}

void hostRestoreOccurrencePatterns(hostDocumentC& top, const std::string& text) {
  if (text.empty()) return;
  hostAssemblyS& a = assemblyOf(top);
  pugi::xml_document xml;
  if (!xml.load_string(text.c_str())) throw hostErrorC(E_FAIL, "The saved component patterns cannot be read");
  // Returns 0 when no occurrence has the name, which the callers below use as their sign for not
  // found.
  auto keyIn = [](hostAssemblyS& level, const std::string& name) -> uint64_t {
    for (const hostOccurrenceS& o : level.occurrences)
      if (hostUtf8(o.name) == name) return o.key;
    return 0;
  };
  auto missing = [](const std::string& what) { return hostErrorC(E_FAIL, "A saved component pattern names " + what); };
  // Patterns and counters are gathered in locals first, so a throw on a bad record leaves the
  // assembly without half of the saved patterns.
  std::vector<hostOccPatternS> restored;
  uint64_t key = a.lastPatternKey;
  int number = a.lastPatternNumber;
  for (pugi::xml_node e : xml.child("occurrencePatterns").children("occurrencePattern")) {
    hostOccPatternS p;
    p.key = ++key;
    p.name = hostUtf16(e.attribute("name").as_string());
    // A holder deleted before the save, or a part opened from its file alone (it has its solids,
    // not its features): the pattern stays with its copies where they were saved, following nothing.
    hostDocumentC* level = &top;
    for (pugi::xml_node h : e.children("holder")) {
      const std::string name = h.attribute("name").as_string();
      const uint64_t k = level && level->assemblyState() ? keyIn(*level->assemblyState(), name) : 0;
      // A name that is not found is an error, while an empty one was written for an occurrence
      // already deleted and only detaches the pattern from its holder.
      if (!k && !name.empty()) throw missing("the occurrence \"" + name + "\", which is not in the assembly");
      if (!k) {
        p.holder.clear();
        level = nullptr;
        break;
      }
      p.holder.push_back(k);
      // A nonzero key means level was an assembly and holds this occurrence, so neither pointer
      // needs a test.
      level = level->assemblyState()->find(k)->definition.get();
    }
    p.featureName = e.attribute("feature").as_string();
    // Feature ids are not in the saved text, so the id is found again by name, among pattern
    // features only.
    if (!p.holder.empty() && level && level->partState() && !level->assemblyState())
      for (const auto& f : level->partState()->model.featureRecords())
        if (f->name == p.featureName && isPattern(f.get())) p.feature = f->id;
    for (pugi::xml_node q : e.children("parent")) {
      const std::string name = q.attribute("name").as_string();
      const uint64_t k = name.empty() ? 0 : keyIn(a, name);  // empty: deleted before the save
      if (!k && !name.empty()) throw missing("the parent \"" + name + "\", which is not in the assembly");
      // A deleted parent is stored as 0, not left out, so position j still matches copies[j].
      p.parents.push_back(k);
    }
    for (pugi::xml_node x : e.children("element")) {
      hostOccPatternElementS el{x.attribute("index").as_int(), {}};
      for (pugi::xml_node c : x.children("copy")) {
        if (c.attribute("deleted").as_bool()) {
          el.copies.push_back(kHostPatternCopyGone);
          continue;
        }
        const std::string name = c.attribute("name").as_string();
        // A copy saved with no name and no mark comes back as 0, and the update at the end makes
        // it if its parent exists.
        const uint64_t k = name.empty() ? 0 : keyIn(a, name);
        if (!name.empty() && !k) throw missing("the copy \"" + name + "\", which is not in the assembly");
        el.copies.push_back(k);
      }
      p.elements.push_back(std::move(el));
    }
    // The search by index in update needs ascending order, which the saved text is not relied on
    // to have.
    std::sort(p.elements.begin(), p.elements.end(), [](const auto& x, const auto& y) { return x.index < y.index; });
    const size_t colon = p.name.rfind(u':');
    // The prefix is 18 characters long: in "Component Pattern 12:1" the colon is at 20, so two
    // characters are read and give 12. The highest number wins, so the next new pattern continues
    // after it. Names without the prefix or the colon are not counted.
    if (p.name.rfind(u"Component Pattern ", 0) == 0 && colon != std::u16string::npos)
      number = std::max(number, std::atoi(hostUtf8(p.name.substr(18, colon - 18)).c_str()));
    restored.push_back(std::move(p));
  }
  // Everything has been read by now, so the new counters and patterns go in together.
  a.lastPatternKey = key;
  a.lastPatternNumber = number;
  for (hostOccPatternS& p : restored) a.patterns.push_back(std::move(p));
  for (hostOccPatternS& p : a.patterns) update(top, a, p);  // the parts may have changed since
}
