#pragma once
// Model class registrations and node keys.
//
// The node keys are the vocabulary of the meta document format: a node whose name token is one of
// the keys below is read, written and transformed by the implementation class of its row. Two
// tables hold the vocabulary:
// - kMetaClassKeys: every model class that has a node key of its own, with its key;
// - kMetaClassRegistrations: every registration of an implementation class with the
//   interface-helper registry: the interface name it is registered under and the class through
//   which its helper converts the prototype to metaObjectC.
//
// Each model class takes its key from the table and registers itself next to its own definition:
//
//   class m3dAnnotationEdgeC : public m3dAnnotationC {
//    public:
//     META_CLASS_KEYNAME(m3dAnnotationEdgeC)            // static mzComStringC keyName()
//     ...
//   };
//   // in the class's source file:
//   META_REGISTER_HELPER(m3dAnnotationEdgeC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
//
// Both macros are checked against the tables when they are compiled, so a class cannot drift from
// its row. One helper class (Impl, Iface) registered under two names gives one helper, found
// under both (one prototype a thread); two helper classes of one implementation give two.
//
// Keys are exact, case-sensitive texts.
#include <cstdint>
#include <string_view>

#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metaregistry.h"

struct metaClassKeyS {
  const char* className;
  const char* key;
  const char* model;  // the subsystem that owns the class
};

struct metaClassRegistrationS {
  const char* key;
  const char* className;
  const char* interfaceName;     // registered under
  const char* convertedThrough;  // the helper's conversion class
};

// The interface names of the registry, in the order of their registrations' counts.
inline constexpr const char* kMetaInterfaceNames[] = {
    "m3dGeomOpBaseC", "m3dParamEntityC",        "mBaseShape2dC",         "m3dFeatGenC",
    "m3dDocumentC",   "mExtAttrBaseC",          "m2dDocumentC",          "m3dParamModelC",
    "m3dParamModelInstanceC", "mGeomRepresentationC", "mMeshDocC",   "metaObjectCustomStorageC",
    "m2dDimBaseC",  // typed casts only: nothing is registered under it
};

// Model classes with a node key of their own, ordered by key.
inline constexpr metaClassKeyS kMetaClassKeys[] = {
    {"mGeomRepAltFormatC", "ALTFMTREP", "Exchange descriptions"},
    {"m3dAnnotationCustomDimP2PC", "ANNOCUSTDIMP2P", "3D assembly and annotation model"},
    {"m3dAnnotationCustomDimRefPointC", "ANNOCUSTDIMREFPOINT", "3D assembly and annotation model"},
    {"m3dAnnotationCustomDimRefPointListC", "ANNOCUSTDIMREFPOINTS", "3D assembly and annotation model"},
    {"m3dAnnotationCustomDimViewC", "ANNOCUSTDIMVIEW", "3D assembly and annotation model"},
    {"m3dAnnotationCustomDimViewListC", "ANNOCUSTDIMVIEWLIST", "3D assembly and annotation model"},
    {"m3dAnnotationConicThreadSpecificationC", "ANNOTATIONCONTHREADSPEC", "3D assembly and annotation model"},
    {"m3dAnnotationCosSketchC", "ANNOTATIONCOSSKETCH", "3D assembly and annotation model"},
    {"m3dAnnotationCylinderThreadSpecificationC", "ANNOTATIONCYLTHREADSPEC", "3D assembly and annotation model"},
    {"m3dAnnotationEdgeC", "ANNOTATIONEDGE", "3D assembly and annotation model"},
    {"m3dAnnotationFaceC", "ANNOTATIONFACE", "3D assembly and annotation model"},
    {"m3dAnnotationPointC", "ANNOTATIONPOINT", "3D assembly and annotation model"},
    {"m3dAnnotationSetCosmeticDrawsC", "ANNOTATIONSETCOSDRAWS", "3D assembly and annotation model"},
    {"m3dAnnotationSetCustomDimC", "ANNOTATIONSETCUSTOMDIM", "3D assembly and annotation model"},
    {"m3dAnnotationSetEdgeC", "ANNOTATIONSETEDGE", "3D assembly and annotation model"},
    {"m3dAnnotationSetFaceC", "ANNOTATIONSETFACE", "3D assembly and annotation model"},
    {"m3dAnnotationSetPointC", "ANNOTATIONSETPOINT", "3D assembly and annotation model"},
    {"m3dAnnotationSetsC", "ANNOTATIONSETS", "3D assembly and annotation model"},
    {"m3dAnnotationSetThreadC", "ANNOTATIONSETTHREAD", "3D assembly and annotation model"},
    {"m3dAnnotationThreadC", "ANNOTATIONTHREAD", "3D assembly and annotation model"},
    {"m3dAnnotationThreadSpecificationContainerC", "ANNOTATIONTHREADSPEC", "3D assembly and annotation model"},
    {"mBaseArc2dC", "ARC", "2D drawing model"},
    {"m3dAsmC", "ASSEMBLY", "3D assembly and annotation model"},
    {"m3dFeatBaseC", "BASE", "3D part and feature model"},
    {"m3dBoundingBoxC", "BBOX3D", "3D assembly and annotation model"},
    {"m3dFeatBlendC", "BLEND", "3D part and feature model"},
    {"m3dFeatBlendFacesC", "BLENDFACES", "3D part and feature model"},
    {"m3dFeatBlendFacesIntersectionC", "BLENDFACESINTER", "3D part and feature model"},
    {"m3dBlendRefSurfaceC", "BLENDSURREF", "3D part and feature model"},
    {"m3dCenterLineC", "CENTER", "3D part and feature model"},
    {"mBaseCircle2dC", "CIRCLE", "2D drawing model"},
    {"m3dConnectionsC", "CONNECT", "3D assembly and annotation model"},
    {"m3dConnPointC", "CONNPOINT", "3D assembly and annotation model"},
    {"m3dFeatCutC", "CUT", "3D part and feature model"},
    {"m2dDrawingC", "DRAWING", "2D drawing model"},
    {"m3dFeatDrillingC", "DRILLING", "3D part and feature model"},
    {"mBaseEllipse2dC", "ELLIPSE", "2D drawing model"},
    {"mBaseEllipseArc2dC", "ELLIPSEARC", "2D drawing model"},
    {"mExtAttrStrC", "EXTATTRSTR", "Exchange descriptions"},
    {"mExtAttrValC", "EXTATTRVAL", "Exchange descriptions"},
    {"mExtAttrVarC", "EXTATTRVAR", "Exchange descriptions"},
    {"m3dFeatPatternC", "FEATPATTERN", "3D part and feature model"},
    {"m2dFigureC", "FIGURE", "2D drawing model"},
    {"m3dFeatPatternBaseFeatC", "FPBASEFEAT", "3D part and feature model"},
    {"m3dFeatPatternSketchC", "FPSKETCH", "3D part and feature model"},
    {"mBaseIntCrv2dC", "ICRV2D", "2D drawing model"},
    {"m3dPartItemsC", "ITEMS", "3D part and feature model"},
    {"mBaseLine2dC", "LINE", "2D drawing model"},
    {"m3dMatesC", "MATES", "3D assembly and annotation model"},
    {"m3dMemberC", "MEMBER", "3D assembly and annotation model"},
    {"mMeshAsmC", "MESHASM", "Exchange descriptions"},
    {"mMeshPartC", "MESHPART", "Exchange descriptions"},
    {"mMeshGeomRepContentC", "MESHREPCONTENT", "Exchange descriptions"},
    {"metaObjectCRCC", "MOCRC", "Meta object core"},
    {"metaObjectRefC", "MOREF", "Meta object core"},
    {"m3dParamAnnotationC", "PANNO", "Parametric catalogue model"},
    {"m3dParamAnnotationInstanceC", "PANNOI", "Parametric catalogue model"},
    {"m3dPartC", "PART", "3D part and feature model"},
    {"m3dParamAssemblyC", "PASM", "Parametric catalogue model"},
    {"m3dParamAssemblyInstanceC", "PASMI", "Parametric catalogue model"},
    {"m3dParamAttachmentC", "PATTACH", "Parametric catalogue model"},
    {"m3dParamAttachmentInstanceC", "PATTACHI", "Parametric catalogue model"},
    {"m3dParamAttributeC", "PATTR", "Parametric catalogue model"},
    {"m3dParamAttributeInstanceC", "PATTRI", "Parametric catalogue model"},
    {"m3dParamClassificationC", "PCLASS", "Parametric catalogue model"},
    {"m3dParamClassificationEntryC", "PCLASSENTRY", "Parametric catalogue model"},
    {"m3dParamClassificationEntryInstanceC", "PCLASSENTRYI", "Parametric catalogue model"},
    {"m3dParamClassificationValueC", "PCLASSVALUE", "Parametric catalogue model"},
    {"m3dParamClassificationValueInstanceC", "PCLASSVALUEI", "Parametric catalogue model"},
    {"m3dParamDocumentC", "PDOC", "Parametric catalogue model"},
    {"m3dParamFeatureVectorVector2dElementDescC", "PFEAETVECV2DESC", "Parametric catalogue model"},
    {"m3dParamFeatureVectorVector3dElementDescC", "PFEAETVECV3DESC", "Parametric catalogue model"},
    {"m3dParamFeatureC", "PFEAT", "Parametric catalogue model"},
    {"m3dParamFeatureInstanceC", "PFEATI", "Parametric catalogue model"},
    {"m3dParamFeatureVectorC", "PFEATVEC", "Parametric catalogue model"},
    {"m3dParamFeatureVectorDoubleElementDescC", "PFEATVECDDESC", "Parametric catalogue model"},
    {"m3dParamFeatureVectorDescC", "PFEATVECDESC", "Parametric catalogue model"},
    {"m3dPlaneC", "PLANE", "3D part and feature model"},
    {"m3dParamLocationC", "PLOC", "Parametric catalogue model"},
    {"m3dParamModelC", "PMODEL", "Parametric catalogue model"},
    {"m3dParamModelInstanceC", "PMODELI", "Parametric catalogue model"},
    {"mObjPoints3dC", "POINTS3D", "3D part and feature model"},
    {"m3dParamPartC", "PPART", "Parametric catalogue model"},
    {"m3dParamPartInstanceC", "PPARTI", "Parametric catalogue model"},
    {"m3dSketchC", "SKETCH", "3D part and feature model"},
    {"m3dSketchOnC", "SKETCHON", "3D part and feature model"},
    {"mBasePoint2dC", "SPOINT", "2D drawing model"},
    {"m3dFeatSweepC", "SWEEP", "3D part and feature model"},
    {"m2dTextC", "TEXT", "2D drawing model"},
    {"m3dToolDocumentC", "TOOLDOC", "3D assembly and annotation model"},
    {"m3dToolDocumentsC", "TOOLDOCS", "3D assembly and annotation model"},
    {"m3dMateTransZC", "TRANSZ", "3D assembly and annotation model"},
};

// Registrations, ordered by key.
inline constexpr metaClassRegistrationS kMetaClassRegistrations[] = {
    {"ALTFMTREP", "mGeomRepAltFormatC", "mGeomRepresentationC", "mGeomRepresentationC"},
    {"ANNOCUSTDIMP2P", "m3dAnnotationCustomDimP2PC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"ANNOCUSTDIMREFPOINT", "m3dAnnotationCustomDimRefPointC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"ANNOCUSTDIMREFPOINTS", "m3dAnnotationCustomDimRefPointListC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"ANNOCUSTDIMVIEW", "m3dAnnotationCustomDimViewC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"ANNOCUSTDIMVIEWLIST", "m3dAnnotationCustomDimViewListC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"ANNOTATIONCONTHREADSPEC", "m3dAnnotationConicThreadSpecificationC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"ANNOTATIONCOSSKETCH", "m3dAnnotationCosSketchC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"ANNOTATIONCYLTHREADSPEC", "m3dAnnotationCylinderThreadSpecificationC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"ANNOTATIONEDGE", "m3dAnnotationEdgeC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"ANNOTATIONFACE", "m3dAnnotationFaceC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"ANNOTATIONPOINT", "m3dAnnotationPointC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"ANNOTATIONSETCOSDRAWS", "m3dAnnotationSetCosmeticDrawsC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"ANNOTATIONSETCUSTOMDIM", "m3dAnnotationSetCustomDimC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"ANNOTATIONSETEDGE", "m3dAnnotationSetEdgeC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"ANNOTATIONSETFACE", "m3dAnnotationSetFaceC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"ANNOTATIONSETPOINT", "m3dAnnotationSetPointC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"ANNOTATIONSETS", "m3dAnnotationSetsC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"ANNOTATIONSETTHREAD", "m3dAnnotationSetThreadC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"ANNOTATIONTHREAD", "m3dAnnotationThreadC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"ANNOTATIONTHREADSPEC", "m3dAnnotationThreadSpecificationContainerC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"ARC", "mBaseArc2dC", "mBaseShape2dC", "mBaseShape2dC"},
    {"ASSEMBLY", "m3dAsmC", "m3dDocumentC", "m3dGeomOpBaseC"},
    {"ASSEMBLY", "m3dAsmC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"BASE", "m3dFeatBaseC", "m3dFeatGenC", "m3dFeatGenC"},
    {"BASE", "m3dFeatBaseC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"BBOX3D", "m3dBoundingBoxC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"BLEND", "m3dFeatBlendC", "m3dFeatGenC", "m3dFeatGenC"},
    {"BLEND", "m3dFeatBlendC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"BLENDFACES", "m3dFeatBlendFacesC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"BLENDFACESINTER", "m3dFeatBlendFacesIntersectionC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"BLENDSURREF", "m3dBlendRefSurfaceC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"CENTER", "m3dCenterLineC", "mBaseShape2dC", "mBaseShape2dC"},
    {"CIRCLE", "mBaseCircle2dC", "mBaseShape2dC", "mBaseShape2dC"},
    {"CONNECT", "m3dConnectionsC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"CONNPOINT", "m3dConnPointC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"CUT", "m3dFeatCutC", "m3dFeatGenC", "m3dFeatGenC"},
    {"CUT", "m3dFeatCutC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"DRAWING", "m2dDrawingC", "m2dDocumentC", "m2dBaseObjC"},
    {"DRILLING", "m3dFeatDrillingC", "m3dFeatGenC", "m3dFeatGenC"},
    {"DRILLING", "m3dFeatDrillingC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"ELLIPSE", "mBaseEllipse2dC", "mBaseShape2dC", "mBaseShape2dC"},
    {"ELLIPSEARC", "mBaseEllipseArc2dC", "mBaseShape2dC", "mBaseShape2dC"},
    {"EXTATTRSTR", "mExtAttrStrC", "mExtAttrBaseC", "mExtAttrBaseC"},
    {"EXTATTRVAL", "mExtAttrValC", "mExtAttrBaseC", "mExtAttrBaseC"},
    {"EXTATTRVAR", "mExtAttrVarC", "mExtAttrBaseC", "mExtAttrBaseC"},
    {"FEATPATTERN", "m3dFeatPatternC", "m3dFeatGenC", "m3dFeatGenC"},
    {"FEATPATTERN", "m3dFeatPatternC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"FIGURE", "m2dFigureC", "m2dDocumentC", "m2dBaseObjC"},
    {"FPBASEFEAT", "m3dFeatPatternBaseFeatC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"FPSKETCH", "m3dFeatPatternSketchC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"ICRV2D", "mBaseIntCrv2dC", "mBaseShape2dC", "mBaseShape2dC"},
    {"ITEMS", "m3dPartItemsC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"LINE", "mBaseLine2dC", "mBaseShape2dC", "mBaseShape2dC"},
    {"MATES", "m3dMatesC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"MEMBER", "m3dMemberC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"MESHASM", "mMeshAsmC", "mMeshDocC", "mMesh3dBaseC"},
    {"MESHPART", "mMeshPartC", "mMeshDocC", "mMesh3dBaseC"},
    {"MESHREPCONTENT", "mMeshGeomRepContentC", "mGeomRepresentationC", "mGeomRepresentationC"},
    {"MOCRC", "metaObjectCRCC", "metaObjectCustomStorageC", "metaObjectCustomStorageC"},
    {"MOREF", "metaObjectRefC", "metaObjectCustomStorageC", "metaObjectCustomStorageC"},
    {"PANNO", "m3dParamAnnotationC", "m3dParamEntityC", "m3dParamEntityC"},
    {"PANNOI", "m3dParamAnnotationInstanceC", "m3dParamEntityC", "m3dParamEntityC"},
    {"PART", "m3dPartC", "m3dDocumentC", "m3dGeomOpBaseC"},
    {"PART", "m3dPartC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"PASM", "m3dParamAssemblyC", "m3dParamModelC", "m3dParamModelC"},
    {"PASMI", "m3dParamAssemblyInstanceC", "m3dParamModelInstanceC", "m3dParamModelInstanceC"},
    {"PATTACH", "m3dParamAttachmentC", "m3dParamEntityC", "m3dParamEntityC"},
    {"PATTACHI", "m3dParamAttachmentInstanceC", "m3dParamEntityC", "m3dParamEntityC"},
    {"PATTR", "m3dParamAttributeC", "m3dParamEntityC", "m3dParamEntityC"},
    {"PATTRI", "m3dParamAttributeInstanceC", "m3dParamEntityC", "m3dParamEntityC"},
    {"PCLASS", "m3dParamClassificationC", "m3dParamEntityC", "m3dParamEntityC"},
    {"PCLASSENTRY", "m3dParamClassificationEntryC", "m3dParamEntityC", "m3dParamEntityC"},
    {"PCLASSENTRYI", "m3dParamClassificationEntryInstanceC", "m3dParamEntityC", "m3dParamEntityC"},
    {"PCLASSVALUE", "m3dParamClassificationValueC", "m3dParamEntityC", "m3dParamEntityC"},
    {"PCLASSVALUEI", "m3dParamClassificationValueInstanceC", "m3dParamEntityC", "m3dParamEntityC"},
    {"PDOC", "m3dParamDocumentC", "m3dDocumentC", "m3dGeomOpBaseC"},
    {"PFEAETVECV2DESC", "m3dParamFeatureVectorVector2dElementDescC", "m3dParamEntityC", "m3dParamEntityC"},
    {"PFEAETVECV3DESC", "m3dParamFeatureVectorVector3dElementDescC", "m3dParamEntityC", "m3dParamEntityC"},
    {"PFEAT", "m3dParamFeatureC", "m3dParamEntityC", "m3dParamEntityC"},
    {"PFEATI", "m3dParamFeatureInstanceC", "m3dParamEntityC", "m3dParamEntityC"},
    {"PFEATVEC", "m3dParamFeatureVectorC", "m3dParamEntityC", "m3dParamEntityC"},
    {"PFEATVECDDESC", "m3dParamFeatureVectorDoubleElementDescC", "m3dParamEntityC", "m3dParamEntityC"},
    {"PFEATVECDESC", "m3dParamFeatureVectorDescC", "m3dParamEntityC", "m3dParamEntityC"},
    {"PLANE", "m3dPlaneC", "m3dFeatGenC", "m3dFeatGenC"},
    {"PLANE", "m3dPlaneC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"PLOC", "m3dParamLocationC", "m3dParamEntityC", "m3dParamEntityC"},
    {"PMODEL", "m3dParamModelC", "m3dParamEntityC", "m3dParamEntityC"},
    {"PMODELI", "m3dParamModelInstanceC", "m3dParamEntityC", "m3dParamEntityC"},
    {"PPART", "m3dParamPartC", "m3dParamModelC", "m3dParamModelC"},
    {"PPARTI", "m3dParamPartInstanceC", "m3dParamModelInstanceC", "m3dParamModelInstanceC"},
    {"SKETCH", "m3dSketchC", "m3dFeatGenC", "m3dFeatGenC"},
    {"SKETCH", "m3dSketchC", "m3dGeomOpBaseC", "m3dFeatGenC"},
    {"SKETCHON", "m3dSketchOnC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"SPOINT", "mBasePoint2dC", "mBaseShape2dC", "mBaseShape2dC"},
    {"SWEEP", "m3dFeatSweepC", "m3dFeatGenC", "m3dFeatGenC"},
    {"SWEEP", "m3dFeatSweepC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"TEXT", "m2dTextC", "mBaseShape2dC", "mBaseShape2dC"},
    {"TOOLDOC", "m3dToolDocumentC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"TOOLDOCS", "m3dToolDocumentsC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
    {"TRANSZ", "m3dMateTransZC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"},
};

// ---- lookups at compile time ---------------------------------------------------------------------

namespace metaClassDetail {
constexpr bool same(const char* a, std::string_view b) { return a && std::string_view(a) == b; }
}  // namespace metaClassDetail

// The key of a class of kMetaClassKeys; null for a class without a row.
constexpr const char* metaClassKeyTextOrNull(std::string_view className) {
  for (const metaClassKeyS& row : kMetaClassKeys)
    if (metaClassDetail::same(row.className, className)) return row.key;
  return nullptr;
}

// The key of a class of kMetaClassKeys; a class without a row does not compile.
consteval const char* metaClassKeyText(std::string_view className) {
  const char* key = metaClassKeyTextOrNull(className);
  if (!key) throw "the class has no row in kMetaClassKeys";
  return key;
}

// Whether kMetaClassRegistrations has the row (class, interface name, conversion class).
constexpr bool metaClassRegistrationListed(std::string_view className, std::string_view convertedThrough,
                                           std::string_view interfaceName) {
  for (const metaClassRegistrationS& row : kMetaClassRegistrations)
    if (metaClassDetail::same(row.className, className) && metaClassDetail::same(row.interfaceName, interfaceName) &&
        metaClassDetail::same(row.convertedThrough, convertedThrough))
      return true;
  return false;
}

// ---- lookups at run time -------------------------------------------------------------------------

// The key of a class as a new string; the empty string for a class without a row.
mzComStringC metaClassKeyName(const char* className);
// The class name of a key (exact comparison); null for a key without a row.
const char* metaClassOfKey(const char* key);
// How many registrations the table has under an interface name.
int32_t metaClassRegistrationCount(const char* interfaceName);

// ---- macros --------------------------------------------------------------------------------------

// Inside the class body: the static key-name function, built from the class's row.
#define META_CLASS_KEYNAME(Cls) \
  static mzComStringC keyName() { return mzComStringC(metaClassKeyText(#Cls), -1); }

#define META_CLASS_CONCAT_(a, b) a##b
#define META_CLASS_CONCAT(a, b) META_CLASS_CONCAT_(a, b)

// At namespace scope in the class's source file: one registration of the helper
// metaObjectInterfaceHelperC<Impl, Iface> under the interface name, made when the library is
// loaded. The row must be in kMetaClassRegistrations.
#define META_REGISTER_HELPER(Impl, Iface, InterfaceName)                                                \
  static_assert(metaClassRegistrationListed(#Impl, #Iface, InterfaceName),                              \
                "registration missing from kMetaClassRegistrations: " #Impl " / " #Iface " / " InterfaceName); \
  META_REGISTER_HELPER_UNCHECKED(Impl, Iface, InterfaceName)

// The same registration without the check against the table (for classes outside the model).
#define META_REGISTER_HELPER_UNCHECKED(Impl, Iface, InterfaceName)                      \
  [[maybe_unused]] static const int META_CLASS_CONCAT(s_metaRegistration_, __COUNTER__) = \
      metaObjectInterfaceHelperC<Impl, Iface>::registerHelper(InterfaceName) ? 1 : 0;
