// The part document builder: the preparation of the meta tree and the walk over one part.
#include "ifaces/inventor/libs/geomcore/build3dpart.h"

#include "KorvCadComm/korvcadcomm.h"
#include "KorvCore/loader/mzlog.h"
#include "KorvMetaApi/model3d/m3dpartitems.h"
#include "KorvMetaApi/model3d/m3dpatterndetect.h"
#include "KorvMetaApi/modelexchange/mclassinfo.h"
#include "ifaces/inventor/libs/geomcore/build3dmates_support.h"
#include "ifaces/inventor/libs/geomcore/build3dpart_steps.h"
#include "ifaces/inventor/libs/geomcore/builderror.h"
#include "ifaces/inventor/libs/geomcore/invimate.h"
#include "ifaces/inventor/libs/geomcore/invreader3d.h"

namespace {

// Builds one part document out of its meta tree. The handler obtains a new host document, expands
// unsuitable feature patterns, lets the reader run the item handlers, and then adds colour,
// annotations, properties and material before the save. The local data taken from the reader at
// the start is the state that the creating and saving steps rely on. Colour, material and physical
// values are protected steps whose failure becomes a warning; other failures close the document
// unsaved and reach the caller.
constexpr double kCircleThresholdDegrees = 0.5;
constexpr double kMinOccupiedShare = 0.05;

}  // namespace

bool featurePatternStays(int positions, int indexEntries) {
  if (positions <= 0) return false;
  // The negated comparison keeps a pattern exactly on the limit: 2 entries on 40 positions give
  // 0.05 and stay, 1 entry gives 0.025 and does not.
  return !(static_cast<double>(indexEntries) / static_cast<double>(positions) < kMinOccupiedShare);
}

void meta3dComPartC::splitFeaturePatterns(invPartC& part) {
  MZ_TRACED(mzComLogLevel, mzLOG_TRACE, "splitFeaturePatterns(part)", splitFeaturePatterns(part));
  m3dPartItemsC items = part.getItems();
  const mzComStringC patternKey("FEATPATTERN");
  for (int32_t i = items.getFeatureCount() - 1; i >= 0; --i) {
    m3dFeatGenC feature = items.getFeature(i);
    if (feature.getKeyName() != patternKey) continue;
    m3dFeatPatternC pattern(feature.getNode(), 0);
    featPatternGeomCircleC circle(pattern, 1, kCircleThresholdDegrees);
    featPatternGeomLinearC linear(pattern, 1);
    circle.reset();
    linear.reset();
    pageMemC<int> indices;
    int positions = 0;
    if (circle.detect()) {
      positions = circle.getPositionCount();
      circle.getPositionIndices(indices);
    } else if (linear.detect()) {
      // A grid of 8 by 5 has 40 positions, so it needs at least 2 index entries to stay native.
      positions = linear.count1 * linear.count2;
      linear.getPositionIndices(indices);
    } else {
      // Neither shape fits. The loop must go on here, because positions is still 0 and the check
      // below would expand the same pattern a second time.
      pattern.expand();
      continue;
    }
    if (!featurePatternStays(positions, indices.count())) pattern.expand();
  }
}

// ---- part document builder: the walk over one part ----

using namespace inventor;

namespace {

constexpr int32_t kPhysicalAccuracy = 24580;

mzComStringC optionText(mDocumentCreationOptionsC& options, const char* key) {
  return options.getSetting(mzComStringC(key), false).getValue();
}
int32_t optionInt(mDocumentCreationOptionsC& options, const char* key) { return optionText(options, key).toInt(); }

// The MATERIAL colour (0..1 each, read as 0 unless exactly three values) and transparency.
void materialColour(invPartC& part, vectorC3d<double>& rgb, double& transparency) {
  metaObjectC material(metaObjectC(part.getNode(), 0).getOrCreateChild(mzComStringC("MATERIAL")), 0);
  int32_t ok = 0;
  vectorC3d<double> read{0, 0, 0};
  metaObjPoint3dC(material.getOrCreateChild(mzComStringC("RGBCOLOR")), 0).getPoint(read, ok);
  rgb = ok ? read : vectorC3d<double>{0, 0, 0};
  transparency = metaObjDoubleC(material.getOrCreateChild(mzComStringC("MATTRANSPARENCY")), 0).get();
  // Only NaN differs from itself, so a transparency that is not a number becomes 0 here.
  if (!(transparency == transparency)) transparency = 0;
}

// Zero stands for a value that was not given; the handler skips setting each value that is 0.
struct physicalS {
  double density = 0, mass = 0, volume = 0;
};
// Looks up one record in the part's classification data. When the attributes, the classification
// or the record is absent, the zeros are returned and no physical value is set later.
physicalS physicalValues(invPartC& part) {
  physicalS out;
  m3dDocAttrC attributes = part.getAttributes();
  if (!attributes.getNode()) return out;
  mDocClassifyInfoC brx = getClassifyList(attributes).getInfoByName(mzComStringC("brx"));
  if (!brx.getNode()) return out;
  mDocClassifyIdInfoC record = brx.getIdInfo(mzComStringC("BRXPHYPROP"), 0);
  if (!record.getNode() || !(record.getKeyName() == mzComStringC("DOCCLASSIFYIDINFO"))) return out;
  const auto value = [&](const char* name) {
    return record.getVarValueByName(mzComStringC(name), mzComStringC("0")).toDouble();
  };
  // Density and volume are scaled by 1000 while the mass is taken as it is: a BRXDENSITY of 7.85
  // becomes 7850.
  out.density = value("BRXDENSITY") * 1000;
  out.mass = value("BRXMASSEXACT");
  out.volume = value("BRXVOLUMEEXACT") * 1000;
  return out;
}

// Runs one protected step: a failure becomes the warning and the build goes on.
template <class F>
void protectedStep(invLocalData3dC* localData, KorvCadXchg::warnLevel level, const mzComStringC& source,
                   const mzComStringC& message, int line, F&& step) {
  // Only COM errors and standard exceptions are turned into a warning; anything else leaves the
  // step and ends in the handler's own catch, which closes the document. What the step did before
  // failing is not undone.
  try {
    step();
  } catch (const _com_error&) {
    partdocSteps::warn(localData, level, source, message, __FILE__, line);
  } catch (const std::exception&) {
    partdocSteps::warn(localData, level, source, message, __FILE__, line);
  }
}

const char* const kColourSource = "Farbe einstellen";
const char* const kColourMessage =
    "Farbe konnte nicht eingestellt werden. Die Inventorsystemdatei InventorMaterialLibrary.adsklib ist "
    "möglicherweise gelöscht oder beschädigt.";

}  // namespace

meta3dComPartC::meta3dComPartC() : metaComC(mzComStringC("PART")) {}

void meta3dComPartC::execute(metaReaderC* reader, metaTreePtrT node, void* data) {
  MZ_TRACED(mzComLogLevel, mzLOG_TRACE, "execute(reader,node,data)", execute(reader, node, data));
  auto* reader3d = dynamic_cast<invReader3dC*>(reader);
  localData = reader3d && reader3d->getBuildData() ? reader3d->getBuildData()->localData : nullptr;
  if (!localData || !localData->context) throw errorC(mzComStringC("The part builder runs only inside a 3D build"));
  metaTreePtrT partNode = node ? metaTreeGetParent(node) : nullptr;
  if (!partNode) throw errorC(mzComStringC("The part node is empty"));
  invPartC part(partNode);
  mDocumentCreationOptionsC options(metaObjectC(partNode, 0).getOrCreateChild(mDocumentCreationOptionsC::keyName()), 0);
  invCreation3dS& context = *localData->context;

  DocumentPtr doc = createInvDocument(part, options);
  // No document means the part is already open or on disk; its name has been dealt with, so there
  // is nothing to build or close.
  if (!doc) return;
  // From here the handler owns the open document, and an exception at any point up to the end of
  // the save has to pass the catch that closes it.
  try {
    if (doc.DocumentType() != 12290) throw errorC(mzComStringC("The template did not give a part document"));
    part.partDocument = PartDocumentPtr(doc);
    if (!part.partDocument) _com_issue_error(E_POINTER);
    part.componentDefinition = part.partDocument.ComponentDefinition();
    part.registerWorkPlanes();
    // Must run before the items are handled, since it rewrites the tree that exeNode walks next.
    splitFeaturePatterns(part);
    // Opened before the first item and ended after the annotations and dimensions, ahead of the
    // save; on a failure in between, closeUnsaved ends it.
    localData->allowGlobalTransaction(doc);
    reader->exeNode(metaObjectC(partNode, 0).getOrCreateChild(mzComStringC("ITEMS")), &part, 0);

    protectedStep(localData, KorvCadXchg::warnMinor, translateForModule(kColourSource),
                  translateForModule(kColourMessage), __LINE__, [&] {
                    vectorC3d<double> rgb;
                    double transparency = 0;
                    materialColour(part, rgb, transparency);
                    // The tree holds components from 0 to 1 and the asset lookup expects 0 to 255,
                    // so 0.5 becomes 127.5.
                    setPartColor(vectorC3d<double>{rgb.x * 255, rgb.y * 255, rgb.z * 255}, transparency,
                                 part.partDocument);
                  });
    metaObjectC partView(partNode, 0);
    metaObjectC connect(partView.getOrCreateChild(mzComStringC("CONNECT")), 0);
    if (connect.findChild(mzComStringC("CONNPOINT"))) {
      // The handler takes the host document's own interface, not a wrapper of it.
      reader->exeNode(connect.getNode(), static_cast<IDispatch*>(part.partDocument.GetInterfacePtr()), 0);
    }
    metaObjectC annotations(partView.getOrCreateChild(mzComStringC("ANNOTATIONSETS")), 0);
    if (optionInt(options, "faceAttributes") != 0 && metaTreeGetFirstChild(annotations.getNode()))
      reader->exeNode(annotations.getNode(), &part, 0);
    mzComStringC dimensions = optionText(options, "CreateDimensions");
    // An empty option counts as off, and only the exact text 1 switches dimensions on.
    if (dimensions.isEmpty()) dimensions = mzComStringC("0");
    if (dimensions == mzComStringC("1")) {
      // The handler takes the host document's own interface, as the connection points do.
      reader->exeNode(annotations.getOrCreateChild(mzComStringC("ANNOTATIONSETCUSTOMDIM")),
                      static_cast<IDispatch*>(doc.GetInterfacePtr()), 0);
    }
    localData->endGlobalTransaction();

    const int32_t imates = optionInt(options, "createiMates");
    // Bit 1 asks for iMates and bit 2 suppresses them: 1 and 5 add them, while 0, 2 and 3 do not.
    if ((imates & 1) && !(imates & 2)) {
      DocumentPtr document = doc;
      inviMateC().addiMates(document, partNode);
    }
    doc.putDisplayName(optionText(options, "DisplayName").toBstr());
    const mzComStringC ident = metaObjStrC(partView.getOrCreateChild(mzComStringC("MIDENT")), 0).get();
    PropertySetsPtr sets = doc.PropertySets();
    addInvProperties(options, ident, sets);
    sets.FlushToFile();

    const physicalS physical = physicalValues(part);
    const mzComStringC materialName = optionText(options, "Material");
    const mzComStringC appearance = optionText(options, "MATERIAL_DEFAULT_APPEARANCE");
    // A named material receives the density and the appearance name together. Without one, the
    // look and the density are set in separate protected steps, so a failing colour does not keep
    // the density from being set.
    if (!materialName.isEmpty()) {
      protectedStep(localData, KorvCadXchg::warnMajor, mzComStringC("Property Mapping"),
                    mzComStringC("Material setting exception. InventorMaterialLibrary.adsklib is missing or damaged "
                                 "probably."),
                    __LINE__, [&] { part.setMaterial(materialName, physical.density, appearance); });
    } else {
      protectedStep(localData, KorvCadXchg::warnMinor, translateForModule(kColourSource),
                    translateForModule(kColourMessage), __LINE__, [&] {
                      // An appearance name takes precedence; the MATERIAL colour is used only when
                      // that name is empty.
                      if (appearance.isEmpty()) {
                        vectorC3d<double> rgb;
                        double transparency = 0;
                        materialColour(part, rgb, transparency);
                        part.setAppearanceByColor(rgb.x * 255, rgb.y * 255, rgb.z * 255, transparency);
                      } else {
                        part.setAppearanceByName(appearance);
                      }
                    });
      // Zero, negative and NaN densities all fail this test and leave the document's density as it
      // is.
      if (physical.density > 0)
        protectedStep(localData, KorvCadXchg::warnMajor, mzComStringC("Property Mapping"),
                      mzComStringC("Material setting exception"), __LINE__,
                      [&] { part.setDensity(physical.density); });
    }
    // A value that is not a number counts as set (it is not 0).
    if (!(physical.mass == 0) || !(physical.volume == 0)) {
      protectedStep(localData, KorvCadXchg::warnMajor, mzComStringC("Property Mapping"),
                    translateForModule("Fehler beim Setzen der physikalischen Eigenschaften"), __LINE__, [&] {
                      MassPropertiesPtr mass = part.componentDefinition.MassProperties();
                      mass.putCacheResultsOnCompute(true);
                      mass.putAccuracy(kPhysicalAccuracy);
                      if (!(physical.mass == 0)) mass.putMass(physical.mass);
                      if (!(physical.volume == 0)) mass.putVolume(physical.volume);
                    });
    }
    setDocumentSettings(part.partDocument, optionInt(options, "BomStructureType"), optionInt(options, "nosection"));
    setViewOrientation(doc.Views(), kStandardViewOrientation);
    exitSketchEdit(context.application);
    if (optionInt(options, "catalogParts") != 0) markCatalogPart(part.partDocument, options);
    // Has to stay last: it closes the document, so nothing after it may use doc or
    // part.partDocument.
    saveInvDocument(part, options);
  } catch (...) {
    // closeUnsaved swallows its own errors, so the exception passed on is the one that stopped the
    // build.
    partdocSteps::closeUnsaved(doc, localData);
    throw;
  }
}
// ---- end of part document builder ----
