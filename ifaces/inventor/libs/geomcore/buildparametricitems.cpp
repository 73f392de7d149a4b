// The parametric feature base, the variant table and the document attributes of a parametric part.
#include "ifaces/inventor/libs/geomcore/buildparametricitems.h"

#include "KorvMetaApi/modelparam/m3dparamrefs.h"
#include "ifaces/inventor/libs/geomcore/build3ditems.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"

using namespace inventor;

namespace InvParametric {

namespace {

// The host holds angles in radians and the table wants degrees, so writePlacementColumns converts
// with this.
constexpr double kPi = 3.141592653589793;
// Number of characters in an ident piece before splitIdentPieces lengthens it; a piece can
// therefore be longer than this, but only the last one of an ident is shorter.
constexpr int32_t kIdentPiece = 100;

_bstr_t bstrOf(const mzComStringC& s) { return s.toBstr(); }

// The platform's text of a number.
_bstr_t numberText(double value) { return static_cast<_bstr_t>(_variant_t(value)); }

// The key keeps the case of the name, so look-ups by feature or attribute name are case-sensitive.
std::u16string keyOf(const mzComStringC& s) { return s.toStdWString(); }

}  // namespace

// Entry 0 is the header and takes no part: ["d0", "10 mm", "10 mm", "12 mm"] gives true, ["d0",
// "10 mm"] gives false because one value has nothing to differ from. The comparison is on the
// finished text, so unit and number format count too.
bool valuesDiffer(const variantColumnC& column) {
  if (column.count() < 3) return false;
  // A _bstr_t without a string returns a null pointer and length 0; the empty literal stands in
  // for it, so null and empty text compare as equal.
  const std::u16string first(column[1].GetBSTR() ? column[1].GetBSTR() : u"", column[1].length());
  for (int32_t i = 2; i < column.count(); ++i) {
    const std::u16string v(column[i].GetBSTR() ? column[i].GetBSTR() : u"", column[i].length());
    if (v != first) return true;
  }
  return false;
}

void insertFront(variantColumnC& column, const _bstr_t& text) {
  column.add(_bstr_t());
  // Runs from the end to the front so that each entry is copied before it is overwritten; the
  // other direction would spread the first entry over the whole column. An empty column skips the
  // loop and ends up with just the text.
  for (int32_t i = column.count() - 1; i > 0; --i) column[i] = column[i - 1];
  column[0] = text;
}

// ---- the variants -------------------------------------------------------------------------------

variantIndexC::variantIndexC(m3dParamModelC model) {
  const int32_t n = model.getInstanceCount();
  m_instances.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) m_instances.push_back(model.getInstance(i));
  // Both map vectors get one entry per instance, also for an instance without features or
  // attributes, so one index is valid in all three vectors.
  m_features.resize(m_instances.size());
  m_attributes.resize(m_instances.size());
  for (size_t i = 0; i < m_instances.size(); ++i) {
    m3dParamModelInstanceC& mi = m_instances[i];
    const int32_t features = mi.getFeatureInstanceCount();
    for (int32_t k = 0; k < features; ++k) {
      m3dParamFeatureInstanceC fi = mi.getFeatureInstance(k);
      if (!fi.getNode()) continue;
      // The map holds the tree node and not a view; featureInstance makes a new view on it at
      // every look-up. The nodes belong to the model's tree, which must outlive this index.
      m_features[i].emplace(keyOf(fi.getFeatureName()), fi.getNode());  // the first of a name wins
    }
    const int32_t attributes = mi.getAttributeInstanceCount();
    for (int32_t k = 0; k < attributes; ++k) {
      m3dParamAttributeInstanceC ai = mi.getAttributeInstance(k);
      if (!ai.getNode()) continue;
      // As with the features, emplace leaves an existing entry alone, so the first attribute of a
      // name is the one found.
      m_attributes[i].emplace(keyOf(ai.getAttributeName()), ai.getNode());
    }
  }
}

m3dParamFeatureInstanceC variantIndexC::featureInstance(int32_t i, const mzComStringC& name) {
  // An index outside the variants is answered like a missing feature, with a view without node, so
  // callers test getNode() in both cases.
  if (i < 0 || i >= count()) return {};
  auto& map = m_features[static_cast<size_t>(i)];
  const auto at = map.find(keyOf(name));
  return at == map.end() ? m3dParamFeatureInstanceC() : m3dParamFeatureInstanceC(at->second, 0);
}

m3dParamAttributeInstanceC variantIndexC::attributeInstance(int32_t i, const mzComStringC& name) {
  if (i < 0 || i >= count()) return {};
  auto& map = m_attributes[static_cast<size_t>(i)];
  const auto at = map.find(keyOf(name));
  return at == map.end() ? m3dParamAttributeInstanceC() : m3dParamAttributeInstanceC(at->second, 0);
}

documentUnitS documentUnitOf(m3dParamDocumentC document) {
  documentUnitS u;
  metaObjectC prefs = document.getDocumentPreferences();
  const double base = prefs.getNode() ? metaObjDoubleC(prefs.getOrCreateChild("DESIGNUNITBASE"), 0).get() : 0.0;
  // Both bases are compared exactly. Base 1 keeps the default scale, so 10 mm become 1 cm; with
  // 25.4, 2 in become 5.08 cm. Any other base, or a document without preferences, leaves the unit
  // text empty and the scale at 0.1.
  if (base == 1.0) u.unit = mzComStringC("mm");
  if (base == 25.4) {
    u.unit = mzComStringC("in");
    u.scale = 2.54;  // an inch document's values are inches: its host geometry too
  }
  return u;
}

// ---- the feature base ---------------------------------------------------------------------------

InvParametricFeature::InvParametricFeature(const m3dParamFeatureC& feature, TransientGeometryPtr geometry,
                                           TransientObjectsPtr transientObjects, variantIndexC* variants)
    : m_feature(feature.getNode(), 0), m_geometry(std::move(geometry)), m_transientObjects(std::move(transientObjects)),
      m_variants(variants) {
  m3dParamDocumentC document = m_feature.getDocument();
  if (!m_variants) {
    // An index made here is owned by the feature and lives as long as it does; one passed in is
    // only pointed to and must outlive the feature. Either way m_variants is set before
    // instanceFor uses it.
    m_ownVariants = std::make_unique<variantIndexC>(m_feature.getModelByRef());
    m_variants = m_ownVariants.get();
  }
  const documentUnitS u = documentUnitOf(document);
  m_unit = u.unit;
  m_scale = u.scale;
  m_name = m_feature.getName();
  // The solid is built from the first variant's instance; the other variants reach the part only
  // through the table columns.
  m_instance = instanceFor(0);
  // Read before scaling: scaling re-points the instance at a scaled copy of its location (so its
  // reference would differ from the other variants'), and "Negative" is no length.
  m_locationVaries = computeLocationVaries();
  // The cast drops the fraction before the test, so a value strictly between -1 and 1 counts as
  // zero and joins.
  m_operation = static_cast<int32_t>(m_instance.getFeatureVectorByRef().getDouble(mzComStringC("Negative"))) != 0
                    ? kHostCut
                    : kHostJoin;
  m_instance.scale(m_scale);
  m_scaled = true;
  // Fetched after the scaling, so that the location and the vector the primitives build from are
  // in host lengths.
  m_location = m_instance.getLocationByRef();
  m_vector = m_instance.getFeatureVectorByRef();
}

InvParametricFeature::~InvParametricFeature() = default;

// A variant that lacks the feature still gets a value from the fallbacks, so every column has an
// entry for every row. That hides the gap, which is why attachSuppression asks the index directly.
m3dParamFeatureInstanceC featureInstanceFor(variantIndexC& variants, m3dParamFeatureC& feature,
                                            const mzComStringC& name, int32_t variant) {
  m3dParamFeatureInstanceC found = variants.featureInstance(variant, name);
  if (found.getNode()) return found;
  found = variants.featureInstance(0, name);
  if (found.getNode()) return found;
  return feature.getInstance(0);
}

// With factor 2 and unit "mm", a radius of 12.5 gives the cell "25 mm", which is how a radius in
// the model can feed a diameter in the host.
variantColumnC parameterColumn(variantIndexC& variants, m3dParamFeatureC& feature, const _bstr_t& header,
                               const mzComStringC& element, const mzComStringC& unit, double factor) {
  variantColumnC column;
  column.add(header);
  const _bstr_t unitText = unit.isEmpty() ? _bstr_t(u"") : _bstr_t(u" ") + bstrOf(unit);
  const mzComStringC name = feature.getName();
  for (int32_t i = 0; i < variants.count(); ++i) {
    m3dParamFeatureVectorC v = featureInstanceFor(variants, feature, name, i).getFeatureVectorByRef();
    column.add(numberText(v.getDouble(element) * factor) + unitText);
  }
  return column;
}

m3dParamFeatureInstanceC InvParametricFeature::instanceFor(int32_t variant) {
  return featureInstanceFor(*m_variants, m_feature, m_name, variant);
}

void InvParametricFeature::scaleBack() {
  if (!m_scaled) return;
  // Multiplies by the reciprocal: 25 mm scaled by 0.1 is 2.5, and times 10 it is 25 again. The
  // flag keeps a second call from enlarging the values once more.
  m_instance.scale(1.0 / m_scale);
  m_scaled = false;
}

int32_t InvParametricFeature::operationCode() { return m_operation; }

bool InvParametricFeature::hasDouble(const mzComStringC& name) { return m_vector.getElementIndex(name) >= 0; }

bool InvParametricFeature::locationVaries() { return m_locationVaries; }

// Compares the references and not the coordinates, so two locations with equal values under
// different references count as varying. It looks at the feature's own instances; with fewer than
// two there is nothing to compare.
bool InvParametricFeature::computeLocationVaries() {
  const int32_t n = m_feature.getInstanceCount();
  if (n < 2) return false;
  const int32_t first = m_feature.getInstance(0).getLocationRef();
  for (int32_t i = 1; i < n; ++i)
    if (m_feature.getInstance(i).getLocationRef() != first) return true;
  return false;
}

UserCoordinateSystemPtr InvParametricFeature::createPlacementObject(const PartComponentDefinitionPtr& def,
                                                                    m3dParamLocationC location) {
  MatrixPtr m = matrixToHostMatrix(location.getMatrix(), m_geometry);
  UserCoordinateSystemsPtr systems = def.UserCoordinateSystems();
  UserCoordinateSystemDefinitionPtr definition = systems.CreateDefinition();
  // The transformation goes into the definition first, because Add creates the coordinate system
  // from what the definition holds at that moment.
  definition.putTransformation(m);
  return systems.Add(definition);
}

// Needs m_placement to be set, and the values in host lengths; createBasePlane passes the scaled
// location.
void InvParametricFeature::setPlacementOffsets(double x, double y, double z) {
  m_placement.XOffset().putValue(x);
  m_placement.YOffset().putValue(y);
  m_placement.ZOffset().putValue(z);
}

WorkPlanePtr InvParametricFeature::createBasePlane(const PartComponentDefinitionPtr& def) {
  if (locationVaries()) {
    // Keeping the coordinate system in m_placement is what later makes writePlacementColumns write
    // anything: its offsets and angles are the parameters the table can drive. The fixed work
    // plane below leaves m_placement null.
    m_placement = createPlacementObject(def, m_location);
    setPlacementOffsets(m_location.getX(), m_location.getY(), m_location.getZ());
    return m_placement.XYPlane();
  }
  return workPlaneFromMatrix(m_location.getMatrix(), def.WorkPlanes(), m_geometry, true);
}

PlanarSketchPtr InvParametricFeature::newSketch(const PartComponentDefinitionPtr& def, const hostPtrC& plane) {
  PlanarSketchPtr sketch = def.Sketches().Add(plane, false);
  // The sketch is handed back with its updates still deferred, so geometry can be added without a
  // solve after each step; it is not switched back here.
  sketch.putDeferUpdates(true);
  return sketch;
}

Point2dPtr InvParametricFeature::locationInSketch(const PlanarSketchPtr& sketch, double x, double y, double z) {
  return addHostPoint(sketch, x, y, z, m_geometry);
}

Point2dPtr InvParametricFeature::point2d(double x, double y) { return m_geometry.CreatePoint2d(x, y); }

void InvParametricFeature::writeParameterColumn(excelWrapperC& table, const _bstr_t& name, const mzComStringC& element,
                                                const mzComStringC& unit, double factor) {
  variantColumnC column = parameterColumn(*m_variants, m_feature, name, element, unit, factor);
  // A value equal in all variants gets no column: the geometry already carries it for every row.
  if (valuesDiffer(column)) table.appendColumn(column);
}

// Offsets are read from the locations and angles are worked out by the host. The first variant's
// location is the one the constructor scaled, so scaleBack has to run before this, or its row
// would be in host lengths while the others are in document units.
void InvParametricFeature::writePlacementColumns(const PartComponentDefinitionPtr& def, excelWrapperC& table) {
  if (!m_placement) return;
  ParameterPtr params[6] = {m_placement.XOffset(), m_placement.YOffset(), m_placement.ZOffset(),
                            m_placement.XAngle(),  m_placement.YAngle(),  m_placement.ZAngle()};
  variantColumnC columns[6];
  for (int k = 0; k < 6; ++k) columns[k].add(params[k].Name());
  // A temporary coordinate system: given each variant's matrix in turn, it lets the host work out
  // the three angles in its own convention, without moving the real placement.
  UserCoordinateSystemPtr probe = createPlacementObject(def, instanceFor(0).getLocationByRef());
  const _bstr_t unitText = m_unit.isEmpty() ? _bstr_t(u"") : _bstr_t(u" ") + bstrOf(m_unit);
  for (int32_t i = 0; i < m_variants->count(); ++i) {
    m3dParamLocationC location = instanceFor(i).getLocationByRef();
    columns[0].add(numberText(location.getX()) + unitText);
    columns[1].add(numberText(location.getY()) + unitText);
    columns[2].add(numberText(location.getZ()) + unitText);
    probe.putTransformation(matrixToHostMatrix(location.getMatrix(), m_geometry));
    // Read again after each new transformation, as the angles belong to the variant just set. A
    // value of pi/2 becomes "90 deg".
    ParameterPtr angles[3] = {probe.XAngle(), probe.YAngle(), probe.ZAngle()};
    for (int k = 0; k < 3; ++k)
      columns[3 + k].add(numberText(static_cast<double>(angles[k].Value()) * 180 / kPi) + _bstr_t(u" deg"));
  }
  // Removed before the columns are written, so that only the real placement stays in the part.
  probe.Delete(false, false);
  // Each of the six columns is judged alone: variants that differ only in X add a single column.
  for (auto& column : columns)
    if (valuesDiffer(column)) table.appendColumn(column);
}

// For three variants of which the second lacks the feature, the column is "0", "1", "0" and the
// parameter starts at 0. When no variant lacks it, neither parameter nor column is made.
bool InvParametricFeature::attachSuppression(excelWrapperC& table, const PartComponentDefinitionPtr& def,
                                             const PartFeaturePtr& hostFeature) {
  variantColumnC column;
  bool anyMissing = false;
  for (int32_t i = 0; i < m_variants->count(); ++i) {
    const bool has = m_variants->featureInstance(i, m_name).getNode() != nullptr;
    column.add(_bstr_t(has ? u"0" : u"1"));
    anyMissing = anyMissing || !has;
  }
  if (!anyMissing) return false;
  // The parameter starts with the first variant's state, in line with the geometry, which is also
  // built from the first variant.
  const bool firstLacks = m_variants->featureInstance(0, m_name).getNode() == nullptr;
  ParameterPtr parameter = def.Parameters().UserParameters().AddByValue(
      _bstr_t(u"IsSuppressed"), _variant_t(static_cast<int32_t>(firstLacks ? 1 : 0)), _variant_t(u"cm"));
  hostFeature.SetSuppressionCondition(parameter, 60417, _variant_t(u"1"));
  // The header is the name the host reports for the parameter, since the table finds the parameter
  // by that name.
  insertFront(column, parameter.Name());
  table.appendColumn(column);
  return true;
}

_bstr_t InvParametricFeature::addDimensionParameterName(const PlanarSketchPtr& sketch, const hostPtrC& entity,
                                                        const Point2dPtr& textPoint) {
  // The last argument makes this a driving dimension, so that changing its parameter from the
  // table changes the geometry.
  DimensionConstraintPtr dimension = sketch.DimensionConstraints().AddDiameter(entity, textPoint, false);
  return dimension.Parameter().Name();
}

_bstr_t InvParametricFeature::featureParameterName(const PartFeaturePtr& hostFeature, double value, int32_t fallback,
                                                   bool suppressed) {
  CollectionPtr params = hostFeature.Parameters();
  const int32_t n = params.Count();
  // Host collections count from 1. With a suppression parameter attached, entry 1 is passed over,
  // so that its 0 or 1 is not taken for a length.
  for (int32_t i = suppressed ? 2 : 1; i <= n; ++i) {
    ParameterPtr p(params.Item(i));
    // The tolerance is relative above 1 and fixed at 1e-9 below it: for 50 it is 5e-8. If two
    // parameters hold the same value, the first one is returned.
    if (std::fabs(static_cast<double>(p.Value()) - value) <= 1e-9 * std::max(1.0, std::fabs(value))) return p.Name();
  }
  // The fallback counts without the suppression parameter: fallback 1 means entry 2 when one is
  // attached.
  return ParameterPtr(params.Item(fallback + (suppressed ? 1 : 0))).Name();
}

// ---- the document attributes --------------------------------------------------------------------

namespace {

// The attribute's value in every variant (appended to the column); true when some value is not
// empty and some differs from the first variant's.
bool collectAttributeValues(m3dParamAttributeC& attribute, bool trim, variantIndexC& variants,
                            pageMemC<mzComStringC>& values) {
  const mzComStringC name = attribute.getName();
  bool anyValue = false, differs = false;
  for (int32_t i = 0; i < variants.count(); ++i) {
    // A variant without the attribute takes the first variant's value, then that of the
    // attribute's own first instance, so a missing entry does not by itself count as a difference.
    m3dParamAttributeInstanceC a = variants.attributeInstance(i, name);
    if (!a.getNode()) a = variants.attributeInstance(0, name);
    if (!a.getNode()) a = attribute.getInstance(0);
    mzComStringC value = a.getNode() ? a.getValue() : mzComStringC();
    if (trim && !value.isEmpty()) value = value.trimmed();
    anyValue = anyValue || !value.isEmpty();
    // values[0] is taken as the first variant's value, so the list must be empty on entry.
    // Trimming comes before this test; values that differ only in outer blanks are then equal.
    if (i > 0 && !(value == values[0])) differs = true;
    values.add(value);
  }
  return anyValue && differs;
}

variantColumnC columnOf(const pageMemC<mzComStringC>& values) {
  variantColumnC column;
  for (int32_t i = 0; i < values.count(); ++i) column.add(bstrOf(values[i]));
  return column;
}

void writeCustomAttribute(m3dParamAttributeC& attribute, excelWrapperC& table, const PropertySetPtr& custom,
                          variantIndexC& variants) {
  pageMemC<mzComStringC> values;
  const bool differs = collectAttributeValues(attribute, true, variants, values);
  const mzComStringC name = attribute.getName();
  variantColumnC column = columnOf(values);
  // The header goes in first, which moves the first variant's value to entry 1, where the next
  // line reads it.
  insertFront(column, bstrOf(name) + _bstr_t(u" [Custom]"));
  // The property is written even when all variants agree; the column only when they differ. Values
  // "steel" and "brass" give a property "steel" and a column with both.
  addInvProperty(bstrOf(name), _variant_t(column.count() > 1 ? column[1] : _bstr_t(u"")), custom);
  if (differs) table.appendColumn(column);
}

// The ident in pieces, each a property and a column. Only idents that differ between the
// variants are written: one equal in every variant (or none at all) writes nothing.
void writeIdentAttribute(m3dParamAttributeC& attribute, excelWrapperC& table, const PropertySetPtr& custom,
                         variantIndexC& variants) {
  pageMemC<mzComStringC> values;
  if (!collectAttributeValues(attribute, false, variants, values)) return;
  variantColumnC column;
  // Each pass takes one piece off every ident. Idents of 250 and 90 plain characters give three
  // properties: pieces of 100 and 90, then 100 and empty, then 50 and empty. The fourth call finds
  // nothing left and ends the loop, and its column of empty entries is dropped.
  for (int32_t n = 1; splitIdentPieces(values, column); ++n) {
    const _bstr_t name = _bstr_t(u"KORV_IDENT_") + numberText(n);
    insertFront(column, name + _bstr_t(u" [Custom]"));
    addInvProperty(name, _variant_t(column[1]), custom);
    table.appendColumn(column);
    // splitIdentPieces only appends, so the column must be emptied before the next pass.
    column.clear();
  }
}

}  // namespace

bool splitIdentPieces(pageMemC<mzComStringC>& remaining, variantColumnC& column) {
  pageMemC<mzComStringC> rest;
  bool any = false;
  for (int32_t i = 0; i < remaining.count(); ++i) {
    const mzComStringC& value = remaining[i];
    if (value.isEmpty()) {
      column.add(_bstr_t(u""));  // keeps the rows of the later variants in place
      rest.add(value);
      continue;
    }
    any = true;
    const int32_t length = value.length();
    int32_t cut = length;
    // The cut moves on past "=" and "'" so that the next piece does not start with one of them. In
    // an ident of 130 characters with "=" at positions 100 and 101, counted from 0, the cut is 102
    // and 28 characters remain.
    if (cut > kIdentPiece) {
      cut = kIdentPiece;
      while (cut < length && (value[cut] == u'=' || value[cut] == u'\'')) ++cut;
    }
    column.add(_bstr_t(u"\"") + bstrOf(value.left(cut)) + _bstr_t(u"\""));
    rest.add(value.mid(cut));
  }
  // Replaced only after the loop, which still reads from the old list. Used-up idents stay in it
  // as empty entries, so an index keeps meaning the same variant in every pass.
  remaining = std::move(rest);
  return any;
}

void writeDocumentAttributes(const PartComponentDefinitionPtr&, excelWrapperC& table, m3dParamDocumentC document,
                             const PropertySetsPtr& propertySets, variantIndexC& variants) {
  PropertySetPtr custom(propertySets.Item(_variant_t(u"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}")));
  const int32_t n = document.getAttributeCount();
  for (int32_t i = 0; i < n; ++i) {
    m3dParamAttributeC attribute = document.getAttribute(i);
    // Only this comparison ignores case; custom attributes keep their name as written in the
    // property and the column header.
    if (attribute.getName().toLower() == mzComStringC("mident"))
      writeIdentAttribute(attribute, table, custom, variants);
    else
      writeCustomAttribute(attribute, table, custom, variants);
  }
}

}  // namespace InvParametric
