#pragma once
// The native value types of the CAD proxies: the 3D vector (vectorC3d<double>: x, y, z) and the
// 4x4 matrix (matrixC4x4<double>: sixteen doubles in element order), and their conversions to and
// from the variants that cross calls by name.
//
// Each type is described by one static record: its type id with the engine's variant service (0
// until registered), its value size and its operations. The id is obtained on first use, once per
// process even when several threads ask at once, and is the same id that every other part of the
// library uses for the type (mzVector3dNativeTypeId, mzMatrix4x4NativeTypeId), so that a matrix made
// here is read by the placement code and the other way round. An id of 0 (the engine gave none) is
// asked for again on the next use.
//
// Scripts receive a value as the engine's object for it (vectorToVariant, matrixToVariant); what
// they hand back, the object or the native value itself, is read back with vectorFromVariant and
// variantToMatrix, which give zeros for anything that holds no value of the type, without error.
//
// Value tokens of the member tables (cadproxybase.h):
//   vectorC3d<double>, matrixC4x4<double>  a result is stored for scripts as vectorToVariant /
//                         matrixToVariant; a forwarder reads the answer with vectorFromVariant /
//                         variantToMatrix (never a failure: zeros when it holds no value). A
//                         parameter is read from the argument the same way and sent as the object
//                         form.
#include <atomic>
#include <cstdint>

#include "KorvCore/loader/mzbinary.h"
#include "KorvCore/loader/mzmathtypes.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvCore/loader/mzvariant.h"
#include "ifaces/libs/KorvCadProxies/cadproxybase.h"

namespace KorvCadProxies {

struct cadNativeTypeRecordS {
  std::atomic<int32_t> typeId;  // 0 until registered
  uint32_t size;                // bytes of one value
  // The framework's component class name of the value type.
  mzComStringC (*name)();
  // A new value (free it with destroy) copying `source`, or the type's default when it is null:
  // (0, 0, 0) for the vector, the identity for the matrix.
  void* (*create)(const void* source);
  void (*copy)(void* target, const void* source);
  void (*destroy)(void* value);
  // Writes the value's doubles to the stream in storage order; returns the stream's status (0 good).
  int32_t (*save)(mzDataStreamH stream, const void* value);
  // Reads them back in the same order; returns 0 when all were read, else the stream's status (at
  // least 1), and then leaves the value all zeros.
  int32_t (*load)(mzDataStreamH stream, void* value);
  // The process-wide registration that gives the type's id.
  int32_t (*registration)();
};

extern cadNativeTypeRecordS vectorNativeTypeRecord;
extern cadNativeTypeRecordS matrixNativeTypeRecord;

// The record's type id, registering the type on first use; 0 when the engine gives none.
int32_t cadNativeTypeId(cadNativeTypeRecordS& record);

// A variant holding a copy of the vector as a native value.
mzComVariantC vectorToNativeVariant(const vectorC3d<double>& vector);
// The native vector the variant holds: 0 when read, 1 otherwise (`vector` then untouched).
int32_t vectorFromNativeVariant(const mzComVariantC& value, vectorC3d<double>& vector);
// The variant scripts receive: the engine's object for the native value, asked for "mzIDispatch";
// an object-less variant when the engine gives no such object.
mzComVariantC vectorToVariant(const vectorC3d<double>& vector);
// The vector a script's value stands for: a held object replaced by its default value, then read as
// a native vector; (0, 0, 0) when that fails.
vectorC3d<double> vectorFromVariant(const mzComVariantC& value);

// The same three for the matrix; variantToMatrix gives sixteen zeros when there is no matrix.
mzComVariantC matrixToNativeVariant(const matrixC4x4<double>& matrix);
mzComVariantC matrixToVariant(const matrixC4x4<double>& matrix);
matrixC4x4<double> variantToMatrix(const mzComVariantC& value);

template <>
struct cadResultT<vectorC3d<double>> {
  using type = vectorC3d<double>;
  using Sig = vectorC3d<double>*;
  static void store(mzComVariantC& out, const vectorC3d<double>& v) { out = vectorToVariant(v); }
  static bool read(const mzComVariantC& in, vectorC3d<double>& out) {
    out = vectorFromVariant(in);
    return true;
  }
};
template <>
struct cadResultT<matrixC4x4<double>> {
  using type = matrixC4x4<double>;
  using Sig = matrixC4x4<double>*;
  static void store(mzComVariantC& out, const matrixC4x4<double>& v) { out = matrixToVariant(v); }
  static bool read(const mzComVariantC& in, matrixC4x4<double>& out) {
    out = variantToMatrix(in);
    return true;
  }
};
template <>
struct cadParamT<vectorC3d<double>> {
  using type = vectorC3d<double>;
  using Sig = vectorC3d<double>*;
  static vectorC3d<double> read(proxyAutoTypeCastC& e, bool) { return vectorFromVariant(e.value); }
  static mzComVariantC pack(const vectorC3d<double>& v) { return vectorToVariant(v); }
};
template <>
struct cadParamT<matrixC4x4<double>> {
  using type = matrixC4x4<double>;
  using Sig = matrixC4x4<double>*;
  static matrixC4x4<double> read(proxyAutoTypeCastC& e, bool) { return variantToMatrix(e.value); }
  static mzComVariantC pack(const matrixC4x4<double>& v) { return matrixToVariant(v); }
};

}  // namespace KorvCadProxies
