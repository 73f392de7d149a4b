#pragma once
// Solids outside a part: read from exchange files, moved, measured and handed to a part's base
// feature. A shape (hostShapeT, partmodel.h) is an immutable value held by the geometry library;
// copies share it, and an operation that changes a shape makes a new one.
//
// Units: database cm. STEP and IGES files carry their own length unit and are converted; the
// geometry library's BRep text has none and is taken as database units.
//
// Implemented by the geometry library (platform_inventor_geom), except hostShapeFormatOf.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/inventor/kernel/kernel.h"

enum class hostShapeFormatE { unknown, step, iges, brep, acis, dwg };

// A file's exchange format: by its content where it is recognised (STEP, IGES, BRep text), else by
// its extension (case ignored: stp/step/ste, igs/iges, brep/brp, sat/sab, dwg).
hostShapeFormatE hostShapeFormatOf(const std::string& path);
// "STEP", "IGES", ... for messages.
const char* hostShapeFormatName(hostShapeFormatE format);

// The solids of a STEP, IGES or BRep file, one shape each, in file order (faces and shells that
// close are sewn into solids). failed with "cannot read <file>: <why>" for a missing or unreadable
// file, a format this host cannot read (ACIS, DWG) or a file without a solid.
hostResultT<std::vector<hostShapeT>> hostReadShapes(const std::string& path);

// m[row][column]: the upper 3x3 rotates, column 3 translates (cm), the last row is 0 0 0 1.
using hostMatrixT = std::array<std::array<double, 4>, 4>;
// The shape moved by a rigid motion; invalidArgument for a matrix that is not one (orthonormal
// columns within 1e-6, determinant +1).
hostResultT<hostShapeT> hostTransformShape(const hostShapeT& shape, const hostMatrixT& m);

hostResultT<hostSolidSummaryS> hostShapeSummary(const hostShapeT& shape);

// The minimum distance between two shapes and the nearest points (cm); failed when it cannot be
// measured.
hostResultT<hostDistanceS> hostShapeDistance(const hostShapeT& a, const hostShapeT& b);

// Writes the shapes to `path` as STEP or IGES (millimetres) or BRep text (cm); failed when the
// file cannot be written.
hostStatusT hostWriteShapes(const std::vector<hostShapeT>& shapes, const std::string& path, hostShapeFormatE format);

// One placed part of an assembly's STEP file: its solids where they stand, its product's name (the
// part document's) and colour.
struct hostStepPartS {
  hostShapeT shape;
  std::string product;
  std::optional<hostColorS> color;
};
// Writes an assembly product named `product` of one component product per part (millimetres);
// failed when the file cannot be written.
hostStatusT hostWriteStepAssembly(const std::string& product, const std::vector<hostStepPartS>& parts,
                                  const std::string& path);
