#pragma once
// The host document tools the builders call: document and ident properties, expressions and the
// creation-option attribute map, builder registries, negative members (first block); geometry
// helpers, document utilities, error report messages, small document tools and placement by
// command (second block).
#include "inventor/wrappers.h"

// ---- document properties, expressions, registries, negative members ----
#include <cstdint>

#include "KorvCore/loader/mzcomdsp.h"
#include "KorvCore/loader/mzmathtypes.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/pagemem.h"
#include "KorvMetaApi/model3d/m3dasm.h"
#include "KorvMetaApi/model3d/m3dfeature.h"
#include "KorvMetaApi/model3d/m3dpartdoc.h"
#include "KorvMetaApi/model3d/mextattr.h"
#include "KorvMetaApi/modelexchange/mcreaopts.h"

// The user-defined (custom) property set: where the catalogue ident and the custom attributes go.
inline constexpr const char16_t* kCustomPropertySetId = u"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}";
// A property set that the attribute map never writes: the part builder writes its list itself.
inline constexpr const char16_t* kPartBuilderPropertySetId = u"{B9600981-DEE8-4547-8D7C-E525B3A1727A}";
// Base name of the ident properties "KORV_IDENT_0", "KORV_IDENT_1", ...
inline constexpr const char16_t* kIdentPropertyBase = u"KORV_IDENT";

// Writes the ident into the custom set and every attribute list of the creation options' attribute
// map into the document's set its key names. A set the document does not have is skipped, never
// created; the part builder's own set is skipped. A missing custom set (or a refused ident) gives
// one warning "Add properties" and the map is still written.
void addInvProperties(mDocumentCreationOptionsC& opts, mzComStringC ident, const inventor::PropertySetsPtr& propSets);
// Writes every attribute of the list into the set, in list order.
void addInvPropertySet(const inventor::PropertySetPtr& propSet, mExtAttrListC& attributes);
// Sets the property to the value (added when missing; an equal value is not written again). A
// refusal of the host gives one warning "Property Mapping" naming the attribute and an empty
// result; the caller goes on.
inventor::PropertyPtr addInvProperty(const _bstr_t& argName, const _variant_t& argValue,
                                     const inventor::PropertySetPtr& argPropSet);
// A 32-bit integer when x is one exactly, else the double.
_variant_t makeNumberVariant(double x);
// The value of an extended attribute as the host receives it (text, or a number for numbers and
// variables of data type 1).
_variant_t extAttrValue(mExtAttrBaseC& attribute);

// Length of the first piece of a long text: at most 100 characters, moved forward past "=" and
// "'" so that no later piece begins with one of them; never past the text's end.
int longTextCutLength(const mzComStringC& text);
// Writes the text as pieces baseName_0, baseName_1, ... and deletes the pieces above the last one
// that an earlier, longer text left, so that the pieces read back give exactly this text. An empty
// text writes nothing. Host refusals pass to the caller.
void writeLongTextProperty(const mzComStringC& baseName, const inventor::PropertySetPtr& set, const mzComStringC& text);
// True when a part or assembly document has "KORV_IDENT_0" in its custom property set.
bool hasIdentProperty(const inventor::DocumentPtr& document);

// The attribute `name` (any letter case) of the first custom-set list that holds it; a view
// without node when none does.
mExtAttrVarC findCustomPropertyVar(mDocumentCreationOptionsC& opts, const mzComStringC& name);
// True when that attribute's "TYPE" is exactly "DM".
bool isDMVariable(mDocumentCreationOptionsC& opts, const mzComStringC& name);
// The user parameter `name` of the part definition exists (every failure reads as false).
bool hasUserParameter(const inventor::PartComponentDefinitionPtr& definition, const mzComStringC& name);

// Value readers: the child is created when missing, found tells whether it held a value.
int32_t getConicFlag(m3dFeatGenC& feature, int32_t& found);
double getSinkAngle(m3dFeatGenC& feature, int32_t& found);
// The property "Value" of an engine object as text; empty when it has none or it is no text.
mzComStringC getDispatchValueText(const mzIDispatchC& object);

// The part's "PARTEXPR", created when missing (the view and its readers: m3dpartdoc.h).
m3dPartExprC getPartExpr(metaObjectC& part);

// One negative member of an assembly: its part's name, its placement in the outer assembly that
// was searched (the whole path of sub-assembly placements applied), and a document view owning
// the node that holds the member's PART node.
struct negMemberS {
  mzComStringC name;
  matrixC4x4<double> matrix;
  m3dDocumentC document;
};
// Adds every negative part member found below the assembly (depth first, in member order) and
// returns the array's count. The members without translation come first, the one met last first;
// the others follow in the order met. Converts the assembly to unit base 10 first.
int getNegativeMembers(m3dAsmC assembly, pageMemC<negMemberS>& members);


// ---- geometry helpers, document utilities, error report messages, small tools ----
// Geometry helpers and queries (invtools_geometry.cpp), named work geometry and connection points
// (invtools_named.cpp), document utilities and small document tools (invtools_docs.cpp), error report
// messages (invtools_messages.cpp), placement by host command (invtools_place.cpp). Host errors leave
// as _com_error unless a function names its absence result; an empty object on the way is E_POINTER.
#include <map>

#include "KorvCadWin/invokehelper.h"
#include "KorvCore/loader/mzcomdsp.h"
#include "KorvCore/loader/mzmathtypes.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/pagemem.h"

// -- geometry helpers --
// The object's "Type" property called by name; 2 when it cannot be read.
int getHostObjectType(const inventor::hostPtrC& object);
// The object's "type" property (name looked up without regard to case); 0 when it has none.
int queryHostObjectType(const inventor::hostPtrC& object);
// The named property read as an int: 0 and `out` on success, 1 on failure.
int readIntProperty(KorvCadWin::invokeHelperC& helper, const inventor::hostPtrC& object, const mzComStringC& name,
                    int& out);
// A host matrix with the matrix's origin and axes.
inventor::MatrixPtr matrixToHostMatrix(const matrixC4x4<double>& m, const inventor::TransientGeometryPtr& tg);
// The host matrix's coordinate system as a matrix (identity bottom row).
matrixC4x4<double> hostMatrixToMatrix(const inventor::MatrixPtr& m);
// The sketch's 2D point for the model point (x, y, z).
inventor::Point2dPtr addHostPoint(const inventor::PlanarSketchPtr& sketch, double x, double y, double z,
                                  const inventor::TransientGeometryPtr& tg);
inventor::PointPtr makeHostPoint(double x, double y, double z, const inventor::TransientGeometryPtr& tg);
// Two new sketch points at a and b and a sketch line between them.
void addSketchLine(const inventor::PlanarSketchPtr& sketch, const inventor::Point2dPtr& a,
                   const inventor::Point2dPtr& b);
// Every character other than 0-9, A-Z and a-z replaced by "_".
mzComStringC sanitizeName(const mzComStringC& text);

// -- face and edge geometry queries --
// Tolerance of a point on a face or at a circle centre; parallel directions (|dot| above it).
inline constexpr double kOnFaceTolerance = 1e-4;
inline constexpr double kParallelDot = 0.9999;
// 1 when p lies on the face: its closest point is within tolerance, or (strict 0) p lies in the
// face's range box and on the plane through a point of the face with the face's normal.
int isPointOnEntity(const vectorC3d<double>& p, const inventor::FacePtr& face, int strict);
// A point of the face and the normal there, from a parameter that lies on the face. E_FAIL when no
// parameter of the range lies on it.
void evaluatorPointAndNormal(const inventor::SurfaceEvaluatorPtr& evaluator, vectorC3d<double>& point,
                             vectorC3d<double>& normal);
// The same; false when no parameter of the range lies on the face.
bool findEvaluatorPointAndNormal(const inventor::SurfaceEvaluatorPtr& evaluator, vectorC3d<double>& point,
                                 vectorC3d<double>& normal);
void facePointAndNormal(const inventor::FacePtr& face, vectorC3d<double>& point, vectorC3d<double>& normal);
// The first hit (a face, a face of an edge, a face of a body) that contains p; empty when none, or
// at the first hit of another kind.
inventor::FacePtr findFaceContainingPoint(const inventor::ObjectCollectionPtr& hits, const vectorC3d<double>& p);
// The face containing p that a ray from p along d, else along -d, meets: 1 found, 0 not.
int findFaceByRay(const inventor::TransientGeometryPtr& tg, const vectorC3d<double>& p, const vectorC3d<double>& d,
                  const inventor::PartComponentDefinitionPtr& definition, inventor::FacePtr& out);
// The edge's first planar face, else its last cylindrical face after the first, else its first face.
inventor::FacePtr pickFaceOfEdge(const inventor::EdgePtr& edge);
// The edge of the definition's solids nearest to p; false when there is none.
bool findNearestEdge(const inventor::ComponentDefinitionPtr& definition, const vectorC3d<double>& p,
                     inventor::EdgePtr& out);
// For every face, edge of it and face of that edge of the body, that face (with repeats).
inventor::ObjectCollectionPtr collectFaces(const inventor::SurfaceBodyPtr& body);
// The unit normal of the plane a circular edge spans (three points at thirds of its curve).
inventor::UnitVectorPtr circularEdgeNormal(const inventor::EdgePtr& edge);
// The distance from p to the edge's curve.
double distanceToEdgeCurve(const inventor::EdgePtr& edge, const vectorC3d<double>& p);
// M v without translation; the unit vector of M (5 d) - M 0.
vectorC3d<double> transformVector(const matrixC4x4<double>& m, const vectorC3d<double>& v);
vectorC3d<double> transformDirection(const vectorC3d<double>& d, const matrixC4x4<double>& m);

// -- named work geometry and connection points --
// Lookups by exact name in a part's or an assembly's definition; empty when none. Another document
// type is E_POINTER.
inventor::WorkPointPtr getPointByName(const inventor::DocumentPtr& doc, const mzComStringC& name);
inventor::WorkAxisPtr findWorkAxisByName(const inventor::DocumentPtr& doc, const mzComStringC& name);
inventor::WorkPlanePtr findWorkPlaneByName(const inventor::DocumentPtr& doc, const mzComStringC& name);
// The face through connection point N (work point N_Center) whose normal is parallel to its axis N_Z.
// In an assembly the faces and edges searched are its occurrences' (proxies in assembly space).
bool findFaceAtConnectionPoint(const inventor::DocumentPtr& doc, const mzComStringC& name, inventor::FacePtr& out);
// The circular edge centred at connection point N, on a face normal to its axis: 1 found, 0 not.
int findCircularEdgeAtConnectionPoint(const inventor::DocumentPtr& doc, const mzComStringC& name,
                                      inventor::EdgePtr& out);
// The 1-based position of the circular edge whose centre is nearest p (radius > 0: of exactly that
// radius); -1 when none. Ties keep the earlier edge.
int findNearestCircularEdge(const inventor::hostPtrC& edges, const vectorC3d<double>& p, double radius);

// -- document utilities --
// Sets the application's flag 0x03000132 for its lifetime and restores the value it found.
class applicationFlagGuardC {
 public:
  applicationFlagGuardC(const inventor::ApplicationPtr& app, bool value);
  ~applicationFlagGuardC();
  applicationFlagGuardC(const applicationFlagGuardC&) = delete;
  applicationFlagGuardC& operator=(const applicationFlagGuardC&) = delete;

 private:
  inventor::ApplicationPtr m_app;
  bool m_saved = false;
};

// A document's occurrences by name, in the collection's order; equal names may repeat.
class occurrenceNameMapC : public std::multimap<mzComStringC, inventor::ComponentOccurrencePtr> {
 public:
  occurrenceNameMapC() = default;
  explicit occurrenceNameMapC(const inventor::DocumentPtr& doc);
};
// Clears the map and fills it with the document's occurrences.
void collectOccurrencesByName(occurrenceNameMapC& map, const inventor::DocumentPtr& doc);
// The document's occurrences whose names are not in `earlier`.
occurrenceNameMapC newOccurrencesSince(const occurrenceNameMapC& earlier, const inventor::DocumentPtr& doc);
// Ends the edit of a planar sketch when the part sketch environment is active.
void exitSketchEdit(const inventor::ApplicationPtr& app);
// 1 when the document can take negative parts; 0 after a message to the user.
int checkNegativeTargetDocument(short flag, const inventor::DocumentPtr& doc);
// Opens the file and turns its first view to the standard orientation.
void OpenInvDoc(const inventor::DocumentsPtr& documents, const mzComStringC& fileName);

// -- error report messages --
// The messages of the host's error report, one a line; the translated "Msg_3dExport_001" when none.
mzComStringC hostErrorMessages(const inventor::ErrorManagerPtr& report);
// The messages of an XML text without declaration.
mzComStringC messagesFromXmlText(const mzComStringC& text);
// The "Message" texts of the tag and every tag below it, depth first, each ending in a line feed.
mzComStringC collectMessages(const mzIDispatchC& tag);
mzIDispatchC createXmlFile();
int xmlReadFromString(const mzIDispatchC& component, const mzComStringC& text);
mzIDispatchC xmlData(const mzIDispatchC& component);
mzIDispatchC xmlGetAttribute(const mzIDispatchC& tag, const mzComStringC& name);
mzIDispatchC xmlStartTagIteration(const mzIDispatchC& tag, const mzComStringC& name);
mzIDispatchC xmlIterateTags(const mzIDispatchC& tag);

// -- small document tools --
// Shows the first view of the collection (adding and fitting one when there is none).
void showFirstView(const inventor::ViewsPtr& views, bool flag);
// Turns the first view's camera (adding, showing and fitting a view when there is none).
void setViewOrientation(const inventor::ViewsPtr& views, int32_t orientation);
inline constexpr int32_t kStandardViewOrientation = 10759;
// Reads the part's mass once (a read failure is ignored).
void readDefinitionValue(const inventor::PartDocumentPtr& partDocument);
// "brellix.io" in the first existing folder of $TEMP, $(BRELLIX_USER), $HOME, $TMP, else in "c:/".
mzComStringC getIoFilePath();
// The active document when it is an assembly, replaced by the assembly it is edited in, if any:
// true with `out` set.
bool getActiveAssembly(const inventor::ApplicationPtr& app, inventor::DocumentPtr& out);
// A part's solids; an assembly's, summed over its occurrences' documents (virtual and weldment
// definitions skipped); 0 for other documents.
int countFeatures(const inventor::DocumentPtr& doc);
int hasFeatures(const inventor::DocumentPtr& doc);
// 1 when an occurrence of the assembly shows the document (same full file name) the given one shows.
int containsDocumentOccurrence(const inventor::AssemblyDocumentPtr& assembly,
                               const inventor::ComponentOccurrencePtr& occurrence);
// The value of property `name` in the set of the same name as text; empty when there is no such set.
mzComStringC getPropertyText(const inventor::PropertySetsPtr& propertySets, const mzComStringC& name);
// The index of the first element whose lower-case form equals `text`; 0xFFFFFFFF when none.
uint32_t indexOfLowerText(const pageMemC<mzComStringC>& list, const mzComStringC& text);
int containsString(const mzComStringC& text, const pageMemC<mzComStringC>& list);

// -- placement by host command --
// Hands the file to the host's command manager and starts the place command its extension asks
// for; failures are reported as a creation warning and swallowed.
void placeComponent(const inventor::ApplicationPtr& app, const mzComStringC& fileName);
// The host command that places the file: "PartiFeatureInsertCmd" for the extension "ide" (exactly),
// else "AssemblyPlaceComponentCmd".
mzComStringC placeComponentCommand(const mzComStringC& fileName);


// ---- colour assets and adjustable parts ----
// Colour appearance assets of a document (invtools_assets.cpp); the user parameter an adjustable
// part's extrusion follows is invPartC::checkAndMakeAdjustable (invpart3d.h, invtools_adjustable.cpp).

// Prefix of the appearance assets made for a colour.
inline constexpr const char16_t* kColourAssetPrefix = u"KORVRGB-";
// The kind of an appearance asset.
inline constexpr int32_t kAppearanceAssetKind = 99073;

// The asset name of a colour: "KORVRGB-" + red + "-" + green + "-" + blue, each the double
// truncated towards zero to a 32-bit integer written as unsigned, and "-" + transparency × 100
// truncated the same way when the transparency is above 0. A value outside the 32-bit range is
// held at its end, NaN reads as 0.
mzComStringC colourName(double red, double green, double blue, double transparency);
// The component is a number from 0 to 255.
bool isColourComponent(double component);
// The document asset of that name; empty when the collection has none or the lookup fails.
inventor::AssetPtr getColorAsset(const mzComStringC& argColorName, const inventor::AssetsPtr& argAssets);
// The document's appearance asset of the RGB triple (named without transparency, so one triple
// gives one asset): found, or added with the diffuse colour and the transparency. A found asset is
// returned unchanged. The asset is added, coloured and made transparent inside a transaction of
// the collection's document: when a step fails the transaction is aborted, so no half-made asset
// stays to be found later, and the host's error passes to the caller. A component outside 0..255:
// E_INVALIDARG, nothing added. An empty collection or host object: E_POINTER.
inventor::AssetPtr getOrCreateColorAsset(const inventor::AssetsPtr& assets, const inventor::hostPtrC& hostObject,
                                         double red, double green, double blue, double transparency);
// The collection's item named by colourName, added (by name) when missing. A component outside
// 0..255: E_INVALIDARG.
inventor::hostPtrC getOrAddColourItem(double red, double green, double blue, double transparency,
                                      const inventor::RenderStylesPtr& collection);
// getOrCreateColorAsset with the assets of the part or assembly document and its definitions.
inventor::AssetPtr getColorAssetForDocument(const inventor::DocumentPtr& document, double red, double green,
                                            double blue, double transparency);
// Gives the host feature the appearance of the meta feature's face colour (components 0 to 1,
// scaled by 255, opaque); false without a face colour.
bool applyFeatureFaceColor(m3dFeatGenC& feature, const inventor::PartFeaturePtr& hostFeature,
                           const inventor::DocumentPtr& document);

// ---- hole features ----
// Drillings of the catalogue as host holes (invtools_holes.cpp): drilled, counterbored or
// countersunk, flat or pointed, tapped when the drilling carries a thread annotation.
#include "KorvMetaApi/model3d/m3dfeature.h"
#include "ifaces/inventor/libs/geomcore/builderror.h"
#include "KorvMetaApi/modelexchange/mcreaopts.h"

// The hole kinds of a drilling: 0/1 drilled, 2/3 counterbored, 4/5 countersunk (odd: pointed
// bottom); -1 when the host cannot build it.
int32_t drillingHoleKind(m3dFeatDrillingC& drilling);
// The hole of the drilling in the document (a part, or an assembly whose component face the
// drilling starts on). Empty when it is not built; `failure` then holds the translated reason for
// the failures the user is told about (it is never cleared here). Other host errors pass as
// _com_error.
inventor::PartFeaturePtr createHoleFeature(const inventor::ApplicationPtr& app, const inventor::DocumentPtr& document,
                                           m3dFeatDrillingC& drilling, mDocumentCreationOptionsC& options,
                                           double unitBase, mzComStringC& failure);
// The holes of the negative members, each member's part moved by placement x member matrix
// (entries of the placement below 1e-5 taken as 0). A member whose part has no "DRILLING" throws
// errorC with the translated "Msg_placement_027"; the members after it are left. A
// hole that is not built gives one warning about that member, and the loop goes on. `failure`
// holds the text of the last member that failed; it stays as it was when none failed.
void createHoleFeatures(const inventor::ApplicationPtr& app, const inventor::DocumentPtr& document,
                        pageMemC<negMemberS>& members, matrixC4x4<double> placement, mzComStringC& failure);

// ---- target resolution for negative parts ----
// What a placement strategy picked in the host (invtools_target.cpp).
struct placementPickS {
  inventor::hostPtrC object;  // the picked host object
  int type = 0;               // its host object type
  double point[3] = {0, 0, 0};  // the picked point, in the coordinates of the active document
};
// The pick of a face, an edge, a work plane, point or axis (each directly or through its proxy in
// an assembly) as what a negative part is built with: the plane to place sketches on (a planar face
// or a work plane; left empty otherwise), the definition to build into (the occurrence's, else the
// active part's; left empty when the active document is no part), the occurrence of the pick
// (empty in the active document) and the placement matrix. 1 resolved; 0 for another type, with the
// outputs as they were. Host errors pass as _com_error; a face that gives no frame throws errorC.
int resolveNegativeTarget(const inventor::ApplicationPtr& app, placementPickS& pick, inventor::hostPtrC& planeTarget,
                          inventor::ComponentDefinitionPtr& definition, inventor::ComponentOccurrencePtr& occurrence,
                          matrixC4x4<double>& matrix, const inventor::ObjectCollectionPtr& collection,
                          int* collectAll);
// The placement frame on a face at the point, the face seen through m: a plane's normal, a
// cylinder's axis from its first to its second circular edge (the point moved onto that axis),
// turned into the frame's Z axis against it; the translation is the point. A face that gives
// neither (another surface, a cylinder without two circular edges) throws errorC: it spans no frame.
matrixC4x4<double> faceFrame(const inventor::FacePtr& face, double point[3], const matrixC4x4<double>& m);
// The placement frame on a work plane seen through m: Z along its normal, the translation the point.
matrixC4x4<double> workPlaneFrame(const inventor::WorkPlanePtr& plane, const matrixC4x4<double>& m,
                                  const double point[3]);
// ---- end of target resolution ----
