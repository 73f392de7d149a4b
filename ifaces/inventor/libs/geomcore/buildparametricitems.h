#pragma once
// The primitives of a parametric part: one host solid per feature of the root model (sphere,
// cylinder, cuboid, cube, cones, tori), sketched on a plane at the feature's location, and the
// variant table around them: one column per host parameter whose value differs between the model
// instances (variants), the document's attributes as custom properties, ident pieces and columns,
// and a suppression parameter for a feature some variants lack.
//
// Document lengths are turned into host lengths (cm) by the document unit: "in" (design unit base
// 25.4) by 2.54, anything else as millimetres by 0.1. Table values are written in document units
// followed by " mm" or " in" (bare numbers without a known unit).
//
// Host errors leave as _com_error; nothing added so far is taken back.
#include <unordered_map>
#include <vector>

#include "KorvMetaApi/modelparam/m3dparamdocument.h"
#include "KorvMetaApi/modelparam/m3dparamfeatvec.h"
#include "KorvMetaApi/modelparam/m3dparamlocation.h"
#include "KorvMetaApi/modelparam/m3dparammodel.h"
#include "KorvMetaApi/modelparam/m3dparammodelinst.h"
#include "ifaces/inventor/libs/geomcore/excelwrapper.h"
#include "inventor/wrappers.h"

namespace InvParametric {

// A table column: entry 0 the header (row 1), entry k the value of variant k (row k + 1).
using variantColumnC = pageMemC<_bstr_t>;
// True when the column has a header and at least two values and some value from the second on
// differs from the first (case-sensitive).
bool valuesDiffer(const variantColumnC& column);
// Puts `text` in front (later entries move up by one).
void insertFront(variantColumnC& column, const _bstr_t& text);

// The variants of a model, indexed once: the model instances in order and, per instance, its
// feature and attribute instances by name, so that a table cell costs no search.
class variantIndexC {
 public:
  explicit variantIndexC(m3dParamModelC model);
  int32_t count() const noexcept { return static_cast<int32_t>(m_instances.size()); }
  m3dParamModelInstanceC& instance(int32_t i) { return m_instances[static_cast<size_t>(i)]; }
  // The feature's (attribute's) instance in variant i; a view without node when it has none.
  m3dParamFeatureInstanceC featureInstance(int32_t i, const mzComStringC& name);
  m3dParamAttributeInstanceC attributeInstance(int32_t i, const mzComStringC& name);

 private:
  std::vector<m3dParamModelInstanceC> m_instances;
  std::vector<std::unordered_map<std::u16string, metaTreePtrT>> m_features, m_attributes;
};

// The instance variant i holds of the feature (by its name), else that of the first variant, else
// the feature's first instance.
m3dParamFeatureInstanceC featureInstanceFor(variantIndexC& variants, m3dParamFeatureC& feature,
                                            const mzComStringC& name, int32_t variant);
// The column [header, value of the element in variant 1, ...]: the value times the factor as the
// platform's number text, then " " and the unit when there is one. One indexed look-up per cell.
variantColumnC parameterColumn(variantIndexC& variants, m3dParamFeatureC& feature, const _bstr_t& header,
                               const mzComStringC& element, const mzComStringC& unit, double factor);

// The host length of one document unit and the unit text of a document.
struct documentUnitS {
  mzComStringC unit;  // "mm", "in" or empty
  double scale = 0.1;
};
documentUnitS documentUnitOf(m3dParamDocumentC document);

class InvParametricFeature {
 public:
  // Binds the feature; `variants` (the root model's, shared by the build) is made here when null.
  InvParametricFeature(const m3dParamFeatureC& feature, inventor::TransientGeometryPtr geometry,
                       inventor::TransientObjectsPtr transientObjects, variantIndexC* variants = nullptr);
  virtual ~InvParametricFeature();
  InvParametricFeature(const InvParametricFeature&) = delete;
  InvParametricFeature& operator=(const InvParametricFeature&) = delete;

  // Builds the primitive and writes its columns; true. Host failures are thrown.
  virtual bool create(const inventor::PartComponentDefinitionPtr& def, excelWrapperC& table) = 0;

  // 20482 (removes material) when the vector's "Negative" is non-zero, else 20481.
  int32_t operationCode();
  const mzComStringC& unit() const noexcept { return m_unit; }
  double scale() const noexcept { return m_scale; }

 protected:
  // The plane the cylinder, cuboids and cones sketch on: a coordinate system's XY plane when the
  // location differs between the variants, else a fixed work plane at the location.
  inventor::WorkPlanePtr createBasePlane(const inventor::PartComponentDefinitionPtr& def);
  inventor::UserCoordinateSystemPtr createPlacementObject(const inventor::PartComponentDefinitionPtr& def,
                                                          m3dParamLocationC location);
  void setPlacementOffsets(double x, double y, double z);
  bool locationVaries();
  bool computeLocationVaries();
  // The instance variant i holds of this feature, else that of the first variant, else the
  // feature's first instance.
  m3dParamFeatureInstanceC instanceFor(int32_t variant);

  // A column of the element's value in every variant, times the factor, with the unit; written
  // when the values differ.
  void writeParameterColumn(excelWrapperC& table, const _bstr_t& name, const mzComStringC& element,
                            const mzComStringC& unit, double factor);
  void writePlacementColumns(const inventor::PartComponentDefinitionPtr& def, excelWrapperC& table);
  // "IsSuppressed" when some variant lacks the feature; true when it was attached.
  bool attachSuppression(excelWrapperC& table, const inventor::PartComponentDefinitionPtr& def,
                         const inventor::PartFeaturePtr& hostFeature);
  // The entity dimension's parameter name.
  _bstr_t addDimensionParameterName(const inventor::PlanarSketchPtr& sketch, const inventor::hostPtrC& entity,
                                    const inventor::Point2dPtr& textPoint);
  // The feature's own parameter driving `value` (host units): the first of its parameters (after a
  // suppression parameter) holding it, else entry `fallback`.
  _bstr_t featureParameterName(const inventor::PartFeaturePtr& hostFeature, double value, int32_t fallback,
                               bool suppressed);
  // Undoes the constructor's scaling (once).
  void scaleBack();

  // Sketch helpers.
  inventor::PlanarSketchPtr newSketch(const inventor::PartComponentDefinitionPtr& def, const inventor::hostPtrC& plane);
  inventor::Point2dPtr locationInSketch(const inventor::PlanarSketchPtr& sketch, double x, double y, double z);
  inventor::Point2dPtr point2d(double x, double y);
  bool hasDouble(const mzComStringC& name);

  m3dParamFeatureC m_feature;
  m3dParamFeatureInstanceC m_instance;
  m3dParamLocationC m_location;
  m3dParamFeatureVectorC m_vector;
  inventor::UserCoordinateSystemPtr m_placement;
  inventor::TransientGeometryPtr m_geometry;
  inventor::TransientObjectsPtr m_transientObjects;
  mzComStringC m_unit;
  double m_scale = 0.1;
  bool m_scaled = false;
  variantIndexC* m_variants = nullptr;
  std::unique_ptr<variantIndexC> m_ownVariants;
  mzComStringC m_name;
  bool m_locationVaries = false;
  int32_t m_operation = 20481;
};

class InvParametricSphere : public InvParametricFeature {
 public:
  using InvParametricFeature::InvParametricFeature;
  bool create(const inventor::PartComponentDefinitionPtr& def, excelWrapperC& table) override;
};
class InvParametricCylinder : public InvParametricFeature {
 public:
  using InvParametricFeature::InvParametricFeature;
  bool create(const inventor::PartComponentDefinitionPtr& def, excelWrapperC& table) override;
};
class InvParametricCuboid : public InvParametricFeature {
 public:
  using InvParametricFeature::InvParametricFeature;
  bool create(const inventor::PartComponentDefinitionPtr& def, excelWrapperC& table) override;

 protected:
  bool createCuboidGeometry(const inventor::PartComponentDefinitionPtr& def, excelWrapperC& table,
                            const mzComStringC& heightName, const mzComStringC& widthName,
                            const mzComStringC& depthName);
};
class InvParametricCube : public InvParametricCuboid {
 public:
  using InvParametricCuboid::InvParametricCuboid;
  bool create(const inventor::PartComponentDefinitionPtr& def, excelWrapperC& table) override;
};
class InvParametricTruncatedCone : public InvParametricFeature {
 public:
  using InvParametricFeature::InvParametricFeature;
  bool create(const inventor::PartComponentDefinitionPtr& def, excelWrapperC& table) override;

 protected:
  bool createConeGeometry(const inventor::PartComponentDefinitionPtr& def, excelWrapperC& table);
};
class InvParametricCone : public InvParametricTruncatedCone {
 public:
  using InvParametricTruncatedCone::InvParametricTruncatedCone;
  bool create(const inventor::PartComponentDefinitionPtr& def, excelWrapperC& table) override;
};
class InvParametricTorusSegment : public InvParametricFeature {
 public:
  using InvParametricFeature::InvParametricFeature;
  bool create(const inventor::PartComponentDefinitionPtr& def, excelWrapperC& table) override;

 protected:
  bool createTorusGeometry(const inventor::PartComponentDefinitionPtr& def, excelWrapperC& table);
};
class InvParametricTorus : public InvParametricTorusSegment {
 public:
  using InvParametricTorusSegment::InvParametricTorusSegment;
  bool create(const inventor::PartComponentDefinitionPtr& def, excelWrapperC& table) override;
};
class InvParametricRectangularTorusSegment : public InvParametricTorusSegment {
 public:
  using InvParametricTorusSegment::InvParametricTorusSegment;
  bool create(const inventor::PartComponentDefinitionPtr& def, excelWrapperC& table) override;
};
class InvParametricRectangularTorus : public InvParametricRectangularTorusSegment {
 public:
  using InvParametricRectangularTorusSegment::InvParametricRectangularTorusSegment;
  bool create(const inventor::PartComponentDefinitionPtr& def, excelWrapperC& table) override;
};

// The feature types that have a primitive, in lower case.
std::vector<mzComStringC> parametricPrimitiveTypes();
// The primitive for a feature type (compared in lower case), or null for any other type. A feature
// of such a type outside a model of a parametric document is refused (errorC naming the item and
// the owner it needs).
std::unique_ptr<InvParametricFeature> makeParametricPrimitive(const m3dParamFeatureC& feature,
                                                              const inventor::TransientGeometryPtr& geometry,
                                                              const inventor::TransientObjectsPtr& transientObjects,
                                                              variantIndexC* variants);

// The document's attributes: "mident" (any case), when it differs between the variants, as
// numbered ident properties "KORV_IDENT_<n>" and their columns; every other attribute as a custom
// property and, when it differs, a column "<name> [Custom]".
void writeDocumentAttributes(const inventor::PartComponentDefinitionPtr& def, excelWrapperC& table,
                             m3dParamDocumentC document, const inventor::PropertySetsPtr& propertySets,
                             variantIndexC& variants);
// Moves the next piece (up to 100 characters, a trailing run of "=" and "'" kept with it, quoted)
// of every remaining ident into the column, one entry per variant (empty for an ident used up);
// true when some ident had a piece left.
bool splitIdentPieces(pageMemC<mzComStringC>& remaining, variantColumnC& column);

}  // namespace InvParametric
