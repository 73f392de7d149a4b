#pragma once
// Workarounds for the geometry library (OCCT 7.6), each in one named place with its reason.
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Lin.hxx>

#include <string>
#include <vector>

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
bool hostWriteStepCm(const TopoDS_Shape& shape, const std::string& path);
// The shape read, in centimetres; null when the file cannot be read.
TopoDS_Shape hostReadStepCm(const std::string& path);
