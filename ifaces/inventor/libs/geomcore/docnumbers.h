#pragma once
// The numbers of a document checked before it is built: nothing that is not a finite number, and
// no size or position beyond what the kernel resolves, reaches the host.
#include "KorvMetaApi/metaread/metatree.h"

// The largest size or position built, in model units (cm). The kernel's precision is 1e-7 cm and a
// double holds about 16 digits: at 1e6 cm a coordinate still resolves 2e-10 cm, three digits below
// the precision; a thousand times further out its rounding reaches the precision itself.
constexpr double kMaxModelCoordinate = 1e6;

// Refuses (errorC) a document holding a number that is not finite (NaN or an infinity), anywhere
// in its tree, member documents included; the error names the nearest named item and the value.
void checkDocumentNumbers(metaTreePtrT root);

// Refuses (errorC) a document, converted to model units already, whose geometry (the items of its
// parts, its members' placements, mates and connection points) holds a number beyond
// kMaxModelCoordinate. Numbers that are no geometry (options, attributes, checksums, document
// numbers) may be of any size.
void checkDocumentSizes(metaTreePtrT root);
