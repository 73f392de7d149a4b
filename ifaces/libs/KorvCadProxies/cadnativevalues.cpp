// The vector and matrix records and their variant conversions.
#include "ifaces/libs/KorvCadProxies/cadnativevalues.h"

#include "KorvCore/loader/mzcomdsp.h"
#include "KorvCore/loader/mzengine.h"

namespace KorvCadProxies {
namespace {

// Supplies the operations behind the two static type records, and uses the ids of those records to
// move vectors and matrices in and out of variants. The templates take untyped pointers because
// one record layout serves both types; a record fixes the real type when it instantiates them.
// Each conversion gets its id through cadNativeTypeId before it stores or fetches a native value,
// and the forms for scripts then swap that value for an object.
template <class V>
void* createValue(const void* source) {
  return source ? new V(*static_cast<const V*>(source)) : new V();
}
template <class V>
void copyValue(void* target, const void* source) {
  *static_cast<V*>(target) = *static_cast<const V*>(source);
}
template <class V>
void destroyValue(void* value) {
  delete static_cast<V*>(value);
}
template <class V>
mzComStringC valueName() {
  return mzComTypeName<V>();
}

int32_t saveVector(mzDataStreamH stream, const void* value) {
  return mzDataStreamWriteVector3d(stream, *static_cast<const vectorC3d<double>*>(value));
}
int32_t loadVector(mzDataStreamH stream, void* value) {
  auto& vector = *static_cast<vectorC3d<double>*>(value);
  const int32_t status = mzDataStreamReadVector3d(stream, vector);
  // No half-read vector survives a failure: the caller gets the three stored numbers, or (0, 0, 0)
  // with the nonzero status.
  if (status != 0) vector = vectorC3d<double>{};
  return status;
}
int32_t saveMatrix(mzDataStreamH stream, const void* value) {
  return mzDataStreamWriteMatrix4x4(stream, *static_cast<const matrixC4x4<double>*>(value));
}
int32_t loadMatrix(mzDataStreamH stream, void* value) {
  auto& matrix = *static_cast<matrixC4x4<double>*>(value);
  const int32_t status = mzDataStreamReadMatrix4x4(stream, matrix);
  // setZero is needed because a default-constructed matrix is the identity, unlike the vector,
  // whose default is already zero.
  if (status != 0) matrix.setZero();
  return status;
}

// The object form of a native variant asked for "mzIDispatch", as a variant of its "mzIUnknown";
// an object-less variant when a step gives nothing.
mzComVariantC objectFormOf(const mzComVariantC& native) {
  mzComPtrT<mzIUnknown> object;
  // Both the status and the pointer are tested, since either can mean that there is no object to
  // ask for a dispatch.
  if (native.toObject(object) != 0 || !object) return mzComVariantC(static_cast<mzIUnknown*>(nullptr));
  const mzIDispatchC dispatch(object);
  if (!dispatch) return mzComVariantC(static_cast<mzIUnknown*>(nullptr));
  return mzComVariantC(static_cast<mzIUnknown*>(dispatch.get()));
}

}  // namespace

// The entries are positional and must follow the field order of cadNativeTypeRecordS. The leading
// 0 marks the type as unregistered, so the first cadNativeTypeId call runs the registration in the
// last entry.
cadNativeTypeRecordS vectorNativeTypeRecord{
    {0},
    sizeof(vectorC3d<double>),
    &valueName<vectorC3d<double>>,
    &createValue<vectorC3d<double>>,
    &copyValue<vectorC3d<double>>,
    &destroyValue<vectorC3d<double>>,
    &saveVector,
    &loadVector,
    &mzVector3dNativeTypeId,
};

cadNativeTypeRecordS matrixNativeTypeRecord{
    {0},
    sizeof(matrixC4x4<double>),
    &valueName<matrixC4x4<double>>,
    &createValue<matrixC4x4<double>>,
    &copyValue<matrixC4x4<double>>,
    &destroyValue<matrixC4x4<double>>,
    &saveMatrix,
    &loadMatrix,
    &mzMatrix4x4NativeTypeId,
};

int32_t cadNativeTypeId(cadNativeTypeRecordS& record) {
  if (const int32_t id = record.typeId.load(std::memory_order_acquire)) return id;
  // The registration is once per process and hands every caller the same id, so racing first
  // users all store that one id.
  const int32_t id = record.registration();
  // Storing only nonzero ids keeps 0 meaning "unregistered", which is what lets a later call try
  // again.
  if (id != 0) record.typeId.store(id, std::memory_order_release);
  return id;
}

mzComVariantC vectorToNativeVariant(const vectorC3d<double>& vector) {
  return mzComVariantC::fromNative(cadNativeTypeId(vectorNativeTypeRecord), &vector);
}

int32_t vectorFromNativeVariant(const mzComVariantC& value, vectorC3d<double>& vector) {
  const int32_t id = cadNativeTypeId(vectorNativeTypeRecord);
  if (id == 0) return 1;
  // Reading into a local keeps the caller's vector unchanged when getNative fails, whatever it
  // wrote before failing.
  vectorC3d<double> read;
  if (value.getNative(id, &read) != 0) return 1;
  vector = read;
  return 0;
}

mzComVariantC vectorToVariant(const vectorC3d<double>& vector) { return objectFormOf(vectorToNativeVariant(vector)); }

vectorC3d<double> vectorFromVariant(const mzComVariantC& value) {
  vectorC3d<double> vector;
  // The status can be ignored: the vector starts as (0, 0, 0) and changes only after a successful
  // read.
  vectorFromNativeVariant(mzComVariantDefaultValue(value), vector);
  return vector;
}

mzComVariantC matrixToNativeVariant(const matrixC4x4<double>& matrix) {
  return mzComVariantC::fromNative(cadNativeTypeId(matrixNativeTypeRecord), &matrix);
}

mzComVariantC matrixToVariant(const matrixC4x4<double>& matrix) { return objectFormOf(matrixToNativeVariant(matrix)); }

matrixC4x4<double> variantToMatrix(const mzComVariantC& value) {
  matrixC4x4<double> matrix(true);
  const int32_t id = cadNativeTypeId(matrixNativeTypeRecord);
  if (id == 0) return matrix;
  // The zero matrix above stays the answer until getNative succeeds, so a failed read cannot leak
  // partial values into the result.
  matrixC4x4<double> read(true);
  if (mzComVariantDefaultValue(value).getNative(id, &read) == 0) matrix = read;
  return matrix;
}

}  // namespace KorvCadProxies
