#include "KorvMetaApi/model3d/m3dholerecog.h"

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/model3d/m3ddetail.h"
#include "KorvMetaApi/model3d/m3ddrilling.h"
#include "KorvMetaApi/model3d/m3dpartitems.h"
#include "KorvMetaApi/model3d/m3dshape.h"
#include "KorvMetaApi/model3d/m3dsketch.h"

namespace {

using namespace sketch2d;

constexpr double kTol = 1e-6;

mzComStringC key(const char* text) { return mzComStringC(text, -1); }

// The key value of an existing child; empty, and nothing created, when there is none.
mzComStringC peekKey(metaTreePtrT node, const char* name) {
  const metaTreePtrT child = metaObjectC(node, 0).findChild(key(name));
  return child ? metaObjKeyC(child, 0).get() : mzComStringC();
}

mzComStringC peekString(metaTreePtrT node, const char* name) {
  const metaTreePtrT child = metaObjectC(node, 0).findChild(key(name));
  return child ? metaObjStrC(child, 0).get() : mzComStringC();
}

vectorC3d<double> place(const matrixC4x4<double>& m, const sketch2d::vec2& p) {
  return {m[0] * p.x + m[4] * p.y + m[12], m[1] * p.x + m[5] * p.y + m[13], m[2] * p.x + m[6] * p.y + m[14]};
}

vectorC3d<double> unit(const vectorC3d<double>& v) {
  const double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(len > 0)) return vectorC3d<double>{};
  return {v.x / len, v.y / len, v.z / len};
}

// ---- revolved profiles ---------------------------------------------------------------------------

struct profileVertexS {
  sketch2d::vec2 point;
  sketch2d::vec2 foot;
  double axial = 0;
  double radial = 0;
  double side = 0;
};

profileVertexS projectVertex(sketch2d::vec2 p, sketch2d::vec2 origin, sketch2d::vec2 dir) {
  profileVertexS v;
  v.point = p;
  v.axial = sketch2d::dot(p - origin, dir);
  v.foot = origin + dir * v.axial;
  const sketch2d::vec2 off = p - v.foot;
  v.radial = sketch2d::length(off);
  v.side = off.x * dir.y - off.y * dir.x;
  return v;
}

// A hole form: its step kinds and which steps give each value (-1: none; the depth is the sum of
// the steps in depthSteps).
struct holeFormS {
  const char* kinds;
  bool reversed;
  const char* depthSteps;
  int radius;
  int cbDepth, cbRadius;
  int csDepth, csAngle;
  int sinkAngle;
  int ecsDepth, ecsAngle;
  int ecbDepth, ecbRadius;
  int coneAngle;
};

// clang-format off
const holeFormS kHoleForms[] = {
    {"OCI",       false, "1",     1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {"OCN",       false, "12",    1, -1, -1, -1, -1,  2, -1, -1, -1, -1, -1},
    {"ONI",       false, "1",     1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  1},
    {"OWI",       true,  "1",     1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  1},
    {"WCI",       true,  "01",    1, -1, -1, -1, -1,  0, -1, -1, -1, -1, -1},
    {"OCNI",      false, "12",    1,  1,  0, -1, -1, -1, -1, -1, -1, -1,  2},
    {"OCWI",      true,  "12",    1, -1, -1, -1, -1, -1,  2,  2, -1, -1, -1},
    {"ONCI",      false, "12",    2, -1, -1,  1,  1, -1, -1, -1, -1, -1, -1},
    {"ONCN",      false, "123",   2, -1, -1,  1,  1,  3, -1, -1, -1, -1, -1},
    {"ONNI",      false, "12",    1, -1, -1,  1,  1, -1, -1, -1, -1, -1,  2},
    {"OWCI",      true,  "12",    1, -1, -1, -1, -1, -1, -1, -1,  2,  2,  1},
    {"OWWI",      true,  "12",    1, -1, -1, -1, -1, -1,  2,  2, -1, -1,  1},
    {"WCWI",      true,  "012",   1, -1, -1, -1, -1,  0,  2,  2, -1, -1, -1},
    {"OCOCI",     true,  "13",    1, -1, -1, -1, -1, -1, -1, -1,  3,  3, -1},
    {"OCICI",     false, "13",    3,  1,  0, -1, -1, -1, -1, -1, -1, -1, -1},
    {"OCICN",     false, "134",   3,  1,  0, -1, -1,  4, -1, -1, -1, -1, -1},
    {"OCNCI",     false, "123",   3,  1,  0,  2,  2, -1, -1, -1, -1, -1, -1},
    {"OCNCN",     false, "1234",  3,  1,  0,  2,  2,  4, -1, -1, -1, -1, -1},
    {"OCWCI",     true,  "123",   1, -1, -1, -1, -1, -1,  2,  2,  3,  3, -1},
    {"WCOCI",     true,  "013",   1, -1, -1, -1, -1,  0, -1, -1,  3,  3, -1},
    {"WCWCI",     true,  "0123",  1, -1, -1, -1, -1,  0,  2,  2,  3,  3, -1},
    {"OCINI",     false, "13",    3,  1,  1, -1, -1, -1, -1, -1, -1, -1,  3},
    {"OCNNI",     false, "123",   3,  1,  1,  2,  2, -1, -1, -1, -1, -1,  3},
    {"ONCWI",     false, "123",   2, -1, -1,  1,  1, -1,  3,  3, -1, -1, -1},
    {"OWOCI",     true,  "13",    1, -1, -1, -1, -1, -1, -1, -1,  3,  3,  1},
    {"OWWCI",     true,  "123",   1, -1, -1, -1, -1, -1,  2,  2,  3,  3,  1},
    {"OCWOCI",    true,  "124",   1, -1, -1, -1, -1, -1,  2,  2,  4,  4, -1},
    {"OCICWI",    false, "134",   3,  1,  1, -1, -1, -1,  4,  4, -1, -1, -1},
    {"OCNCWI",    false, "1234",  3,  1,  1,  2,  2, -1,  4,  4, -1, -1, -1},
    {"OCINCI",    false, "134",   4,  1,  1,  3,  3, -1, -1, -1, -1, -1, -1},
    {"OCINNI",    false, "134",   4,  1,  1,  3,  3, -1, -1, -1, -1, -1,  4},
    {"ONCOCI",    true,  "124",   2, -1, -1,  1,  1, -1, -1, -1,  4,  4, -1},
    {"ONCWCI",    true,  "1234",  2, -1, -1,  1,  1, -1,  3,  3,  4,  4, -1},
    {"OWWOCI",    true,  "124",   1, -1, -1, -1, -1, -1,  2,  2,  4,  4,  1},
    {"OCINCN",    false, "1345",  4,  1,  1,  3,  3,  5, -1, -1, -1, -1, -1},
    {"WCWOCI",    true,  "0124",  1, -1, -1, -1, -1,  0,  2,  2,  4,  4, -1},
    {"OCICOCI",   false, "135",   3,  1,  1, -1, -1, -1, -1, -1,  5,  5, -1},
    {"OCNCOCI",   true,  "1235",  3,  1,  1,  2,  2, -1, -1, -1,  5,  5, -1},
    {"OCICWCI",   false, "1345",  3,  1,  1, -1, -1, -1,  4,  4,  5,  5, -1},
    {"OCNCWCI",   false, "12345", 3,  1,  1,  2,  2, -1,  4,  4,  5,  5, -1},
    {"OCINCWI",   false, "1345",  4,  1,  1,  3,  3, -1,  5,  5, -1, -1, -1},
    {"ONCWOCI",   true,  "1235",  2, -1, -1,  1,  1, -1,  3,  3,  5,  5, -1},
    {"OCICWOCI",  true,  "1346",  3,  1,  1, -1, -1, -1,  4,  4,  6,  6, -1},
    {"OCINCOCI",  false, "1346",  4,  1,  1,  3,  3, -1, -1, -1,  6,  6, -1},
    {"OCINCWCI",  false, "13456", 4,  1,  1,  3,  3, -1,  5,  5,  6,  6, -1},
    // The narrowing step 2 is the countersink, as in the forms with the same start.
    {"OCNCWOCI",  true,  "12346", 3,  1,  1,  2,  2, -1,  4,  4,  6,  6, -1},
    {"OCINCWOCI", false, "13457", 4,  1,  1,  3,  3, -1,  5,  5,  7,  7, -1},
};
// clang-format on

// The node a name leads to in a feature list: the first node of that name in depth-first order
// over the list's children and, after each child, the features of its alternate history (the
// order of m3dFeatureBaseCollectionC::findFeatureByName), kept up to date as the pass changes the
// list, so that a lookup costs no walk over the list.
//
// Every child of the list owns a slot; the nodes of its subtree (itself, then its history) follow
// one another within the slot. The children start on even slots, and a drilling takes the odd
// slot in front of the cut it replaces: it is only ever placed directly before that cut, which
// leaves the list right after, so no two placements compete for one slot.
class nameIndexC {
 public:
  explicit nameIndexC(metaTreePtrT list) {
    int64_t slot = 0;
    for (metaTreePtrT c = metaTreeGetFirstChild(list); c; c = metaTreeGetNextSibling(c)) add(c, slot += 2);
  }
  metaTreePtrT find(const mzComStringC& name) const {
    const auto it = m_byName.find(name);
    return it == m_byName.end() || it->second.empty() ? nullptr : it->second.begin()->second;
  }
  // Indexes a node placed directly before `next`, a child already indexed.
  void addBefore(metaTreePtrT node, metaTreePtrT next) { add(node, m_items.at(next).slot - 1); }
  void remove(metaTreePtrT item) {
    const auto it = m_items.find(item);
    if (it == m_items.end()) return;
    for (const entryS& e : it->second.entries) {
      const auto names = m_byName.find(e.name);
      names->second.erase(e.order);
      if (names->second.empty()) m_byName.erase(names);
    }
    m_items.erase(it);
  }
  // Indexes a child anew after its subtree changed.
  void refresh(metaTreePtrT item) {
    const auto it = m_items.find(item);
    if (it == m_items.end()) return;
    const int64_t slot = it->second.slot;
    remove(item);
    add(item, slot);
  }

 private:
  using orderT = std::pair<int64_t, int64_t>;  // slot, position within the slot
  struct entryS {
    mzComStringC name;
    orderT order;
  };
  struct itemS {
    int64_t slot = 0;
    std::vector<entryS> entries;
  };

  void add(metaTreePtrT item, int64_t slot) {
    itemS& record = m_items[item];
    record.slot = slot;
    int64_t position = 0;
    collect(item, record, position);
  }
  void collect(metaTreePtrT node, itemS& record, int64_t& position) {
    const orderT order{record.slot, position++};
    // Read only: a node without a name counts as named by the empty string.
    mzComStringC name = peekString(node, "NAME");
    m_byName[name].emplace(order, node);
    record.entries.push_back({std::move(name), order});
    if (const metaTreePtrT history = metaObjectC(node, 0).findChild(key("HISTORY")))
      for (metaTreePtrT c = metaTreeGetFirstChild(history); c; c = metaTreeGetNextSibling(c))
        collect(c, record, position);
  }

  std::map<mzComStringC, std::map<orderT, metaTreePtrT>> m_byName;
  std::unordered_map<metaTreePtrT, itemS> m_items;
};

// The "FEATPATTERN" children of a list by the name of their base feature, first child first.
class patternIndexC {
 public:
  explicit patternIndexC(metaTreePtrT list) {
    int64_t order = 0;
    for (metaTreePtrT c = metaTreeGetFirstChild(list); c; c = metaTreeGetNextSibling(c), ++order)
      if (m3dNodeHasKey(c, "FEATPATTERN")) m_byBase[baseName(c)].emplace(order, c);
  }
  metaTreePtrT find(const mzComStringC& name) const {
    const auto it = m_byBase.find(name);
    return it == m_byBase.end() || it->second.empty() ? nullptr : it->second.begin()->second;
  }
  // Re-files a pattern whose base feature is now named `newName`.
  void rename(metaTreePtrT pattern, const mzComStringC& oldName, const mzComStringC& newName) {
    auto& from = m_byBase[oldName];
    for (auto it = from.begin(); it != from.end(); ++it)
      if (it->second == pattern) {
        m_byBase[newName].emplace(it->first, pattern);
        from.erase(it);
        return;
      }
  }
  // The base feature name as the pattern lookup of the feature model reads it (creating the
  // keyed children when missing).
  static mzComStringC baseName(metaTreePtrT pattern) {
    const metaTreePtrT base = metaObjectC(pattern, 0).getOrCreateChild("FPBASEFEAT");
    return metaObjStrC(metaObjectC(base, 0).getOrCreateChild("NAME"), 0).get();
  }

 private:
  std::map<mzComStringC, std::map<int64_t, metaTreePtrT>> m_byBase;
};

// How often each name is used by the features of a list, kept up to date as features change, so
// that a sketch's last user is found without asking every feature again.
class nameUseCountC {
 public:
  nameUseCountC(metaTreePtrT list, const nameIndexC& names) : m_names(names) {
    for (metaTreePtrT c = metaTreeGetFirstChild(list); c; c = metaTreeGetNextSibling(c)) add(c, 1);
  }
  // Counts (delta 1) or uncounts (delta -1) the names the feature uses.
  void add(metaTreePtrT feature, int32_t delta) {
    if (m3dNodeHasKey(feature, "FEATPATTERN")) {
      // A pattern uses its base feature's name when that names another feature (the pattern's own
      // answer, found here through the index instead of a walk over the list).
      mzComStringC used;
      if (const metaTreePtrT base = metaObjectC(feature, 0).findChild(key("FPBASEFEAT")))
        if (metaObjectC(base, 0).findChild(key("NAME"))) {
          const mzComStringC name = peekString(base, "NAME");
          const metaTreePtrT found = m_names.find(name);
          if (found && found != feature) used = name;
        }
      m_count[used] += delta;
      return;
    }
    pageMemC<mzComStringC> names;
    m3dFeatGenC(feature, 0).collectUsedNames(names);
    for (int32_t i = 0; i < names.count(); ++i) m_count[names[i]] += delta;
  }
  int32_t uses(const mzComStringC& name) const {
    const auto it = m_count.find(name);
    return it == m_count.end() ? 0 : it->second;
  }

 private:
  const nameIndexC& m_names;
  std::map<mzComStringC, int32_t> m_count;
};

struct stepS {
  double length, radius, angle;
  char kind;
};

}  // namespace

using namespace sketch2d;

void holeRecognizerC::resetDescription() { *this = holeRecognizerC(); }

bool holeRecognizerC::isDrillingNode(metaTreePtrT node) { return m3dNodeHasKey(node, "DRILLING"); }

void holeRecognizerC::recognizeHoles(const m3dDocumentC& document) {
  const metaTreePtrT node = document.getNode();
  if (!node) return;
  if (m3dNodeHasKey(node, "PART")) recognizeHolesInPart(node);
  else recognizeHolesInAssembly(node);
}

void holeRecognizerC::recognizeHolesInAssembly(metaTreePtrT assembly) {
  for (metaTreePtrT member = metaTreeGetFirstChild(assembly); member; member = metaTreeGetNextSibling(member)) {
    if (!m3dNodeHasKey(member, "MEMBER")) continue;
    const metaObjectC view(member, 0);
    if (const metaTreePtrT part = view.findChild(key("PART"))) recognizeHolesInPart(part);
    else if (const metaTreePtrT sub = view.findChild(key("ASSEMBLY"))) recognizeHolesInAssembly(sub);
  }
}

void holeRecognizerC::recognizeHolesInPart(metaTreePtrT part) {
  if (const metaTreePtrT itemsNode = metaObjectC(part, 0).findChild(key("ITEMS"))) {
    const bool negative = peekKey(part, "MTYP") == key("NEG");
    const char* wanted = negative ? "BASE" : "CUT";
    uint32_t number = 1;
    // Name lookups, pattern lookups and use counts go through indexes kept in step with the
    // list, and the list is walked by its node handles: each feature costs the same however long
    // the list is.
    nameIndexC names(itemsNode);
    nameUseCountC useCount(itemsNode, names);
    std::unique_ptr<patternIndexC> patterns;  // built when the first hole is found
    for (metaTreePtrT x = metaTreeGetFirstChild(itemsNode), next = nullptr; x; x = next) {
      next = metaTreeGetNextSibling(x);
      if (!m3dNodeHasKey(x, wanted)) continue;
      m3dFeatBodyC body(x, 0);
      const mzComStringC sketchName = body.getUsed();
      const metaTreePtrT sketch = names.find(sketchName);
      if (!m3dNodeHasKey(sketch, "SKETCH") || !isHoleFeature(sketch, x)) continue;
      // A thread of another diameter than the bore does not belong to this hole.
      bool threadFits = true;
      const m3dAnnotationSetThreadC threads = body.getThreadAnnotationSet();
      for (int32_t k = 0; threads.isValid() && k < threads.count(); ++k) {
        const m3dAnnotationThreadC annotation(threads.get(k), 0);
        const metaTreePtrT container = metaObjectC(annotation.getNode(), 0).findChild(key("ANNOTATIONTHREADSPEC"));
        const metaTreePtrT spec = metaTreeGetFirstChild(container);
        if (!m3dNodeHasKey(spec, "ANNOTATIONCYLTHREADSPEC")) continue;
        const metaTreePtrT dia = metaObjectC(spec, 0).findChild(key("THFEATDIA"));
        const double d = dia ? metaObjDoubleC(dia, 0).get() : 0.0;
        if (std::fabs(d - 2 * radius) > kTol) threadFits = false;
      }
      if (!threadFits) continue;
      // The pattern of the cut: the first pattern of the list whose base feature bears its name.
      if (!patterns) patterns = std::make_unique<patternIndexC>(itemsNode);
      const mzComStringC cutName = metaObjStrC(metaObjectC(x, 0).getOrCreateChild("NAME"), 0).get();
      const metaTreePtrT pattern = patterns->find(cutName);
      m3dFeatDrillingC drilling = createDrilling(number, sketch, x);
      metaTreeInsertBefore(drilling.getNode(), x);
      names.addBefore(drilling.getNode(), x);
      const mzComStringC drillingName = drilling.getName();
      if (pattern) {
        useCount.add(pattern, -1);
        m3dFeatPatternC(pattern, 0).getBaseFeature().setName(drillingName);
        patterns->rename(pattern, cutName, drillingName);
        // The pattern's copies of the cut are out of date.
        metaObjectC(pattern, 0).removeChild(key("HISTORY"));
        names.refresh(pattern);
        useCount.add(pattern, 1);
      }
      useCount.add(x, -1);
      names.remove(x);
      metaTreeReleaseNode(metaTreeDetach(x));
      useCount.add(drilling.getNode(), 1);
      // The sketch goes with the cut only when nothing else builds on it.
      if (metaTreeGetParent(sketch) == itemsNode && useCount.uses(sketchName) == 0) {
        useCount.add(sketch, -1);
        names.remove(sketch);
        metaTreeReleaseNode(metaTreeDetach(sketch));
      }
      ++number;
      next = metaTreeGetNextSibling(drilling.getNode());
    }
  }
  updateLevelOfDetailExclusions(part);
}

bool holeRecognizerC::isHoleFeature(metaTreePtrT sketch, metaTreePtrT feature) {
  m3dFeatBodyC body(feature, 0);
  const m3dAnnotationSetThreadC threads = body.getThreadAnnotationSet();
  if (threads.isValid() && threads.count() > 1) return false;
  if (body.isRotate()) return analyseRevolvedProfile(feature, sketch);
  if (body.isExtrude()) return analyseExtrudedCircle(feature, sketch);
  return false;
}

bool holeRecognizerC::analyseExtrudedCircle(metaTreePtrT extrude, metaTreePtrT sketchNode) {
  resetDescription();
  m3dFeatExtrudeC e(extrude, 0);
  if (const metaTreePtrT draft = e.findChild(key("EXTDFTANGLE")))
    if (metaObjDoubleC(draft, 0).get() != 0.0) return false;
  const int32_t axis = e.getParamAxis();
  if (axis == 2) return false;
  m3dSketchBaseC sketch(sketchNode, 0);
  if (sketch.getLoopCount() != 1) return false;
  const metaObjectC loop(sketch.getLoop(0).getNode(), 0);
  if (loop.getChildCount() != 1) return false;
  const metaTreePtrT circle = loop.getChildAt(0);
  if (!sketch2d::isCircleNode(circle)) return false;
  sketch2d::vec2 c{};
  double r = 0;
  sketch2d::getCenter(circle, c, r);
  const matrixC4x4<double> m = sketch.getMatrix();
  const vectorC3d<double> n{m[8], m[9], m[10]};
  direction = axis == 1 ? vectorC3d<double>{-n.x, -n.y, -n.z} : n;
  startPoint = place(m, c);
  counterbore = countersink = endCountersink = endCounterbore = false;
  depth = e.getParamValue();
  radius = r;
  orientation = {m[0], m[1], m[2]};
  return true;
}

bool holeRecognizerC::analyseRevolvedProfile(metaTreePtrT rotate, metaTreePtrT sketchNode) {
  resetDescription();
  m3dFeatRotateC body(rotate, 0);
  if (body.getParamValue() != 360.0) return false;
  m3dSketchBaseC sketch(sketchNode, 0);
  sketch2d::vec2 a{}, b{};
  if (!sketch.hasCenterLine() || !sketch.getCenterLinePoints(a, b)) return false;
  const double axisLength = sketch2d::length(b - a);
  if (!(axisLength > 0)) return false;
  const sketch2d::vec2 d2 = (b - a) / axisLength;
  const matrixC4x4<double> m = sketch.getMatrix();
  const vectorC3d<double> pa = place(m, a), pb = place(m, b);
  const vectorC3d<double> dir = unit({pb.x - pa.x, pb.y - pa.y, pb.z - pa.z});

  // Work on a copy of the loops, so that merging lines leaves the sketch as it is.
  metaObjectC scratch(metaTreeNewElementNode(key("LOOP")), 1);
  for (metaTreePtrT c = metaTreeGetFirstChild(sketchNode); c; c = metaTreeGetNextSibling(c))
    if (m3dNodeHasKey(c, "LOOP")) scratch.appendChild(metaTreeCopyNode(c));
  if (scratch.getChildCount() != 1) return false;
  m3dLoopC loop(scratch.getChildAt(0), 0);
  loop.mergeCollinearLines();

  std::vector<std::pair<sketch2d::vec2, sketch2d::vec2>> lines;
  std::vector<profileVertexS> vertices;
  for (metaTreePtrT s = metaTreeGetFirstChild(loop.getNode()); s; s = metaTreeGetNextSibling(s)) {
    if (!sketch2d::isLineNode(s)) return false;
    sketch2d::vec2 p{}, q{};
    sketch2d::getEndPoints(s, p, q);
    lines.emplace_back(p, q);
    // Every distinct point once: a repeated point is moved to the end.
    for (const sketch2d::vec2& v : {p, q}) {
      for (size_t k = vertices.size(); k-- > 0;)
        if (pointsEqual2d(vertices[k].point, v, kTol)) {
          vertices.erase(vertices.begin() + static_cast<std::ptrdiff_t>(k));
          break;
        }
      vertices.push_back(projectVertex(v, a, d2));
    }
  }

  std::vector<profileVertexS> onAxis;
  for (const profileVertexS& v : vertices)
    if (v.radial < kTol) onAxis.push_back(v);
  if (onAxis.size() != 2) return false;
  const profileVertexS s = onAxis[0].axial <= onAxis[1].axial ? onAxis[0] : onAxis[1];
  const profileVertexS t = onAxis[0].axial <= onAxis[1].axial ? onAxis[1] : onAxis[0];
  double sign = 0;
  for (const profileVertexS& v : vertices) {
    if (std::fabs(v.side) <= kTol) continue;
    if (sign == 0) sign = v.side > 0 ? 1 : -1;
    else if ((v.side > 0 ? 1 : -1) != sign) return false;
  }
  for (const profileVertexS& v : vertices)
    if (v.axial < s.axial - kTol || v.axial > t.axial + kTol) return false;

  size_t axisLine = lines.size();
  for (size_t k = 0; k < lines.size() && axisLine == lines.size(); ++k) {
    const auto& [p, q] = lines[k];
    if ((pointsEqual2d(p, s.point, kTol) && pointsEqual2d(q, t.point, kTol)) ||
        (pointsEqual2d(p, t.point, kTol) && pointsEqual2d(q, s.point, kTol)))
      axisLine = k;
  }
  if (axisLine == lines.size()) return false;
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(axisLine));

  std::vector<sketch2d::vec2> chain{s.point};
  while (!lines.empty()) {
    if (chain.size() > 10) return false;
    const sketch2d::vec2 end = chain.back();
    size_t found = lines.size();
    bool forward = true;
    for (size_t k = lines.size(); k-- > 0 && found == lines.size();)
      if (pointsEqual2d(lines[k].first, end, kTol)) found = k;
    if (found == lines.size()) {
      forward = false;
      for (size_t k = lines.size(); k-- > 0 && found == lines.size();)
        if (pointsEqual2d(lines[k].second, end, kTol)) found = k;
    }
    if (found == lines.size()) return false;
    chain.push_back(forward ? lines[found].second : lines[found].first);
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(found));
  }
  if (chain.size() > 10) return false;

  std::vector<profileVertexS> profile;
  for (const sketch2d::vec2& p : chain) profile.push_back(projectVertex(p, s.point, d2));
  std::vector<stepS> steps;
  std::string kinds;
  for (size_t k = 0; k + 1 < profile.size(); ++k) {
    const profileVertexS &v = profile[k], &w = profile[k + 1];
    stepS st;
    st.length = w.axial - v.axial;
    if (st.length < -kTol) return false;
    st.radius = std::max(v.radial, w.radial);
    st.angle = std::fabs(std::atan2(w.radial - v.radial, st.length)) * 360 / 3.141592653589793;
    if (st.length < kTol) st.kind = w.radial > v.radial ? 'O' : 'I';
    else if (std::fabs(w.radial - v.radial) < kTol) st.kind = 'C';
    else st.kind = w.radial < v.radial ? 'N' : 'W';
    steps.push_back(st);
    kinds += st.kind;
  }
  if (steps.size() < 3 || steps.size() > 9) return false;
  const holeFormS* form = nullptr;
  for (const holeFormS& f : kHoleForms)
    if (kinds == f.kinds) form = &f;
  if (!form) return false;

  counterbore = countersink = endCountersink = endCounterbore = false;
  depth = 0;
  for (const char* c = form->depthSteps; *c; ++c) depth += steps[static_cast<size_t>(*c - '0')].length;
  radius = steps[static_cast<size_t>(form->radius)].radius;
  auto L = [&](int k) { return steps[static_cast<size_t>(k)].length; };
  auto R = [&](int k) { return steps[static_cast<size_t>(k)].radius; };
  auto A = [&](int k) { return steps[static_cast<size_t>(k)].angle; };
  if (form->cbDepth >= 0) {
    counterbore = true;
    counterboreDepth = L(form->cbDepth);
    counterboreRadius = R(form->cbRadius);
  }
  if (form->csDepth >= 0) {
    countersink = true;
    countersinkDepth = L(form->csDepth);
    countersinkAngle = A(form->csAngle);
  }
  if (form->sinkAngle >= 0) {
    sink = true;
    sinkAngle = A(form->sinkAngle);
  }
  if (form->ecsDepth >= 0) {
    endCountersink = true;
    endCountersinkDepth = L(form->ecsDepth);
    endCountersinkAngle = A(form->ecsAngle);
  }
  if (form->ecbDepth >= 0) {
    endCounterbore = true;
    endCounterboreDepth = L(form->ecbDepth);
    endCounterboreRadius = R(form->ecbRadius);
  }
  if (form->coneAngle >= 0) {
    conic = true;
    coneAngle = A(form->coneAngle);
  }
  inverted = form->reversed;
  startPoint = place(m, s.point);
  direction = dir;
  orientation = unit({m[8], m[9], m[10]});
  if (inverted) reverseHoleDescription();
  return true;
}

void holeRecognizerC::reverseHoleDescription() {
  startPoint = {startPoint.x + direction.x * depth, startPoint.y + direction.y * depth,
                startPoint.z + direction.z * depth};
  direction = {-direction.x, -direction.y, -direction.z};
  orientation = {-orientation.x, -orientation.y, -orientation.z};
  std::swap(counterbore, endCounterbore);
  std::swap(counterboreDepth, endCounterboreDepth);
  std::swap(counterboreRadius, endCounterboreRadius);
  std::swap(countersink, endCountersink);
  std::swap(countersinkDepth, endCountersinkDepth);
  std::swap(countersinkAngle, endCountersinkAngle);
}

m3dFeatDrillingC holeRecognizerC::createDrilling(uint32_t number, metaTreePtrT sketch, metaTreePtrT feature) {
  m3dFeatDrillingC d(metaTreeNewElementNode(m3dFeatDrillingC::keyName()), 0);
  d.setName(key("Drilling ") + mzComStringC::number(number, 10));
  d.setDepth(depth);
  d.setDiameter(2 * radius);
  d.setStartPoint(startPoint);
  d.setDirection(direction);
  d.setOrientation(orientation);
  if (inverted) d.setInverted(1);
  d.setConic(conic ? 1 : 0);
  d.setConeAngle(conic ? coneAngle : 0);
  d.setCounterboreDepth(counterbore ? counterboreDepth : 0);
  d.setCounterboreDiameter(counterbore ? 2 * counterboreRadius : 0);
  d.setCountersinkDepth(countersink ? countersinkDepth : 0);
  d.setCountersinkAngle(countersink ? countersinkAngle : 0);
  d.setSinkAngle(sink ? sinkAngle : 0);
  d.setEndCountersinkDepth(endCountersink ? endCountersinkDepth : 0);
  d.setEndCountersinkAngle(endCountersink ? endCountersinkAngle : 0);
  d.setEndCounterboreDepth(endCounterbore ? endCounterboreDepth : 0);
  d.setEndCounterboreDiameter(endCounterbore ? 2 * endCounterboreRadius : 0);

  metaObjectC history(d.getOrCreateChild("HISTORY"), 0);
  history.appendChild(metaTreeCopyNode(sketch));
  history.appendChild(metaTreeCopyNode(feature));

  // The cut's thread annotation moves with it: the new set holds copies of the set's annotations.
  const metaTreePtrT featureSets = metaObjectC(feature, 0).findChild(key("ANNOTATIONSETS"));
  if (const metaTreePtrT threadSet = metaObjectC(featureSets, 0).findChild(key("ANNOTATIONSETTHREAD"))) {
    metaObjectC sets(d.getOrCreateChild("ANNOTATIONSETS"), 0);
    metaObjectC(sets.createChild(key("ANNOTATIONSETTHREAD")), 0).copyContentFrom(threadSet, 1);
  }
  // The sketch's cosmetic drawing becomes the drilling's cosmetic sketch annotation.
  const metaTreePtrT sketchSets = metaObjectC(sketch, 0).findChild(key("ANNOTATIONSETS"));
  if (const metaTreePtrT draws = metaObjectC(sketchSets, 0).findChild(key("ANNOTATIONSETCOSDRAWS"))) {
    metaObjectC sets(d.getOrCreateChild("ANNOTATIONSETS"), 0);
    const metaTreePtrT annotation = sets.createChild(key("ANNOTATIONCOSSKETCH"));
    if (const metaTreePtrT first = metaTreeGetFirstChild(draws)) metaObjectC(annotation, 0).copyContentFrom(first, 1);
  }

  // A thread cut from the other end describes the hole from there.
  metaObjectC sets(d.getOrCreateChild("ANNOTATIONSETS"), 0);
  metaObjectC threadSet(sets.getOrCreateChild("ANNOTATIONSETTHREAD"), 0);
  if (const metaTreePtrT annotation = metaTreeGetFirstChild(threadSet.getNode())) {
    const metaTreePtrT container = metaObjectC(annotation, 0).findChild(key("ANNOTATIONTHREADSPEC"));
    const metaTreePtrT spec = metaTreeGetFirstChild(container);
    const metaTreePtrT axisNode = metaObjectC(spec, 0).findChild(key("ANNOTHAXISDIR"));
    vectorC3d<double> axis{};
    int32_t ok = 0;
    if (axisNode) metaObjPoint3dC(axisNode, 0).getPoint(axis, ok);
    const vectorC3d<double> dir = d.getDirection();
    if (ok && axis.x * dir.x + axis.y * dir.y + axis.z * dir.z < 0) d.reverse();
  }
  return m3dFeatDrillingC(d.getNode(), 0);
}

namespace {

// The names of an exclusion list by text, each with its entries in list order, kept up to date as
// entries are renamed and removed.
class exclusionIndexC {
 public:
  explicit exclusionIndexC(metaTreePtrT list) {
    int64_t order = 0;
    mzComStringC value;
    for (metaTreePtrT n = metaTreeGetFirstChild(list); n; n = metaTreeGetNextSibling(n), ++order) {
      if (!metaTreeHoldsString(n)) continue;
      metaTreeReadStringInto(n, value);
      m_byName[value].emplace(order, n);
      m_entries.emplace(n, entryS{value, order});
    }
  }
  // The first entry with the text; null when none.
  metaTreePtrT find(const mzComStringC& name) const {
    const auto it = m_byName.find(name);
    return it == m_byName.end() || it->second.empty() ? nullptr : it->second.begin()->second;
  }
  int64_t orderOf(metaTreePtrT entry) const { return m_entries.at(entry).order; }
  void rename(metaTreePtrT entry, const mzComStringC& name) {
    entryS& e = m_entries.at(entry);
    m_byName[e.name].erase(e.order);
    metaTreeSetString(entry, name);
    e.name = name;
    m_byName[name].emplace(e.order, entry);
  }
  void remove(metaTreePtrT entry) {
    const auto it = m_entries.find(entry);
    m_byName[it->second.name].erase(it->second.order);
    m_entries.erase(it);
    metaTreeReleaseNode(metaTreeDetach(entry));
  }

 private:
  struct entryS {
    mzComStringC name;
    int64_t order;
  };
  std::map<mzComStringC, std::map<int64_t, metaTreePtrT>> m_byName;
  std::unordered_map<metaTreePtrT, entryS> m_entries;
};

}  // namespace

void holeRecognizerC::updateLevelOfDetailExclusions(metaTreePtrT part) {
  // The levels of detail sit in the part's "PARTLOD", where the part's other operations keep them.
  const metaTreePtrT lod = metaObjectC(part, 0).findChild(key("PARTLOD"));
  const metaTreePtrT entries = metaObjectC(lod, 0).findChild(key("PARTLODENTS"));
  const metaTreePtrT items = metaObjectC(part, 0).findChild(key("ITEMS"));
  if (!entries || !items) return;
  // Each drilling's name and the names of its history, in item order.
  struct drillingS {
    mzComStringC name;
    std::vector<mzComStringC> history;
  };
  std::vector<drillingS> drillings;
  for (metaTreePtrT item = metaTreeGetFirstChild(items); item; item = metaTreeGetNextSibling(item)) {
    if (!isDrillingNode(item)) continue;
    // Only looks: a drilling without history gains no empty one here.
    const metaTreePtrT history = metaObjectC(item, 0).findChild(key("HISTORY"));
    if (!history) continue;
    drillingS d{peekString(item, "NAME"), {}};
    for (metaTreePtrT f = metaTreeGetFirstChild(history); f; f = metaTreeGetNextSibling(f))
      d.history.push_back(peekString(f, "NAME"));
    drillings.push_back(std::move(d));
  }
  if (drillings.empty()) return;
  // The lists are independent of one another: each is brought up to date for all drillings in
  // turn, through an index of its names instead of a search per name.
  for (metaTreePtrT entry = metaTreeGetFirstChild(entries); entry; entry = metaTreeGetNextSibling(entry)) {
    if (!m3dNodeHasKey(entry, "PARTLODENT")) continue;
    const metaTreePtrT listNode = metaObjectC(entry, 0).findChild(key("PARTLODEXCFEATLST"));
    if (!listNode) continue;
    exclusionIndexC list(listNode);
    for (const drillingS& d : drillings) {
      // The history's names on the list, and the first entry among them: that one names the
      // drilling, the others go.
      std::vector<const mzComStringC*> found;
      metaTreePtrT first = nullptr;
      for (const mzComStringC& name : d.history) {
        const metaTreePtrT at = list.find(name);
        if (!at) continue;
        found.push_back(&name);
        if (!first || list.orderOf(at) < list.orderOf(first)) first = at;
      }
      for (const mzComStringC* name : found) {
        const metaTreePtrT at = list.find(*name);
        if (!at) continue;
        if (at == first) list.rename(at, d.name);
        else list.remove(at);
      }
    }
  }
}
