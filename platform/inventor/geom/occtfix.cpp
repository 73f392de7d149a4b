// Workarounds for OCCT 7.6: per-face ray intersection and the STEP translator's unit settings.
#include "platform/inventor/geom/occtfix.h"

#include <BRepTools_Modifier.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <IntCurvesFace_Intersector.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_Printer.hxx>
#include <STEPConstruct.hxx>
#include <ShapeCustom_DirectModification.hxx>
#include <STEPConstruct_Styles.hxx>
#include <STEPControl_Controller.hxx>
#include <STEPControl_Reader.hxx>
#include <STEPControl_Writer.hxx>
#include <Standard_Failure.hxx>
#include <StepBasic_Product.hxx>
#include <StepBasic_ProductDefinition.hxx>
#include <StepBasic_ProductDefinitionFormation.hxx>
#include <StepData_StepModel.hxx>
#include <StepRepr_CharacterizedDefinition.hxx>
#include <StepRepr_PropertyDefinition.hxx>
#include <StepRepr_RepresentationContext.hxx>
#include <StepRepr_RepresentedDefinition.hxx>
#include <StepShape_ShapeDefinitionRepresentation.hxx>
#include <StepVisual_MechanicalDesignGeometricPresentationRepresentation.hxx>
#include <StepVisual_Colour.hxx>
#include <StepVisual_PresentationStyleAssignment.hxx>
#include <StepVisual_StyledItem.hxx>
#include <TCollection_HAsciiString.hxx>
#include <TopoDS_Iterator.hxx>
#include <TransferBRep.hxx>
#include <TransferBRep_ShapeMapper.hxx>
#include <Transfer_FinderProcess.hxx>
#include <XSControl_TransferWriter.hxx>
#include <XSControl_WorkSession.hxx>

#include <algorithm>
#include <limits>
#include <mutex>

namespace {

std::mutex& stepLock() {
  static std::mutex m;
  return m;
}

// The translator reports its statistics through the process-wide messenger on standard output,
// which is the host program's report: only failures are let through.
void quietMessenger() {
  static const bool once = [] {
    for (Message_SequenceOfPrinters::Iterator it(Message::DefaultMessenger()->Printers()); it.More(); it.Next())
      it.Value()->SetTraceLevel(Message_Fail);
    return true;
  }();
  (void)once;
}

void setStepUnits() {
  quietMessenger();
  STEPControl_Controller::Init();
  Interface_Static::SetCVal("xstep.cascade.unit", "CM");
  Interface_Static::SetCVal("write.step.unit", "MM");
}

// The product the translator made for `shape` renamed (its name and id).
void nameProduct(const Handle(Transfer_FinderProcess)& finder, const TopoDS_Shape& shape, const std::string& name) {
  if (name.empty()) return;
  Handle(StepShape_ShapeDefinitionRepresentation) sdr;
  if (!finder->FindTypedTransient(TransferBRep::ShapeMapper(finder, shape),
                                  STANDARD_TYPE(StepShape_ShapeDefinitionRepresentation), sdr))
    return;
  const Handle(StepRepr_PropertyDefinition) property = sdr->Definition().PropertyDefinition();
  if (property.IsNull()) return;
  const Handle(StepBasic_ProductDefinition) definition = property->Definition().ProductDefinition();
  if (definition.IsNull() || definition->Formation().IsNull()) return;
  const Handle(StepBasic_Product) product = definition->Formation()->OfProduct();
  if (product.IsNull()) return;
  product->SetName(new TCollection_HAsciiString(name.c_str()));
  product->SetId(new TCollection_HAsciiString(name.c_str()));
}

// A component and, where it is a compound (written as an assembly of its own), every product
// under it.
void nameProducts(const Handle(Transfer_FinderProcess)& finder, const TopoDS_Shape& shape, const std::string& name) {
  nameProduct(finder, shape, name);
  if (shape.ShapeType() != TopAbs_COMPOUND) return;
  for (TopoDS_Iterator it(shape); it.More(); it.Next()) nameProducts(finder, it.Value(), name);
}

// Surface colours of solids and faces, as one presentation in the context of the written shape.
void addColors(STEPControl_Writer& writer, const Handle(Transfer_FinderProcess)& finder, const TopoDS_Shape& shape,
               const std::vector<std::pair<TopoDS_Shape, Quantity_Color>>& colors) {
  if (colors.empty()) return;
  STEPConstruct_Styles styles(writer.WS());
  for (const auto& [item, color] : colors) {
    const Handle(StepRepr_RepresentationItem) entity = STEPConstruct::FindEntity(finder, item);
    if (entity.IsNull()) continue;
    const Handle(StepVisual_Colour) surface = STEPConstruct_Styles::EncodeColor(color);
    styles.AddStyle(entity, styles.MakeColorPSA(entity, surface, Handle(StepVisual_Colour)(), Handle(StepVisual_Colour)(), 0.0),
                    Handle(StepVisual_StyledItem)());
  }
  Handle(StepVisual_MechanicalDesignGeometricPresentationRepresentation) presentation;
  const Handle(StepRepr_RepresentationContext) context = styles.FindContext(shape);
  if (context.IsNull() || !styles.CreateMDGPR(context, presentation)) return;
  writer.Model()->AddWithRefs(presentation);
}

}  // namespace

std::vector<hostFaceHitS> hostIntersectRay76(const std::vector<TopoDS_Face>& faces, const gp_Lin& ray,
                                             double behind) {
  std::vector<hostFaceHitS> hits;
  for (size_t i = 0; i < faces.size(); ++i) {
    IntCurvesFace_Intersector x(faces[i], 1e-7);
    x.Perform(ray, -std::max(behind, 0.0), std::numeric_limits<double>::max());
    if (!x.IsDone()) continue;
    for (int k = 1; k <= x.NbPnt(); ++k) hits.push_back({static_cast<int>(i), x.WParameter(k), x.Pnt(k)});
  }
  std::stable_sort(hits.begin(), hits.end(), [](const hostFaceHitS& a, const hostFaceHitS& b) { return a.w < b.w; });
  return hits;
}

bool hostWriteStepCm(const TopoDS_Shape& given, const std::string& path, const hostStepNamingS& namingGiven) {
  const std::lock_guard<std::mutex> lock(stepLock());
  try {
    // The translator turns faces on indirect surfaces into new direct ones before it writes them,
    // and then finds no written item for the face given: done here first, with the names and
    // colours moved onto the direct shapes.
    TopoDS_Shape shape = given;
    hostStepNamingS naming = namingGiven;
    if (!naming.components.empty() || !naming.colors.empty()) {
      BRepTools_Modifier direct(given, new ShapeCustom_DirectModification);
      if (direct.IsDone()) {
        shape = direct.ModifiedShape(given);
        for (auto& component : naming.components) component.first = direct.ModifiedShape(component.first);
        for (auto& color : naming.colors) color.first = direct.ModifiedShape(color.first);
      }
    }
    setStepUnits();
    // A compound of components is written as an assembly only when asked: the setting is the
    // session's, so it is set for each transfer.
    Interface_Static::SetIVal("write.step.assembly", naming.components.empty() ? 0 : 1);
    STEPControl_Writer writer;
    if (writer.Transfer(shape, STEPControl_AsIs) != IFSelect_RetDone) return false;
    const Handle(Transfer_FinderProcess) finder = writer.WS()->TransferWriter()->FinderProcess();
    nameProduct(finder, shape, naming.product);
    for (const auto& [component, name] : naming.components) nameProducts(finder, component, name);
    addColors(writer, finder, shape, naming.colors);
    return writer.Write(path.c_str()) == IFSelect_RetDone;
  } catch (const Standard_Failure&) {
    return false;
  }
}

TopoDS_Shape hostReadStepCm(const std::string& path) {
  const std::lock_guard<std::mutex> lock(stepLock());
  try {
    setStepUnits();
    STEPControl_Reader reader;
    if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) return {};
    reader.TransferRoots();
    return reader.OneShape();
  } catch (const Standard_Failure&) {
    return {};
  }
}
