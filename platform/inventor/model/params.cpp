// Feature dimensions, suppression conditions, parameters exposed as document properties, and the
// parameters' part of the save form.
#include "platform/inventor/model/params.h"

#include <algorithm>
#include <pugixml.hpp>
#include <sstream>

#include "platform/inventor/model/application.h"

// Connects a part's parameters to what surrounds them: the features they drive, the document's
// user-defined properties and the save form. The wrapper objects hold ids and look the records up
// in the part model at each call, so they notice when a feature or parameter has gone. A change
// goes to the model first, then to the exposed properties, and last marks the document dirty. The
// sync can be run at any time and repeated, since it overwrites the property it finds under a
// parameter's name.
extern const hostClassS kHostClass_FeatureDimensions;
extern const hostClassS kHostClass_FeatureDimension;

namespace {

// Internal name by which userDefinedSet() finds the property set; the comparison ignores ASCII
// case.
constexpr const char16_t* kUserDefinedSet = u"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}";

bool sameNoCase(std::u16string_view a, std::u16string_view b) {
  auto low = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) { return low(x) == low(y); });
}

// The pointer leads into the document's own list, so it must not be kept across a change to that
// list. Null when the document has no such set.
hostPropertySetS* userDefinedSet(hostDocumentC& doc) {
  for (hostPropertySetS& s : doc.model().sets)
    if (sameNoCase(s.internalName, kUserDefinedSet)) return &s;
  return nullptr;
}

// A database value in the document's units: lengths in its length unit, angles in degrees unless
// the document measures them in radians.
double inDocumentUnits(const hostDocumentC& doc, double value, hostUnitKindE kind) {
  hostDocumentC& d = const_cast<hostDocumentC&>(doc);
  if (kind == hostUnitKindE::length) {
    // Division turns a database length into document units: with a factor of 0.1, 2.5 becomes 25.
    // A factor of 0 leaves the value as it is instead of dividing by zero.
    const double f = hostLengthUnitFactor(d.model().lengthUnits);
    return f != 0.0 ? value / f : value;
  }
  if (kind == hostUnitKindE::angle && d.model().angleUnits != kUnitsRadian) return value * 180.0 / 3.141592653589793;
  return value;
}

const char* kindName(hostUnitKindE kind) {
  return kind == hostUnitKindE::length ? "length" : kind == hostUnitKindE::angle ? "angle" : "unitless";
}

}  // namespace

int32_t hostLengthUnitOfText(std::u16string_view text) {
  struct unitS {
    const char16_t* name;
    int32_t code;
  };
  static const unitS units[] = {{u"mm", hostUnitMillimeter}, {u"cm", hostUnitCentimeter}, {u"m", hostUnitMeter},
                                {u"in", hostUnitInch},       {u"inch", hostUnitInch},     {u"ft", hostUnitFoot}};
  // The whole text must match, so a text with a blank around the unit gives 0.
  for (const unitS& u : units)
    if (sameNoCase(text, u.name)) return u.code;
  return 0;
}

// ---- feature dimensions ----

hostFeatureDimensionsC::hostFeatureDimensionsC(hostDocumentC& doc, hostIdT feature)
    : hostPartCollectionC(kHostClass_FeatureDimensions, doc), m_feature(feature) {}

void hostFeatureDimensionsC::checkAlive() const {
  // The base check comes first: part() needs an open document before the feature can be looked up.
  hostPartCollectionC::checkAlive();
  if (!part().model.feature(m_feature)) throw hostErrorC(E_FAIL, kHostDeletedText);
}

std::vector<hostIdT> hostFeatureDimensionsC::ids() const {
  const hostFeatureS* f = part().model.feature(m_feature);
  if (!f) throw hostErrorC(E_FAIL, kHostDeletedText);
  return f->parameters;
}

// Makes a new object for each request; two requests for one dimension give two objects that read
// the same parameter.
hostObjectC* hostFeatureDimensionsC::objectOf(hostIdT id) { return new hostFeatureDimensionC(doc(), m_feature, id); }

hostFeatureDimensionC::hostFeatureDimensionC(hostDocumentC& doc, hostIdT feature, hostIdT parameter)
    : hostPartObjectC(kHostClass_FeatureDimension, doc), m_feature(feature), m_parameter(parameter) {}

// The dimension lives while the feature and the parameter both exist and the feature still lists
// the parameter. A parameter that has left the feature ends the dimension even if it is still in
// the model.
bool hostFeatureDimensionC::alive() const {
  const hostFeatureS* f = model().feature(m_feature);
  return f && model().parameter(m_parameter) &&
         std::find(f->parameters.begin(), f->parameters.end(), m_parameter) != f->parameters.end();
}

void hostFeatureDimensionC::getParameter(hostCallC& call) { call.setResultObject(hostParameterObject(doc(), m_parameter)); }

void hostFeatureDimensionC::getDimensionType(hostCallC& call) {
  const hostUnitKindE kind = model().parameter(m_parameter)->kind;
  call.setResult(kind == hostUnitKindE::length  ? hostFeatureDimensionLinear
                 : kind == hostUnitKindE::angle ? hostFeatureDimensionAngular
                                                : hostFeatureDimensionCount);
}

// ---- feature members: dimensions, suppression condition, the feature interface ----

void hostPartFeatureC::getFeatureDimensions(hostCallC& call) {
  call.setResultObject(new hostFeatureDimensionsC(doc(), m_id));
}

// Takes the parameter, the comparison code and the value to compare with. The document is compared
// because an id has a meaning just within its own model: the same number could be a different
// parameter elsewhere.
void hostPartFeatureC::SetSuppressionCondition(hostCallC& call) {
  auto* p = dynamic_cast<hostParameterC*>(call.object<hostObjectC>(0));
  if (!p) throw hostErrorC(E_INVALIDARG, "A parameter is needed");
  if (&p->doc() != &doc()) throw hostErrorC(E_INVALIDARG, "The parameter belongs to another document");
  if (!model().parameter(p->id())) throw hostErrorC(E_FAIL, kHostDeletedText);
  const VARIANT& v = call.arg(2);
  std::string value;
  // Text is kept as written, while other types are converted to a double and stored as its
  // shortest text. The model thus receives a string in both cases.
  if (v.vt == VT_BSTR) {
    value = hostUtf8(v.bstrVal ? std::u16string_view(v.bstrVal) : std::u16string_view());
  } else {
    _variant_t d;
    if (FAILED(VariantChangeType(&d, &v, 0, VT_R8))) throw hostErrorC(E_INVALIDARG, "The condition needs a value");
    value = hostShortestNumber(d.dblVal);
  }
  hostCheck(model().setSuppressionCondition(m_id, p->id(), call.i4(1), value));
  doc().markDirty();
}

HRESULT hostPartFeatureC::queryExtra(REFIID riid, void** object) {
  // The feature interface the dimensions are read through.
  if (riid == kHostClass_FeatureDimensions.iid) {
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  return hostPartObjectC::queryExtra(riid, object);
}

// ---- exposed parameters ----

void hostParameterC::getExposedAsProperty(hostCallC& call) { call.setResult(model().parameter(m_id)->exposed); }

void hostParameterC::putExposedAsProperty(hostCallC& call) {
  const bool on = call.flag(0);
  const hostParameterS* p = model().parameter(m_id);
  // Setting the state it already has changes nothing and does not mark the document dirty.
  if (p->exposed == on) return;
  const std::u16string name = hostUtf16(p->name);
  hostCheck(model().setParameterExposed(m_id, on));
  // The flag is already off in the model here. If it were still on, the sync below would create
  // the dropped property again.
  if (!on) hostDropExposedProperty(doc(), name);
  hostSyncExposedParameters(doc());
  doc().markDirty();
}

void hostSyncExposedParameters(hostDocumentC& doc) {
  hostPartS* part = doc.partState();
  if (!part) return;
  hostPropertySetS* set = nullptr;
  for (hostIdT id : part->model.parameters()) {
    const hostParameterS* p = part->model.parameter(id);
    if (!p->exposed) continue;
    const auto value = part->model.parameterValue(id);
    if (!value) continue;  // a parameter it reads was deleted: the property keeps its last value
    // Looked up at the first exposed parameter that has a value, so a part with none needs no such
    // set. Without the set there is nowhere to write and the sync ends.
    if (!set && !(set = userDefinedSet(doc))) return;
    const std::u16string name = hostUtf16(p->name);
    const _variant_t shown(inDocumentUnits(doc, value.value, p->kind));
    // The name is the one link between parameter and property, which is why a rename has to drop
    // the old property. One that is found keeps its key and id and changes just its value.
    auto it = std::find_if(set->properties.begin(), set->properties.end(), [&](const hostPropertyS& q) { return q.name == name; });
    if (it != set->properties.end()) {
      it->value = shown;
      continue;
    }
    hostPropertyS q;
    q.key = doc.newKey();
    q.name = name;
    q.id = set->nextId++;
    q.value = shown;
    set->properties.push_back(std::move(q));
  }
}

void hostDropExposedProperty(hostDocumentC& doc, const std::u16string& name) {
  hostPropertySetS* set = userDefinedSet(doc);
  if (!set) return;
  auto& props = set->properties;
  props.erase(std::remove_if(props.begin(), props.end(), [&](const hostPropertyS& p) { return p.name == name; }), props.end());
}

// ---- save form ----

std::string hostPartParametersXml(const hostDocumentC& doc) {
  const hostPartS* part = doc.partState();
  if (!part) return {};
  const hostPartModelC& m = part->model;
  pugi::xml_document xml;
  pugi::xml_node params = xml.append_child("parameters");
  for (hostIdT id : m.parameters()) {
    const hostParameterS* p = m.parameter(id);
    const auto value = m.parameterValue(id);
    pugi::xml_node e = params.append_child("parameter");
    e.append_attribute("name") = p->name.c_str();
    e.append_attribute("expression") = p->expression.c_str();
    // Written in database units, not the document's, and left empty when the parameter cannot be
    // evaluated. The temporary string lives to the end of the statement, by which time pugixml has
    // copied it.
    e.append_attribute("value") = value ? hostShortestNumber(value.value).c_str() : "";
    e.append_attribute("kind") = kindName(p->kind);
    // Owner 0 marks a user parameter; the others belong to what made them.
    e.append_attribute("user") = p->owner == 0 ? 1 : 0;
    e.append_attribute("unit") = p->lengthUnit;
    e.append_attribute("exposed") = p->exposed ? 1 : 0;
  }
  pugi::xml_node conditions = xml.append_child("suppressionConditions");
  for (const auto& f : m.featureRecords()) {
    const hostParameterS* p = f->conditionParameter ? m.parameter(f->conditionParameter) : nullptr;
    // A feature without a condition, or whose condition parameter is gone, gets no entry.
    if (!p) continue;
    pugi::xml_node e = conditions.append_child("condition");
    e.append_attribute("feature") = f->name.c_str();
    e.append_attribute("parameter") = p->name.c_str();
    e.append_attribute("comparison") = f->conditionComparison;
    e.append_attribute("value") = f->conditionValue.c_str();
    e.append_attribute("suppressed") = f->suppressed ? 1 : 0;
  }
  std::ostringstream out;
  // Raw and without a declaration, so the two sibling elements can be placed inside a larger
  // document.
  xml.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return out.str();
}
