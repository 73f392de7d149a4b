#pragma once
// Workarounds for the geometry library (OCCT 7.6), each in one named place with its reason.
#include <Quantity_Color.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Lin.hxx>

#include <string>
#include <utility>
#include <vector>

#include "platform/inventor/kernel/partdata.h"

// Ray hits on faces. OCCT 7.6's IntCurvesFace_ShapeIntersector frees an array allocated with
// new[] by plain delete (AddressSanitizer: alloc-dealloc-mismatch), so each face gets its own
// IntCurvesFace_Intersector, which is clean, and the hits are sorted here.
struct hostFaceHitS {
  int face = 0;       // index into the faces given
  double w = 0.0;     // parameter along the ray (distance for a unit direction)
  gp_Pnt point;
};
// Hits with w >= -behind, nearest first: a face up to `behind` behind the ray's origin counts.
std::vector<hostFaceHitS> hostIntersectRay76(const std::vector<TopoDS_Face>& faces, const gp_Lin& ray,
                                             double behind = 0.0);

// STEP in millimetres from a model in centimetres. The STEP translator's unit settings are
// process-wide static parameters: they are set before each transfer, under one lock, because a
// translator run reads them during the transfer. Reading converts any file unit to centimetres.
// The translator's statistics would go to standard output: the messenger passes failures only.
// Names and colours: `product` names the shape's product; with `components` the shape is a compound
// of them, written as an assembly of one product each, named as given; `colors` are the colours of
// solids and faces of the shape. The translator's own names ("Open CASCADE STEP translator ...")
// stay only where no name is given.
struct hostStepNamingS {
  std::string product;
  std::vector<std::pair<TopoDS_Shape, std::string>> components;
  std::vector<std::pair<TopoDS_Shape, Quantity_Color>> colors;
};
bool hostWriteStepCm(const TopoDS_Shape& shape, const std::string& path, const hostStepNamingS& naming = {});
// A host colour (components 0-255) as the translator's sRGB colour.
inline Quantity_Color hostStepColor(const hostColorS& c) {
  return Quantity_Color(c.red / 255.0, c.green / 255.0, c.blue / 255.0, Quantity_TOC_sRGB);
}
// The shape read, in centimetres; null when the file cannot be read.
TopoDS_Shape hostReadStepCm(const std::string& path);
