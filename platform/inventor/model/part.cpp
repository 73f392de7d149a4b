// Part documents: component definition, parameters, work geometry, features, mass properties,
// the minimum-distance measure and the geometry half of the save.
#include "platform/inventor/model/part.h"

#include "platform/inventor/model/assembly.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "platform/inventor/model/application.h"
#include "platform/inventor/model/assets.h"
#include "platform/inventor/model/brep.h"
#include "platform/inventor/model/params.h"
#include "platform/inventor/model/loftmap.h"
#include "platform/inventor/model/sketch.h"

// Answers callers' requests on a part document by turning call arguments into ids, points and
// expression texts, handing them to the part model or its geometry kernel, and wrapping what comes
// back in host objects. The wrappers hold a document and an id rather than the data, so each one
// checks that its record still exists. The model holds the parameters, work geometry and features;
// the kernel made from it answers for faces, boxes, rays, mass and distance. Failed model and
// kernel results become host errors through hostCheck, before the document is marked dirty. The
// last part writes the geometry summary and the STEP file.
extern const hostClassS kHostClass_PartComponentDefinition;
extern const hostClassS kHostClass_Parameters;
extern const hostClassS kHostClass_UserParameters;
extern const hostClassS kHostClass_Parameter;
extern const hostClassS kHostClass_WorkPlanes;
extern const hostClassS kHostClass_WorkPlane;
extern const hostClassS kHostClass_WorkAxes;
extern const hostClassS kHostClass_WorkAxis;
extern const hostClassS kHostClass_WorkPoints;
extern const hostClassS kHostClass_WorkPoint;
extern const hostClassS kHostClass_PartFeatures;
extern const hostClassS kHostClass_PartFeature;
extern const hostClassS kHostClass_ExtrudeFeatures;
extern const hostClassS kHostClass_RevolveFeatures;
extern const hostClassS kHostClass_LoftFeatures;
extern const hostClassS kHostClass_LoftDefinition;
extern const hostClassS kHostClass_MassProperties;
extern const hostClassS kHostClass_MeasureTools;
extern const hostClassS kHostClass_ObjectCollection;
extern const hostClassS kHostClass_Faces;
extern const hostClassS kHostClass_Point;
extern const hostClassS kHostClass_Vector;
extern const hostClassS kHostClass_UnitVector;
extern const hostClassS kHostClass_SketchLine;

namespace {

// The two overloads convert between the kernel's vector and the one the transient point and vector
// objects hold.
hostVec3 vecOf(const hostVec3S& v) { return {v.x, v.y, v.z}; }
hostVec3S vecOf(const hostVec3& v) { return {v.x, v.y, v.z}; }

std::string number(double v) {
  char buf[40];
  // Seventeen significant digits are enough to read the same double back, so saved geometry and
  // generated expressions lose nothing. The price is longer text: 0.1 becomes 0.10000000000000001.
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

std::u16string nameText(const std::string& s) { return hostUtf16(s); }

}  // namespace

// ---- part state and common base ----

hostPartS::hostPartS(bool geometry)
    : kernel(geometry ? hostMakeOcctKernel(model) : hostMakeNullKernel(model)) {}

// Ends in a throw for each status. A deleted object gets the fixed text even when a message was
// given; the other cases use the message and fall back to a general sentence when it is empty.
void hostThrowStatus(hostStatusE status, const std::string& message) {
  switch (status) {
    case hostStatusE::deleted: throw hostErrorC(E_FAIL, kHostDeletedText);
    case hostStatusE::invalidArgument:
      throw hostErrorC(E_INVALIDARG, message.empty() ? "The argument cannot be used" : message);
    case hostStatusE::notImplemented:
      throw hostErrorC(E_NOTIMPL, message.empty() ? "This host computes no geometry" : message);
    default: throw hostErrorC(E_FAIL, message.empty() ? "The operation failed" : message);
  }
}

// A live key of 0 means the object is not entered in the table of live objects; the destructor
// then has nothing to remove.
hostPartObjectC::hostPartObjectC(const hostClassS& cls, hostDocumentC& doc, uint64_t liveKey)
    : hostObjectC(cls, &doc.app(), &doc), m_doc(&doc), m_liveKey(liveKey) {}
// For objects whose parent is another host object instead of the document.
hostPartObjectC::hostPartObjectC(const hostClassS& cls, hostDocumentC& doc, uint64_t liveKey, hostObjectC* parent)
    : hostObjectC(cls, &doc.app(), parent), m_doc(&doc), m_liveKey(liveKey) {}

// Takes the object out of the table of live objects, so that a later request does not find a dead
// pointer. The entry is erased just when it still points at this object, because another one may
// hold the key by now.
hostPartObjectC::~hostPartObjectC() {
  if (m_liveKey && m_doc->sketchState()) {
    auto& live = m_doc->sketchState()->live;
    auto it = live.find(m_liveKey);
    if (it != live.end() && it->second == this) live.erase(it);
  }
}

hostPartS& hostPartObjectC::part() const {
  if (m_doc->closed() || !m_doc->sketchState()) throw hostErrorC(E_FAIL, kHostDeletedText);
  return *m_doc->sketchState();
}

void hostPartObjectC::checkAlive() const {
  // alive() comes last: the overrides read the model, which is there just while the document is
  // open and has its state.
  if (m_doc->closed() || !m_doc->sketchState() || !alive()) throw hostErrorC(E_FAIL, kHostDeletedText);
}

hostPartCollectionC::hostPartCollectionC(const hostClassS& cls, hostDocumentC& doc)
    : hostCollectionC(cls, &doc.app(), &doc), m_doc(&doc) {}

hostPartS& hostPartCollectionC::part() const {
  if (m_doc->closed() || !m_doc->sketchState()) throw hostErrorC(E_FAIL, kHostDeletedText);
  return *m_doc->sketchState();
}

void hostPartCollectionC::checkAlive() const {
  if (m_doc->closed() || !m_doc->sketchState()) throw hostErrorC(E_FAIL, kHostDeletedText);
}

// The first id with the name wins. An empty name finds nothing, which matters because nameOf()
// answers an empty string for a record that is missing.
hostObjectC* hostPartCollectionC::itemByName(const std::u16string& name) {
  const std::string n = hostUtf8(name);
  for (hostIdT id : ids())
    if (!n.empty() && nameOf(id) == n) return objectOf(id);
  return nullptr;
}

// ---- transient values and argument readers ----

hostObjectC* hostNewPoint(hostApplicationC& app, const hostVec3& p) { return new hostPointC(app, vecOf(p)); }
hostObjectC* hostNewUnitVector(hostApplicationC& app, const hostVec3& v) { return new hostUnitVectorC(app, vecOf(v)); }
hostObjectC* hostNewBox(hostApplicationC& app, const hostBoxS& box) { return new hostBoxC(app, box); }

// Accepts a transient point or a work point. A work point is evaluated now and just its
// coordinates are passed on, so what is built from them does not follow the work point later.
hostVec3 hostPointOf(hostCallC& call, size_t i) {
  hostObjectC* o = call.object<hostObjectC>(i);
  if (!o) throw hostErrorC(E_INVALIDARG, "A point is needed");
  // Classes are told apart by the address of their class record, and that match is what makes the
  // static_cast valid.
  if (&o->hostClass() == &kHostClass_Point) return vecOf(static_cast<hostPointC*>(o)->p);
  if (&o->hostClass() == &kHostClass_WorkPoint) {
    auto* w = static_cast<hostWorkPointC*>(o);
    return hostCheck(w->model().workPoint(w->id()));
  }
  throw hostErrorC(E_INVALIDARG, "A point is needed");
}

// Accepts a unit vector or a plain vector. A plain vector is passed on with the length it has;
// nothing is normalised here.
hostVec3 hostDirectionOf(hostCallC& call, size_t i) {
  hostObjectC* o = call.object<hostObjectC>(i);
  if (o && &o->hostClass() == &kHostClass_UnitVector) return vecOf(static_cast<hostUnitVectorC*>(o)->v);
  if (o && &o->hostClass() == &kHostClass_Vector) return vecOf(static_cast<hostVectorC*>(o)->v);
  throw hostErrorC(E_INVALIDARG, "A direction is needed");
}

// Gives the text the model parses as an expression. A string goes through unchanged, so it may
// carry its own unit or name parameters. A number is taken in database units and gets the matching
// suffix: 2.5 becomes "2.5 cm" as a length, "2.5 rad" as an angle and "2.5 ul" without a unit.
std::string hostExpressionOf(const VARIANT& v, hostUnitKindE kind) {
  if (v.vt == VT_BSTR) return hostUtf8(v.bstrVal ? std::u16string_view(v.bstrVal) : std::u16string_view());
  _variant_t d;
  if (FAILED(VariantChangeType(&d, &v, 0, VT_R8))) throw hostErrorC(E_INVALIDARG, "A number or an expression is needed");
  const char* unit = kind == hostUnitKindE::length ? " cm" : kind == hostUnitKindE::angle ? " rad" : " ul";
  return number(d.dblVal) + unit;
}

// ---- component definition ----

void hostComponentDefinitionC::getSurfaceBodies(hostCallC& call) { call.setResultObject(new hostSurfaceBodiesC(doc())); }
void hostComponentDefinitionC::getDocument(hostCallC& call) {
  // The result takes over one reference, so one is added for it; the document keeps its own.
  doc().AddRef();
  call.setResultObject(&doc());
}

hostPartComponentDefinitionC::hostPartComponentDefinitionC(hostDocumentC& doc)
    : hostComponentDefinitionC(kHostClass_PartComponentDefinition, doc, 1) {}

void hostPartComponentDefinitionC::getFeatures(hostCallC& call) { call.setResultObject(new hostPartFeaturesC(doc())); }
void hostPartComponentDefinitionC::getParameters(hostCallC& call) { call.setResultObject(new hostParametersC(doc())); }
void hostPartComponentDefinitionC::getWorkPlanes(hostCallC& call) { call.setResultObject(new hostWorkPlanesC(doc())); }
void hostPartComponentDefinitionC::getWorkAxes(hostCallC& call) { call.setResultObject(new hostWorkAxesC(doc())); }
void hostPartComponentDefinitionC::getWorkPoints(hostCallC& call) { call.setResultObject(new hostWorkPointsC(doc())); }
void hostPartComponentDefinitionC::getSketches(hostCallC& call) { call.setResultObject(new hostPlanarSketchesC(doc())); }
void hostPartComponentDefinitionC::getMassProperties(hostCallC& call) {
  call.setResultObject(new hostMassPropertiesC(doc()));
}
void hostPartComponentDefinitionC::getRangeBox(hostCallC& call) {
  call.setResultObject(hostNewBox(app(), hostCheck(kernel().rangeBox())));
}

// Takes the origin, direction, radius and, as argument 5, whether to stop at the first hit.
// Arguments 3 and 4 receive two collections that run in parallel: item i of the points is where
// the ray met item i of the objects. Without a hit both are empty.
void hostPartComponentDefinitionC::FindUsingRay(hostCallC& call) {
  const hostVec3 origin = hostPointOf(call, 0);
  const hostVec3 direction = hostDirectionOf(call, 1);
  const double radius = call.r8(2);
  const bool firstOnly = call.flag(5);
  const auto hits = hostCheck(kernel().findUsingRay(origin, direction, radius, firstOnly));
  auto* found = new hostObjectCollectionC(kHostClass_ObjectCollection, &app());
  auto* points = new hostObjectCollectionC(kHostClass_ObjectCollection, &app());
  // The two holders release the collections if making an object for a hit throws.
  hostRefT<hostObjectC> keepFound = hostRefT<hostObjectC>::adopt(found);
  hostRefT<hostObjectC> keepPoints = hostRefT<hostObjectC>::adopt(points);
  for (const hostRayHitS& h : hits) {
    hostObjectC* o = h.kind == hostHitKindE::face   ? hostFaceObject(doc(), h.face)
                     : h.kind == hostHitKindE::edge ? hostEdgeObject(doc(), h.edge)
                                                    : hostBodyObject(doc(), h.body);
    found->append(o);
    // The collection holds a reference of its own, so the one received with the new object is
    // given back. The same pattern recurs wherever a list is filled in this code.
    o->Release();
    hostObjectC* p = hostNewPoint(app(), h.point);
    points->append(p);
    p->Release();
  }
  // The out arguments are set when both lists are complete, so an error on the way leaves them
  // untouched.
  call.setOutObject(3, keepFound.detach());
  call.setOutObject(4, keepPoints.detach());
}

// ---- parameters ----

hostObjectC* hostParameterObject(hostDocumentC& doc, hostIdT id) {
  // Goes through the table of live objects, so a parameter whose object is still held is answered
  // with that object. The factory runs when there is none. The caller owns one reference to the
  // result.
  return hostLiveObject(*doc.partState(), kHostKeyElement | id, [&] { return new hostParameterC(doc, id); });
}

hostParametersC::hostParametersC(hostDocumentC& doc) : hostPartCollectionC(kHostClass_Parameters, doc) {}
std::vector<hostIdT> hostParametersC::ids() const { return part().model.parameters(); }
std::string hostParametersC::nameOf(hostIdT id) const {
  const hostParameterS* p = part().model.parameter(id);
  return p ? p->name : std::string();
}
void hostParametersC::getUserParameters(hostCallC& call) { call.setResultObject(new hostUserParametersC(doc())); }

hostUserParametersC::hostUserParametersC(hostDocumentC& doc) : hostPartCollectionC(kHostClass_UserParameters, doc) {}
std::vector<hostIdT> hostUserParametersC::ids() const { return part().model.userParameters(); }
std::string hostUserParametersC::nameOf(hostIdT id) const {
  const hostParameterS* p = part().model.parameter(id);
  return p ? p->name : std::string();
}

// Takes the name, the value and the units. The units settle the kind of the parameter, and the
// kind settles the suffix a plain number gets; a length unit text additionally becomes the unit in
// which the parameter's bare numbers are read.
void hostUserParametersC::AddByValue(hostCallC& call) {
  const std::string name = hostUtf8(call.text(0));
  // Units: a unit text ("mm", "deg", "ul") or a length unit code; the value is in database units.
  hostUnitKindE kind = hostUnitKindE::length;
  const VARIANT& units = call.arg(2);
  if (units.vt == VT_BSTR) {
    const std::string u = hostUtf8(units.bstrVal ? std::u16string_view(units.bstrVal) : std::u16string_view());
    // The angle and unitless texts are matched exactly, in lower case. Another text leaves the
    // kind at length, and an empty one means unitless.
    if (u == "deg" || u == "rad" || u == "degree" || u == "radian") kind = hostUnitKindE::angle;
    else if (u == "ul" || u.empty()) kind = hostUnitKindE::unitless;
  } else if (units.vt == VT_I4 || units.vt == VT_I2) {
    const int32_t code = units.vt == VT_I4 ? units.lVal : units.iVal;
    // These two codes choose an angle; other codes leave the length set above.
    if (code == 10497 || code == 10498) kind = hostUnitKindE::angle;
  }
  auto& m = part().model;
  // A taken name: the new parameter is named "<name>_<n>" (the first free n from 1); callers read
  // the name back.
  std::string given = name;
  // With "Width" and "Width_1" taken, the loop tries both and stops at "Width_2". A text that is
  // not a parameter name skips the search and goes to the model unchanged, whose status is then
  // checked.
  if (hostIsParameterName(name))
    for (int n = 1; m.parameterByName(given); ++n) given = name + "_" + std::to_string(n);
  const auto id = hostCheck(m.addUserParameter(given, hostExpressionOf(call.arg(1), kind), kind));
  // A length unit text is the unit the parameter's bare numbers are read in.
  if (kind == hostUnitKindE::length && units.vt == VT_BSTR)
    if (const int32_t unit = hostLengthUnitOfText(units.bstrVal ? std::u16string_view(units.bstrVal) : u""))
      m.setParameterLengthUnit(id, unit);
  doc().markDirty();
  call.setResultObject(hostParameterObject(doc(), id));
}

hostParameterC::hostParameterC(hostDocumentC& doc, hostIdT id)
    : hostPartObjectC(kHostClass_Parameter, doc, kHostKeyElement | id), m_id(id) {}
// The getters below use the record without testing it for null, so they may run just after this
// check has passed.
bool hostParameterC::alive() const { return model().parameter(m_id) != nullptr; }
void hostParameterC::getExpression(hostCallC& call) { call.setResult(nameText(model().parameter(m_id)->expression)); }
void hostParameterC::putExpression(hostCallC& call) {
  // A refused expression throws here, so neither the exposed properties nor the dirty mark are
  // touched.
  hostCheck(model().setParameterExpression(m_id, hostUtf8(call.text(0))));
  hostSyncExposedParameters(doc());
  doc().markDirty();
}
void hostParameterC::getName(hostCallC& call) { call.setResult(nameText(model().parameter(m_id)->name)); }
void hostParameterC::putName(hostCallC& call) {
  // The old name is copied before the rename, because afterwards the model no longer has it and
  // the property shown under it could not be found.
  const std::u16string before = nameText(model().parameter(m_id)->name);
  hostCheck(model().renameParameter(m_id, hostUtf8(call.text(0))));
  // Properties are found by name, so a rename has to remove the old one before the sync writes the
  // value under the new name. When the name stays the same the property is left alone.
  if (model().parameter(m_id)->exposed && before != call.text(0)) {
    hostDropExposedProperty(doc(), before);
    hostSyncExposedParameters(doc());
  }
  doc().markDirty();
}
void hostParameterC::getValue(hostCallC& call) { call.setResult(hostCheck(model().parameterValue(m_id))); }
void hostParameterC::putValue(hostCallC& call) {
  _variant_t d;
  const VARIANT& v = call.arg(0);
  // Converts whatever a variant can turn into a double, so whole numbers and numeric text are
  // accepted. Unlike putExpression, the text is not parsed as an expression.
  if (FAILED(VariantChangeType(&d, &v, 0, VT_R8))) throw hostErrorC(E_INVALIDARG, "A number is needed");
  hostCheck(model().setParameterValue(m_id, d.dblVal));
  hostSyncExposedParameters(doc());
  doc().markDirty();
}

// ---- work geometry ----

hostObjectC* hostWorkFeatureObject(hostDocumentC& doc, hostIdT id) {
  // The kind picks the wrapper class. An id with no record falls through to the plane wrapper,
  // whose alive() then reports it as deleted.
  const hostWorkFeatureS* w = doc.partState()->model.workFeature(id);
  return hostLiveObject(*doc.partState(), kHostKeyElement | id, [&]() -> hostObjectC* {
    if (w && w->kind == hostWorkKindE::axis) return new hostWorkAxisC(doc, id);
    if (w && w->kind == hostWorkKindE::point) return new hostWorkPointC(doc, id);
    return new hostWorkPlaneC(doc, id);
  });
}

namespace {

// The class must match exactly: a work axis given where a plane is needed is refused, even though
// both derive from the class cast to below.
hostIdT workArg(hostCallC& call, size_t i, const hostClassS& cls, const char* what) {
  hostObjectC* o = call.object<hostObjectC>(i);
  if (!o || &o->hostClass() != &cls) throw hostErrorC(E_INVALIDARG, std::string("A ") + what + " is needed");
  return static_cast<hostWorkFeatureC*>(o)->id();
}

}  // namespace

hostWorkPlanesC::hostWorkPlanesC(hostDocumentC& doc) : hostWorkCollectionT(kHostClass_WorkPlanes, doc) {}

// Hands the model the ids of the three points, not their coordinates, in contrast to AddFixed,
// which passes evaluated positions.
void hostWorkPlanesC::AddByThreePoints(hostCallC& call) {
  const hostIdT a = workArg(call, 0, kHostClass_WorkPoint, "work point");
  const hostIdT b = workArg(call, 1, kHostClass_WorkPoint, "work point");
  const hostIdT c = workArg(call, 2, kHostClass_WorkPoint, "work point");
  added(call, part().model.addWorkPlaneThreePoints(a, b, c));
}

void hostWorkPlanesC::AddByPlaneAndPoint(hostCallC& call) {
  const hostIdT plane = workArg(call, 0, kHostClass_WorkPlane, "work plane");
  const hostIdT point = workArg(call, 1, kHostClass_WorkPoint, "work point");
  added(call, part().model.addWorkPlanePlaneAndPoint(plane, point));
}

void hostWorkPlanesC::AddByPlaneAndOffset(hostCallC& call) {
  const hostIdT plane = workArg(call, 0, kHostClass_WorkPlane, "work plane");
  // The offset goes in as an expression, so it may refer to parameters. The plane keeps the id of
  // its offset parameter, which getParameters reads.
  added(call, part().model.addWorkPlaneOffset(plane, hostExpressionOf(call.arg(1), hostUnitKindE::length)));
}

void hostWorkPlanesC::AddFixed(hostCallC& call) {
  // The point and the two directions are read as plain values, so the plane keeps no link to the
  // objects they came from.
  added(call, part().model.addWorkPlaneFixed(hostPointOf(call, 0), hostDirectionOf(call, 1), hostDirectionOf(call, 2)));
}

hostWorkAxesC::hostWorkAxesC(hostDocumentC& doc) : hostWorkCollectionT(kHostClass_WorkAxes, doc) {}
void hostWorkAxesC::AddFixed(hostCallC& call) {
  added(call, part().model.addWorkAxisFixed(hostPointOf(call, 0), hostDirectionOf(call, 1)));
}

hostWorkPointsC::hostWorkPointsC(hostDocumentC& doc) : hostWorkCollectionT(kHostClass_WorkPoints, doc) {}
void hostWorkPointsC::AddFixed(hostCallC& call) { added(call, part().model.addWorkPointFixed(hostPointOf(call, 0))); }

hostWorkFeatureC::hostWorkFeatureC(const hostClassS& cls, hostDocumentC& doc, hostIdT id)
    : hostPartObjectC(cls, doc, kHostKeyElement | id), m_id(id) {}
bool hostWorkFeatureC::alive() const { return model().workFeature(m_id) != nullptr; }
void hostWorkFeatureC::getName(hostCallC& call) { call.setResult(nameText(model().workFeature(m_id)->name)); }
void hostWorkFeatureC::putName(hostCallC& call) {
  hostCheck(model().setWorkFeatureName(m_id, hostUtf8(call.text(0))));
  doc().markDirty();
}
void hostWorkFeatureC::getVisible(hostCallC& call) { call.setResult(model().workFeature(m_id)->visible); }
void hostWorkFeatureC::putVisible(hostCallC& call) { hostCheck(model().setWorkFeatureVisible(m_id, call.flag(0))); }

hostWorkPlaneC::hostWorkPlaneC(hostDocumentC& doc, hostIdT id) : hostWorkFeatureC(kHostClass_WorkPlane, doc, id) {}
void hostWorkPlaneC::getPlane(hostCallC& call) {
  const hostFrameS f = hostCheck(model().workPlaneFrame(m_id));
  // The frame stores its origin and axes; the normal is worked out from them.
  call.setResultObject(new hostPlaneC(app(), f.origin, f.normal()));
}
void hostWorkPlaneC::GetPosition(hostCallC& call) {
  const hostFrameS f = hostCheck(model().workPlaneFrame(m_id));
  call.setOutObject(0, hostNewPoint(app(), f.origin));
  call.setOutObject(1, hostNewUnitVector(app(), f.xAxis));
  call.setOutObject(2, hostNewUnitVector(app(), f.yAxis));
}
// An offset plane's offset parameter; other planes have none.
void hostWorkPlaneC::getParameters(hostCallC& call) {
  auto* list = new hostObjectCollectionC(kHostClass_ObjectCollection, &app());
  // The result holds the list from here on, so it is not lost if making the parameter's object
  // throws. The pointer stays usable for filling it.
  call.setResultObject(list);
  // An offset id of 0 means the plane has no such parameter, and the list stays empty.
  if (const hostIdT offset = model().workFeature(m_id)->offset) {
    hostObjectC* o = hostParameterObject(doc(), offset);
    list->append(o);
    o->Release();
  }
}

hostWorkAxisC::hostWorkAxisC(hostDocumentC& doc, hostIdT id) : hostWorkFeatureC(kHostClass_WorkAxis, doc, id) {}
void hostWorkAxisC::getLine(hostCallC& call) {
  const hostFrameS f = hostCheck(model().workAxis(m_id));
  // An axis is held as a frame too, with its direction in xAxis.
  call.setResultObject(new hostLineC(app(), f.origin, f.xAxis));
}
void hostWorkAxisC::Delete(hostCallC&) {
  // The wrapper outlives the record it names; from now on alive() is false and further use reports
  // a deleted object.
  hostCheck(model().deleteWorkFeature(m_id));
  doc().markDirty();
}

hostWorkPointC::hostWorkPointC(hostDocumentC& doc, hostIdT id) : hostWorkFeatureC(kHostClass_WorkPoint, doc, id) {}
void hostWorkPointC::getPoint(hostCallC& call) { call.setResultObject(hostNewPoint(app(), hostCheck(model().workPoint(m_id)))); }

// ---- features ----

hostObjectC* hostFeatureObject(hostDocumentC& doc, hostIdT id) {
  return hostLiveObject(*doc.partState(), kHostKeyElement | id, [&]() -> hostObjectC* {
    // A class specific to the feature's kind is tried first; a null answer means there is none and
    // the general wrapper is used.
    if (hostObjectC* o = hostMakeKindFeatureObject(doc, id)) return o;
    return new hostPartFeatureC(doc, id);
  });
}

namespace {
std::string featureName(const hostPartS& part, hostIdT id) {
  const hostFeatureS* f = part.model.feature(id);
  return f ? f->name : std::string();
}
}  // namespace

hostPartFeaturesC::hostPartFeaturesC(hostDocumentC& doc) : hostPartCollectionC(kHostClass_PartFeatures, doc) {}
std::vector<hostIdT> hostPartFeaturesC::ids() const { return part().model.features(); }
std::string hostPartFeaturesC::nameOf(hostIdT id) const { return featureName(part(), id); }
void hostPartFeaturesC::getExtrudeFeatures(hostCallC& call) { call.setResultObject(new hostExtrudeFeaturesC(doc())); }
void hostPartFeaturesC::getRevolveFeatures(hostCallC& call) { call.setResultObject(new hostRevolveFeaturesC(doc())); }
void hostPartFeaturesC::getLoftFeatures(hostCallC& call) { call.setResultObject(new hostLoftFeaturesC(doc())); }

hostFeatureKindCollectionC::hostFeatureKindCollectionC(const hostClassS& cls, hostDocumentC& doc, hostFeatureKindE kind)
    : hostPartCollectionC(cls, doc), m_kind(kind) {}

// Filters the feature records on each call, so the collection shows additions and deletions at
// once. The order is that of the records.
std::vector<hostIdT> hostFeatureKindCollectionC::ids() const {
  std::vector<hostIdT> out;
  for (const auto& f : part().model.featureRecords())
    if (f->kind == m_kind) out.push_back(f->id);
  return out;
}
std::string hostFeatureKindCollectionC::nameOf(hostIdT id) const { return featureName(part(), id); }

namespace {

hostIdT profileArg(hostCallC& call, size_t i) {
  auto* p = call.object<hostProfileC>(i);
  if (!p) throw hostErrorC(E_INVALIDARG, "A profile is needed");
  // A profile object can outlive its profile, so the record is looked up before the id is used to
  // build a feature.
  if (!p->model().profile(p->id())) throw hostErrorC(E_FAIL, kHostDeletedText);
  return p->id();
}

// Fills one of two alternatives: the sketch and its entity for a sketch line, or the work axis.
// The fields of the other keep their defaults, which is how the model can tell the two apart.
hostAxisRefS axisArg(hostCallC& call, size_t i) {
  hostObjectC* o = call.object<hostObjectC>(i);
  hostAxisRefS a;
  if (o && &o->hostClass() == &kHostClass_SketchLine) {
    auto* l = static_cast<hostSketchLineC*>(o);
    a.sketch = l->sketch();
    a.entity = l->entity();
  } else if (o && &o->hostClass() == &kHostClass_WorkAxis) {
    a.workAxis = static_cast<hostWorkAxisC*>(o)->id();
  } else {
    throw hostErrorC(E_INVALIDARG, "A sketch line or a work axis is needed");
  }
  return a;
}

}  // namespace

hostExtrudeFeaturesC::hostExtrudeFeaturesC(hostDocumentC& doc)
    : hostFeatureKindCollectionC(kHostClass_ExtrudeFeatures, doc, hostFeatureKindE::extrude) {}

// Takes the profile, distance, direction, operation and an optional taper angle. The arguments are
// read before added() runs, so one that cannot be used throws while the model is still unchanged.
void hostExtrudeFeaturesC::AddByDistanceExtent(hostCallC& call) {
  const hostIdT profile = profileArg(call, 0);
  const std::string distance = hostExpressionOf(call.arg(1), hostUnitKindE::length);
  // An empty text stands for no taper; a taper given as a number is read in radians.
  const std::string taper = call.isMissing(4) ? std::string() : hostExpressionOf(call.arg(4), hostUnitKindE::angle);
  const int32_t direction = call.i4(2), operation = call.i4(3);
  call.setResultObject(added([&](hostPartModelC& m) { return m.addExtrude(profile, distance, direction, operation, taper); }));
}

hostRevolveFeaturesC::hostRevolveFeaturesC(hostDocumentC& doc)
    : hostFeatureKindCollectionC(kHostClass_RevolveFeatures, doc, hostFeatureKindE::revolve) {}

void hostRevolveFeaturesC::AddFull(hostCallC& call) {
  const hostIdT profile = profileArg(call, 0);
  const hostAxisRefS axis = axisArg(call, 1);
  const int32_t operation = call.i4(2);
  call.setResultObject(added([&](hostPartModelC& m) { return m.addRevolveFull(profile, axis, operation); }));
}

// Takes the profile, axis, angle, direction and operation; an angle given as a number is in
// radians.
void hostRevolveFeaturesC::AddByAngle(hostCallC& call) {
  const hostIdT profile = profileArg(call, 0);
  const std::string angle = hostExpressionOf(call.arg(2), hostUnitKindE::angle);
  const hostAxisRefS axis = axisArg(call, 1);
  const int32_t direction = call.i4(3), operation = call.i4(4);
  call.setResultObject(
      added([&](hostPartModelC& m) { return m.addRevolveAngle(profile, axis, angle, direction, operation); }));
}

hostLoftFeaturesC::hostLoftFeaturesC(hostDocumentC& doc)
    : hostFeatureKindCollectionC(kHostClass_LoftFeatures, doc, hostFeatureKindE::loft) {}

// Collects the sections and the operation into a definition and leaves the model alone. The
// feature is made when the definition, perhaps changed by then, is passed to Add.
void hostLoftFeaturesC::CreateLoftDefinition(hostCallC& call) {
  auto* list = call.object<hostObjectCollectionC>(0);
  if (!list) throw hostErrorC(E_INVALIDARG, "A collection of sections is needed");
  std::vector<hostLoftSectionS> sections;
  for (int32_t i = 1; i <= list->itemCount(); ++i) {
    // itemAt() hands over a reference, which the holder releases at the end of each round.
    hostRefT<hostObjectC> o = hostRefT<hostObjectC>::adopt(list->itemAt(i));
    hostLoftSectionS s;
    // Each section gets one of three forms: a work point, a profile, or a sketch with a point in
    // it. List order is kept as section order.
    if (&o->hostClass() == &kHostClass_WorkPoint) s.workPoint = static_cast<hostWorkPointC*>(o.get())->id();
    else if (auto* p = dynamic_cast<hostProfileC*>(o.get())) s.profile = p->id();
    // Parametric parts: a sketch point as a point section.
    else if (auto* sp = dynamic_cast<hostSketchPointC*>(o.get())) {
      s.sketch = sp->sketch();
      s.sketchPoint = sp->entity();
    }
    else throw hostErrorC(E_INVALIDARG, "A loft section must be a profile, a work point or a sketch point");
    sections.push_back(s);
  }
  call.setResultObject(new hostLoftDefinitionC(doc(), std::move(sections), call.i4(1)));
}

void hostLoftFeaturesC::Add(hostCallC& call) {
  auto* d = call.object<hostLoftDefinitionC>(0);
  if (!d) throw hostErrorC(E_INVALIDARG, "A loft definition is needed");
  // Copied out before the model changes. A definition without point mappings gives an empty set,
  // and setLoftMapping is then not called.
  const std::vector<hostLoftMapSetT> mapping = d->pointMappings ? d->pointMappings->mapping() : std::vector<hostLoftMapSetT>{};
  call.setResultObject(added([&](hostPartModelC& m) {
    // Adding a loft takes up to three steps. The copy of the whole model lets a failure in a later
    // step undo the earlier ones, so the caller gets either a complete loft or none.
    const hostPartModelC before = m;
    auto id = m.addLoft(d->sections, d->operation, d->closed);
    // When addLoft fails, its result is passed on as it is and the later steps are skipped.
    if (!id.ok()) return id;
    // conditions and mapping: recorded on the loft
    hostStatusT recorded = m.setLoftConditions(id.value, d->startCondition, d->endCondition);
    if (recorded.ok() && !mapping.empty()) recorded = m.setLoftMapping(id.value, mapping);
    if (recorded.ok()) return id;
    // The loft is already in the model here, so the model is put back before the failure is
    // reported with the status and message of the step that failed.
    m = before;
    return hostResultT<hostIdT>::failure(recorded.status, recorded.message);
  }));
}

hostLoftDefinitionC::hostLoftDefinitionC(hostDocumentC& doc, std::vector<hostLoftSectionS> s, int32_t op)
    : hostPartObjectC(kHostClass_LoftDefinition, doc), sections(std::move(s)), operation(op) {}
void hostLoftDefinitionC::getClosed(hostCallC& call) { call.setResult(closed); }
void hostLoftDefinitionC::putClosed(hostCallC& call) { closed = call.flag(0); }

hostPartFeatureC::hostPartFeatureC(hostDocumentC& doc, hostIdT id)
    : hostPartObjectC(kHostClass_PartFeature, doc, kHostKeyElement | id), m_id(id) {}
hostPartFeatureC::hostPartFeatureC(const hostClassS& cls, hostDocumentC& doc, hostIdT id)
    : hostPartObjectC(cls, doc, kHostKeyElement | id), m_id(id) {}
// As with parameters, the getters below read the feature record without a null test and depend on
// this check.
bool hostPartFeatureC::alive() const { return model().feature(m_id) != nullptr; }
void hostPartFeatureC::getName(hostCallC& call) { call.setResult(nameText(model().feature(m_id)->name)); }
void hostPartFeatureC::putName(hostCallC& call) {
  hostCheck(model().setFeatureName(m_id, hostUtf8(call.text(0))));
  doc().markDirty();
}
void hostPartFeatureC::getHealthStatus(hostCallC& call) { call.setResult(kernel().featureHealth(m_id)); }
void hostPartFeatureC::Delete(hostCallC&) {
  // If the model refuses the deletion, the throw comes before the document is marked dirty.
  hostCheck(model().deleteFeature(m_id));
  doc().markDirty();
}
void hostPartFeatureC::getRangeBox(hostCallC& call) {
  call.setResultObject(hostNewBox(app(), hostCheck(kernel().featureRangeBox(m_id))));
}
void hostPartFeatureC::getFaces(hostCallC& call) {
  // The faces come from the kernel, so this fails when the kernel has no result for the feature;
  // the list is made after that check.
  const auto faces = hostCheck(kernel().featureFaces(m_id));
  auto* list = new hostObjectCollectionC(kHostClass_Faces, &app());
  for (hostFaceH f : faces) {
    hostObjectC* o = hostFaceObject(doc(), f);
    list->append(o);
    o->Release();
  }
  call.setResultObject(list);
}
void hostPartFeatureC::getParameters(hostCallC& call) {
  auto* list = new hostObjectCollectionC(kHostClass_ObjectCollection, &app());
  // A suppression condition's parameter comes first: callers count the feature's own after it.
  std::vector<hostIdT> params = model().feature(m_id)->parameters;
  // Added at the front when the parameter still exists and is not in the list already. With
  // parameters 7 and 8, a condition on 5 gives 5, 7, 8, while a condition on 8 leaves 7, 8. The
  // list is a copy, so the feature itself does not change.
  if (const hostIdT c = model().feature(m_id)->conditionParameter;
      c && model().parameter(c) && std::find(params.begin(), params.end(), c) == params.end())
    params.insert(params.begin(), c);
  for (hostIdT p : params) {
    hostObjectC* o = hostParameterObject(doc(), p);
    list->append(o);
    o->Release();
  }
  call.setResultObject(list);
}
void hostPartFeatureC::getSuppressed(hostCallC& call) { call.setResult(model().feature(m_id)->suppressed); }

// ---- mass properties ----

hostMassPropertiesC::hostMassPropertiesC(hostDocumentC& doc) : hostPartObjectC(kHostClass_MassProperties, doc) {}
// Three sources in order: the value set by putVolume, the sum over an assembly, then the kernel.
void hostMassPropertiesC::getVolume(hostCallC& call) {
  if (m_volume) return call.setResult(*m_volume);  // the part builder's override
  if (doc().assemblyState()) return call.setResult(hostAssemblyMass(doc()).volume);  // over the placed bodies
  // Volume does not depend on density, so any density would do and 1.0 is passed.
  call.setResult(hostCheck(kernel().massProperties(1.0)).volume);
}
// Follows the same order as getVolume but with an override of its own: setting the volume does not
// change the mass that is answered. For a part the density comes from its material.
void hostMassPropertiesC::getMass(hostCallC& call) {
  if (m_mass) return call.setResult(*m_mass);  // the part builder's override
  if (doc().assemblyState()) return call.setResult(hostAssemblyMass(doc()).mass);
  call.setResult(hostCheck(kernel().massProperties(model().materialDensity())).mass);
}
void hostMassPropertiesC::getAccuracy(hostCallC& call) { call.setResult(m_accuracy); }
void hostMassPropertiesC::putAccuracy(hostCallC& call) { m_accuracy = call.i4(0); }
void hostMassPropertiesC::getCacheResultsOnCompute(hostCallC& call) { call.setResult(m_cache); }
void hostMassPropertiesC::putCacheResultsOnCompute(hostCallC& call) { m_cache = call.flag(0); }
// ---- overrides of the part builder ----
void hostMassPropertiesC::putVolume(hostCallC& call) {
  const double v = call.r8(0);
  // Written as a negated comparison so that NaN is refused together with negative numbers; 0 is
  // allowed.
  if (!(v >= 0)) throw hostErrorC(E_INVALIDARG, "The volume must be a number of at least 0");
  m_volume = v;
}
void hostMassPropertiesC::putMass(hostCallC& call) {
  const double m = call.r8(0);
  // The same form as for the volume: NaN fails the comparison and is refused.
  if (!(m >= 0)) throw hostErrorC(E_INVALIDARG, "The mass must be a number of at least 0");
  m_mass = m;
}
// ---- end of overrides ----

// ---- measure ----

hostGeomRefS hostGeomRefOf(hostObjectC* o, hostDocumentC** doc) {
  // Reduces an object to the geometry the kernel can measure. *doc is set for entities that belong
  // to a document and left untouched for a transient point, so callers must start it at null.
  if (!o) throw hostErrorC(E_INVALIDARG, "An entity to measure is needed");
  if (auto* f = dynamic_cast<hostFaceC*>(o)) {
    *doc = &f->doc();
    return hostGeomRefS::ofFace(f->handle());
  }
  if (auto* e = dynamic_cast<hostEdgeC*>(o)) {
    *doc = &e->doc();
    return hostGeomRefS::ofEdge(e->handle());
  }
  if (auto* b = dynamic_cast<hostSurfaceBodyC*>(o)) {
    *doc = &b->doc();
    return hostGeomRefS::ofBody(b->handle());
  }
  if (&o->hostClass() == &kHostClass_Point) return hostGeomRefS::ofPoint(vecOf(static_cast<hostPointC*>(o)->p));
  // The cast accepts any work feature; the class record then separates points and axes, and what
  // remains is measured as a plane. The position is evaluated now.
  if (auto* w = dynamic_cast<hostWorkFeatureC*>(o)) {
    *doc = &w->doc();
    if (&o->hostClass() == &kHostClass_WorkPoint) return hostGeomRefS::ofPoint(hostCheck(w->model().workPoint(w->id())));
    if (&o->hostClass() == &kHostClass_WorkAxis) {
      const hostFrameS a = hostCheck(w->model().workAxis(w->id()));
      return hostGeomRefS::ofAxis(a.origin, a.xAxis);
    }
    // What reaches this line is neither a point nor an axis, so its frame is read as a plane
    // through the origin with the frame's normal.
    const hostFrameS p = hostCheck(w->model().workPlaneFrame(w->id()));
    return hostGeomRefS::ofPlane(p.origin, p.normal());
  }
  throw hostErrorC(E_INVALIDARG, "This entity cannot be measured");
}

hostMeasureToolsC::hostMeasureToolsC(hostApplicationC& app) : hostObjectC(kHostClass_MeasureTools, &app) {}

void hostMeasureToolsC::GetMinimumDistance(hostCallC& call) {
  if (hostAssemblyMinimumDistance(call)) return;  // proxies and occurrences: measured placed
  hostDocumentC* docA = nullptr;
  hostDocumentC* docB = nullptr;
  const hostGeomRefS a = hostGeomRefOf(call.object<hostObjectC>(0), &docA);
  const hostGeomRefS b = hostGeomRefOf(call.object<hostObjectC>(1), &docB);
  // One null document is accepted: a transient point can be measured against an entity of any
  // part. Two different documents are refused, as a single kernel does the measuring.
  if (docA && docB && docA != docB) throw hostErrorC(E_INVALIDARG, "The entities belong to different documents");
  hostDocumentC* doc = docA ? docA : docB;
  // Neither entity has a document, so both are transient points and no kernel is needed. From (0,
  // 0, 0) to (3, 4, 0) the difference gives 9 + 16 = 25 and the distance 5.
  if (!doc) {
    const hostVec3 d = b.point - a.point;
    call.setResult(std::sqrt(d.dot(d)));
    return;
  }
  if (!doc->partState()) throw hostErrorC(E_FAIL, kHostDeletedText);
  // The document that was found supplies the kernel. Arguments 2 and 3 go to it as integers
  // without being interpreted here; the point case above does not read them.
  call.setResult(hostCheck(doc->partState()->kernel->minimumDistance(a, b, call.i4(2), call.i4(3))).distance);
}

// ---- save ----

bool hostWritePartGeometry(hostDocumentC& doc, const std::filesystem::path& stepPath, std::string& summaryXml,
                           std::string& error) {
  // An assembly is written by its own routine. For parts, a return of true means that nothing
  // failed, not that a file was written: several paths below succeed without one.
  if (doc.assemblyState()) return hostWriteAssemblyGeometry(doc, stepPath, summaryXml, error);
  hostPartS* part = doc.partState();
  // Without a kernel that computes geometry there is nothing to write, and summaryXml stays as the
  // caller passed it.
  if (!part || !part->kernel->hasGeometry()) return true;
  const auto s = part->kernel->summary();
  if (!s.ok()) {
    // The status tells an empty part from a broken one: deleted ends in success without a summary,
    // while another failure fills error and returns false.
    if (s.status == hostStatusE::deleted) return true;  // nothing built yet: no solid, no STEP file
    error = s.message.empty() ? "The geometry cannot be evaluated" : s.message;
    return false;
  }
  std::ostringstream out;
  out << "<geometry solids=\"" << s.value.solids << "\" faces=\"" << s.value.faces << "\" edges=\"" << s.value.edges
      << "\" volume=\"" << number(s.value.volume) << "\" area=\"" << number(s.value.area) << "\" min=\""
      << number(s.value.box.min.x) << " " << number(s.value.box.min.y) << " " << number(s.value.box.min.z)
      << "\" max=\"" << number(s.value.box.max.x) << " " << number(s.value.box.max.y) << " "
      << number(s.value.box.max.z) << "\">";
  // One element for each face type in the summary, with the number of faces of that type.
  for (const auto& [type, count] : s.value.facesByType)
    out << "<faceType code=\"" << type << "\" count=\"" << count << "\"/>";
  out << hostPatternRecordsXml(*part);
  out << "</geometry>";
  // The summary is handed over before the STEP file is written, so it is filled in even when that
  // write fails.
  summaryXml = out.str();
  // A part with no solids has a summary but no STEP file.
  if (s.value.solids == 0) return true;
  const auto w = part->kernel->writeStep(stepPath.string(), hostPartStepLook(*part, hostStepProductName(stepPath)));
  if (!w.ok()) {
    error = w.message.empty() ? "The STEP file cannot be written" : w.message;
    return false;
  }
  return true;
}
