// Hole features, tap information, thread features, the thread factory and the threads' save form.
#include "platform/inventor/model/holes.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <pugixml.hpp>
#include <sstream>

#include "platform/inventor/kernel/threadtable.h"
#include "platform/inventor/model/application.h"
#include "platform/inventor/model/brep.h"
#include "platform/inventor/model/sketch.h"

// Turns automation calls for holes and threads into records for the part model, and writes a
// part's threads out as XML. Arguments are read and checked first; a closure handed to added()
// then makes the feature. Tapped holes and cosmetic threads both get their thread data from
// threadOf, which looks it up in the thread tables. The objects returned for tap and thread
// information carry that data as constants, and a later hole or thread call copies it into its own
// record.
extern const hostClassS kHostClass_HoleFeatures;
extern const hostClassS kHostClass_HoleTapInfo;
extern const hostClassS kHostClass_ThreadFeatures;
extern const hostClassS kHostClass_ThreadTools;
extern const hostClassS kHostClass_ThreadFactory;
extern const hostClassS kHostClass_ThreadInfo;

namespace {

// Seventeen significant digits let a double survive the trip through text unchanged; 0.1 becomes
// 0.10000000000000001.
std::string number(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// The thread of a table, with a blank class standing for the table's default.
hostThreadS threadOf(const std::u16string& table, const std::u16string& designation, const std::u16string& cls,
                     bool internal, bool rightHanded) {
  const std::string t = hostUtf8(table), d = hostUtf8(designation);
  // The table is tested before the designation so that the error text can say which of the two is
  // unknown.
  if (!hostIsThreadTable(t)) throw hostErrorC(E_INVALIDARG, "There is no thread table \"" + t + "\"");
  const auto size = hostFindThread(t, d);
  if (!size) throw hostErrorC(E_INVALIDARG, "The thread \"" + d + "\" is not in the table \"" + t + "\"");
  hostThreadS thread;
  // Names are copied from the table row found, not from the caller's text, so the record holds the
  // table's own spelling.
  thread.table = std::string(size->table);
  thread.designation = std::string(size->designation);
  thread.threadClass = hostUtf8(cls);
  // A class that is empty or only spaces and tabs counts as blank. The default then depends on the
  // side: the row's internal class for a hole, its external class for a shaft.
  if (thread.threadClass.find_first_not_of(" \t") == std::string::npos)
    thread.threadClass = std::string(internal ? size->internalClass : size->externalClass);
  thread.internal = internal;
  thread.rightHanded = rightHanded;
  return thread;
}

// A length argument given as a number (cm); E_INVALIDARG otherwise.
double lengthArg(hostCallC& call, size_t i, const char* what) {
  // Objects are refused before the conversion because VariantChangeType would otherwise try to
  // read an object's default property. Text that converts to a number is accepted.
  _variant_t d;
  const VARIANT& v = call.arg(i);
  if (call.isMissing(i) || v.vt == VT_DISPATCH || FAILED(VariantChangeType(&d, &v, 0, VT_R8)))
    throw hostErrorC(E_INVALIDARG, std::string("The ") + what + " must be a number");
  return d.dblVal;
}

}  // namespace

// ---- collections of the features ----

void hostPartFeaturesC::getHoleFeatures(hostCallC& call) { call.setResultObject(new hostHoleFeaturesC(doc())); }
void hostPartFeaturesC::getThreadFeatures(hostCallC& call) { call.setResultObject(new hostThreadFeaturesC(doc())); }

// ---- holes ----

hostHoleFeaturesC::hostHoleFeaturesC(hostDocumentC& doc)
    : hostFeatureKindCollectionC(kHostClass_HoleFeatures, doc, hostFeatureKindE::hole) {}

void hostHoleFeaturesC::AddDrilledByDistanceExtent(hostCallC& call) { addHole(call, hostHoleKindE::drilled); }
void hostHoleFeaturesC::AddCBoreByDistanceExtent(hostCallC& call) { addHole(call, hostHoleKindE::counterbore); }
void hostHoleFeaturesC::AddCSinkByDistanceExtent(hostCallC& call) { addHole(call, hostHoleKindE::countersink); }

// Arguments 0 to 3 are the same for all three kinds: placement, diameter, depth, direction. What
// follows depends on the kind. The specification is filled completely before the model is touched,
// so a bad argument throws without changing the part.
void hostHoleFeaturesC::addHole(hostCallC& call, hostHoleKindE kind) {
  hostHoleSpecS spec;
  spec.kind = kind;

  // Placement: sketch points of this part (a collection of them, or one), all on one plane.
  std::vector<hostRefT<hostObjectC>> items;
  const VARIANT& placement = call.arg(0);
  hostObjectC* o = placement.vt == VT_DISPATCH ? hostObjectC::fromUnknown(placement.pdispVal) : nullptr;
  if (auto* list = dynamic_cast<hostObjectCollectionC*>(o)) {
    // Collection items count from 1. itemAt hands over a reference that adopt takes as is, while
    // the single object below is only borrowed from the argument.
    for (int32_t i = 1; i <= list->itemCount(); ++i) items.push_back(hostRefT<hostObjectC>::adopt(list->itemAt(i)));
  } else if (o) {
    items.emplace_back(o);
  }
  if (items.empty()) throw hostErrorC(E_INVALIDARG, "A hole needs its placement: sketch points");
  const hostPartModelC& m = part().model;
  std::optional<hostVec3> normal;
  for (const auto& item : items) {
    auto* p = dynamic_cast<hostSketchPointC*>(item.get());
    // Points of another document are refused because sketch and entity ids are looked up in this
    // part's model.
    if (!p || &p->doc() != &doc()) throw hostErrorC(E_INVALIDARG, "A hole's placement must be sketch points of this part");
    const auto position = m.sketchPointPosition(p->sketch(), p->entity());
    if (!position) throw hostErrorC(E_FAIL, kHostDeletedText);
    spec.points.push_back(hostCheck(m.sketchToModel(p->sketch(), position.value)));
    // Only directions are compared, not the positions of the planes: parallel sketches at
    // different heights pass, while two facing opposite ways differ by a length of 2 and are
    // refused.
    const hostVec3 n = hostCheck(m.sketchFrame(p->sketch())).normal();
    if (normal && (n - *normal).length() > 1e-9)
      throw hostErrorC(E_INVALIDARG, "A hole's points must lie in sketches facing one way");
    normal = n;
  }
  // The normal is set by now, since the list is not empty and each pass of the loop either sets it
  // or throws. With a normal of (0, 0, 1), the positive direction drills along (0, 0, -1).
  switch (call.i4(3)) {
    case hostDirectionPositive: spec.direction = *normal * -1.0; break;  // into the face the sketch is on
    case hostDirectionNegative: spec.direction = *normal; break;
    default: throw hostErrorC(E_INVALIDARG, "A hole goes one way: the extent direction must be 20993 or 20994");
  }

  // Diameter: a number or expression, or a tapped hole's tap information.
  const VARIANT& diameter = call.arg(1);
  if (diameter.vt == VT_DISPATCH) {
    auto* tap = dynamic_cast<hostHoleTapInfoC*>(hostObjectC::fromUnknown(diameter.pdispVal));
    if (!tap) throw hostErrorC(E_INVALIDARG, "The hole diameter must be a number or a tap information");
    // A tapped hole is drilled at the tap drill size, not at the thread's nominal size. The unit
    // is written out because the diameter is kept as an expression: a drill of 0.5 becomes "0.5
    // cm".
    spec.tap = tap->thread;
    spec.diameter = number(tap->drillDiameter) + " cm";
  } else {
    spec.diameter = hostExpressionOf(diameter, hostUnitKindE::length);
  }
  spec.depth = hostExpressionOf(call.arg(2), hostUnitKindE::length);
  // Index of the flat-bottom flag, with the tip angle right after it: 4 and 5 for a drilled hole,
  // 6 and 7 once a counterbore or countersink has used two arguments.
  size_t next = 4;
  if (kind == hostHoleKindE::counterbore) {
    spec.boreDiameter = hostExpressionOf(call.arg(4), hostUnitKindE::length);
    spec.boreDepth = hostExpressionOf(call.arg(5), hostUnitKindE::length);
    next = 6;
  } else if (kind == hostHoleKindE::countersink) {
    spec.sinkDiameter = hostExpressionOf(call.arg(4), hostUnitKindE::length);
    spec.sinkAngle = hostExpressionOf(call.arg(5), hostUnitKindE::angle);
    next = 6;
  }
  // A tip angle given together with a flat bottom is ignored; when it is left out, the
  // specification keeps its default.
  spec.flatBottom = call.flag(next);
  if (!spec.flatBottom && !call.isMissing(next + 1))
    spec.tipAngle = hostExpressionOf(call.arg(next + 1), hostUnitKindE::angle);
  call.setResultObject(added([&](hostPartModelC& model) { return model.addHole(spec); }));
}

// Arguments are right-handedness, table, designation, class, full-length flag and depth. The
// thread is looked up as internal, since a tap cuts inside a hole. The depth is read only when the
// thread is not full length.
void hostHoleFeaturesC::CreateTapInfo(hostCallC& call) {
  const std::u16string table = call.text(1), designation = call.text(2), cls = call.text(3);
  hostThreadS thread = threadOf(table, designation, cls, true, call.flag(0));
  thread.fullLength = call.flag(4);
  if (!thread.fullLength) {
    thread.length = lengthArg(call, 5, "tap depth");
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // depths.
    if (!(thread.length > 0)) throw hostErrorC(E_INVALIDARG, "The tap depth must be positive");
  }
  // The row is looked up again because threadOf returns the thread without its drill size.
  // threadOf throws when there is no such row, which is why the result is used here without a
  // test.
  const auto size = hostFindThread(thread.table, thread.designation);
  call.setResultObject(new hostHoleTapInfoC(app(), std::move(thread), size->tapDrill));
}

hostHoleTapInfoC::hostHoleTapInfoC(hostApplicationC& app, hostThreadS t, double drill)
    : hostObjectC(kHostClass_HoleTapInfo, &app), thread(std::move(t)), drillDiameter(drill) {}

// ---- cosmetic threads ----

hostThreadFeaturesC::hostThreadFeaturesC(hostDocumentC& doc)
    : hostFeatureKindCollectionC(kHostClass_ThreadFeatures, doc, hostFeatureKindE::thread) {}

// Arguments are face, start edge, thread information, reversed flag, full-length flag, length and
// offset. The last two are plain numbers in cm, not expressions as for holes.
void hostThreadFeaturesC::Add(hostCallC& call) {
  auto* face = call.object<hostFaceC>(0);
  if (!face || &face->doc() != &doc()) throw hostErrorC(E_INVALIDARG, "A thread needs a face of this part");
  const hostFaceH f = face->handle();
  const int32_t type = hostCheck(part().kernel->faceSurfaceType(f));
  if (type != hostSurfaceCylinder && type != hostSurfaceCone)
    throw hostErrorC(E_INVALIDARG, "A thread needs a cylindrical or conical face");
  auto* edge = dynamic_cast<hostEdgeC*>(call.object<hostObjectC>(1));
  if (!edge || &edge->doc() != &doc()) throw hostErrorC(E_INVALIDARG, "A thread needs its start edge");
  const hostEdgeH e = edge->handle();
  // Belonging to the same part is not enough for the start edge: it must be one of the edges
  // bounding the chosen face.
  const auto edges = hostCheck(part().kernel->faceEdges(f));
  if (std::find(edges.begin(), edges.end(), e) == edges.end())
    throw hostErrorC(E_INVALIDARG, "The start edge of a thread must be an edge of its face");
  auto* info = dynamic_cast<hostThreadInfoC*>(call.object<hostObjectC>(2));
  if (!info) throw hostErrorC(E_INVALIDARG, "A thread needs a thread information");
  // Extent and offset are set on a copy, so one thread information can serve several features with
  // different lengths.
  hostThreadS thread = info->thread;
  thread.fullLength = call.flag(4);
  if (!thread.fullLength) thread.length = lengthArg(call, 5, "thread length");
  if (!call.isMissing(6)) thread.offset = lengthArg(call, 6, "thread offset");
  const bool reversed = call.flag(3);
  call.setResultObject(added([&](hostPartModelC& m) { return m.addThread(f.key, e.key, thread, reversed); }));
}

// ---- the application's thread factory ----

void hostApplicationC::getThreadTools(hostCallC& call) { call.setResultObject(new hostThreadToolsC(*this)); }

// No state is kept along the way from application to tools to factory: each getter makes a new
// object that knows only the application.
hostThreadToolsC::hostThreadToolsC(hostApplicationC& app) : hostObjectC(kHostClass_ThreadTools, &app) {}
void hostThreadToolsC::getThreadFactory(hostCallC& call) { call.setResultObject(new hostThreadFactoryC(app())); }

hostThreadFactoryC::hostThreadFactoryC(hostApplicationC& app) : hostObjectC(kHostClass_ThreadFactory, &app) {}
// Arguments are internal flag, right-handedness, table, designation and class; threadOf takes the
// names first and the flags last. Length and offset are left for the thread feature to fill in.
void hostThreadFactoryC::CreateThreadInfo(hostCallC& call) {
  call.setResultObject(
      new hostThreadInfoC(app(), threadOf(call.text(2), call.text(3), call.text(4), call.flag(0), call.flag(1))));
}

hostThreadInfoC::hostThreadInfoC(hostApplicationC& app, hostThreadS t)
    : hostObjectC(kHostClass_ThreadInfo, &app), thread(std::move(t)) {}

// ---- save form ----

std::string hostPartThreadsXml(hostDocumentC& doc) {
  hostPartS* part = doc.partState();
  if (!part) return {};
  const auto threads = part->kernel->faceThreads();
  // Returning early keeps an element with a count of 0 out of the save form.
  if (!threads || threads.value.empty()) return {};
  pugi::xml_document xml;
  pugi::xml_node list = xml.append_child("threads");
  list.append_attribute("count") = static_cast<unsigned>(threads.value.size());
  for (const hostFaceThreadS& t : threads.value) {
    pugi::xml_node n = list.append_child("thread");
    n.append_attribute("designation") = t.thread.designation.c_str();
    n.append_attribute("class") = t.thread.threadClass.c_str();
    n.append_attribute("table") = t.thread.table.c_str();
    n.append_attribute("face") = t.face.key;
    // The feature is stored by name, and the name is left empty when the model no longer finds the
    // feature.
    const hostFeatureS* f = part->model.feature(t.feature);
    n.append_attribute("feature") = f ? f->name.c_str() : "";
    n.append_attribute("internal") = t.thread.internal;
    n.append_attribute("hand") = t.thread.rightHanded ? "right" : "left";
    n.append_attribute("fullLength") = t.thread.fullLength;
    n.append_attribute("length") = number(t.thread.length).c_str();
    n.append_attribute("offset") = number(t.thread.offset).c_str();
  }
  std::ostringstream out;
  // Printing the root element instead of saving the document leaves out the XML declaration, and
  // the raw format adds no indentation or line breaks.
  xml.document_element().print(out, "", pugi::format_raw);
  return out.str();
}
