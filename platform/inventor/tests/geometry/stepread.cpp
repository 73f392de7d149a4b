/*
 * Loads a STEP file into a temporary XCAF document and copies its names and colours out as plain
 * strings and integers. The document is closed before the result is returned, so nothing in the
 * result may refer to its labels.
 */
#include "platform/inventor/tests/geometry/stepread.h"

#include <STEPCAFControl_Reader.hxx>
#include <TDataStd_Name.hxx>
#include <TDF_LabelSequence.hxx>
#include <TDocStd_Document.hxx>
#include <Quantity_Color.hxx>
#include <TCollection_AsciiString.hxx>
#include <TopExp_Explorer.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>

namespace stepread {

namespace {

std::string nameOf(const TDF_Label& label) {
  Handle(TDataStd_Name) name;
  if (!label.FindAttribute(TDataStd_Name::GetID(), name)) return {};
  return TCollection_AsciiString(name->Get()).ToCString();
}

rgbT rgbOf(const Quantity_Color& c) {
  Standard_Real r = 0, g = 0, b = 0;
  c.Values(r, g, b, Quantity_TOC_sRGB);
  // Adding 0.5 before the cast rounds to nearest, since the cast alone truncates: 0.5 gives 127.5
  // + 0.5 = 128.
  return {static_cast<int>(r * 255 + 0.5), static_cast<int>(g * 255 + 0.5), static_cast<int>(b * 255 + 0.5)};
}

}  // namespace

productS read(const std::filesystem::path& file) {
  productS out;
  Handle(XCAFApp_Application) app = XCAFApp_Application::GetApplication();
  Handle(TDocStd_Document) doc;
  app->NewDocument("MDTV-XCAF", doc);
  STEPCAFControl_Reader reader;
  // Both modes must be set before the transfer, which is what puts names and colours into the
  // document.
  reader.SetNameMode(true);
  reader.SetColorMode(true);
  if (reader.ReadFile(file.string().c_str()) == IFSelect_RetDone && reader.Transfer(doc)) {
    const Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
    const Handle(XCAFDoc_ColorTool) colors = XCAFDoc_DocumentTool::ColorTool(doc->Main());
    TDF_LabelSequence roots;
    shapes->GetFreeShapes(roots);
    // With no free shape, or several, the result keeps its defaults and read stays false.
    if (roots.Length() == 1) {
      out.read = true;
      const TDF_Label root = roots.Value(1);
      out.name = nameOf(root);
      TDF_LabelSequence components;
      shapes->GetComponents(root, components);
      for (const TDF_Label& c : components) {
        TDF_Label referred;
        // A component is a placed instance, so the name is taken from the product it refers to,
        // and from its own label only when there is none.
        out.components.push_back(shapes->GetReferredShape(c, referred) ? nameOf(referred) : nameOf(c));
      }
      const TopoDS_Shape shape = XCAFDoc_ShapeTool::GetShape(root);
      Quantity_Color color;
      for (TopExp_Explorer s(shape, TopAbs_SOLID); s.More(); s.Next())
        if (colors->GetColor(s.Current(), XCAFDoc_ColorSurf, color)) out.solidColors.push_back(rgbOf(color));
      for (TopExp_Explorer f(shape, TopAbs_FACE); f.More(); f.Next())
        if (colors->GetColor(f.Current(), XCAFDoc_ColorSurf, color)) out.faceColors.push_back(rgbOf(color));
    }
  }
  // Reached on failure too, as the application is shared and would otherwise keep the document.
  app->Close(doc);
  return out;
}

}  // namespace stepread
