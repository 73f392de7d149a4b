#pragma once
// Engine-backed binary data and data streams, and the stream forms of the model's native values.
//
// mzComBinaryC is one handle on a block of bytes of the engine's binary service; mzComDataStreamC one
// handle on a data stream of the data-stream service. Each owns its handle: a copy is a new engine
// object, the destructor releases it.
//
// Native value types (the model's vector and matrix) travel inside variants as the items they write
// to a data stream: each double of the value in storage order. Their writers return the stream's
// status (0 good); their readers return 0 only when every item was read back, and leave the value
// untouched otherwise.
#include <cstdint>

#include "KorvCore/loader/mzmathtypes.h"
#include "korvcore/binary_service.h"
#include "korvcore/data_stream_service.h"
#include "korvcore/value_types.h"

class mzComStringC;
class mzComVariantC;

class mzComBinaryC {
 public:
  mzComBinaryC();
  mzComBinaryC(const mzComBinaryC& other);
  mzComBinaryC(const void* bytes, uint32_t count);
  ~mzComBinaryC();

  // The engine's assignment into the existing block.
  mzComBinaryC& operator=(const mzComBinaryC& other);

  uint32_t size() const;
  // The bytes inside the engine block (null when empty); valid until the block changes.
  void* data() const;
  // Replaces the contents by a copy of `count` bytes; 0 on success.
  int32_t setData(const void* bytes, uint32_t count);

  mzBinaryH handle() const noexcept { return m_handle; }

 private:
  mzBinaryH m_handle = nullptr;
};
static_assert(sizeof(mzComBinaryC) == sizeof(void*), "a binary value is one handle");

class mzComDataStreamC {
 public:
  mzComDataStreamC();
  mzComDataStreamC(const mzComDataStreamC& other);
  ~mzComDataStreamC();
  // Replaces this stream by a copy of the other one.
  mzComDataStreamC& operator=(const mzComDataStreamC& other);

  mzDataStreamH handle() const noexcept { return m_handle; }

  // Operations on a stream handle (also one the engine lends to a native type's functions). Each
  // returns the service's result, 0 on success.
  static int32_t writeDouble(mzDataStreamH stream, const double* value);
  static int32_t readDouble(mzDataStreamH stream, double* value);
  static int32_t writeBool(mzDataStreamH stream, const bool* value);
  static int32_t readBool(mzDataStreamH stream, bool* value);
  static int32_t writeInt(mzDataStreamH stream, const int32_t* value);
  static int32_t readInt(mzDataStreamH stream, int32_t* value);
  static int32_t writeUInt(mzDataStreamH stream, const uint32_t* value);
  static int32_t readUInt(mzDataStreamH stream, uint32_t* value);
  static int32_t writeInt64(mzDataStreamH stream, const int64_t* value);
  static int32_t readInt64(mzDataStreamH stream, int64_t* value);
  // Handle-valued items: written from, or read into, an existing value.
  static int32_t writeString(mzDataStreamH stream, const mzComStringC& value);
  static int32_t readString(mzDataStreamH stream, mzComStringC& value);
  static int32_t writeVariant(mzDataStreamH stream, const mzComVariantC& value);
  static int32_t readVariant(mzDataStreamH stream, mzComVariantC& value);
  static int32_t writeBinary(mzDataStreamH stream, const mzComBinaryC& value);
  static int32_t readBinary(mzDataStreamH stream, mzComBinaryC& value);

  // The stream's status byte (0 good, mzDS_* otherwise; 0 when the service writes nothing).
  static int32_t status(mzDataStreamH stream);
  static int32_t atEnd(mzDataStreamH stream);    // nonzero when every item has been read
  static int32_t isEmpty(mzDataStreamH stream);  // nonzero when nothing was written

  // A new stream with the same items, read from the start.
  mzComDataStreamC derive() const;

 private:
  struct NullTag {};
  explicit mzComDataStreamC(NullTag) noexcept {}

  mzDataStreamH m_handle = nullptr;
};
static_assert(sizeof(mzComDataStreamC) == sizeof(void*), "a data stream is one handle");

// Stream forms of the model's values. Writers return the stream status (nonzero also when a write
// failed); readers return 0 when all values were read, else the stream status (at least 1), with
// the destination unchanged.
int32_t mzDataStreamWriteVector3d(mzDataStreamH stream, const vectorC3d<double>& value);
int32_t mzDataStreamReadVector3d(mzDataStreamH stream, vectorC3d<double>& value);
int32_t mzDataStreamWriteMatrix4x4(mzDataStreamH stream, const matrixC4x4<double>& value);
int32_t mzDataStreamReadMatrix4x4(mzDataStreamH stream, matrixC4x4<double>& value);
// `count` doubles, without a count of their own: the reader must know how many follow.
void mzDataStreamWriteDoubles(mzDataStreamH stream, const double* values, uint32_t count);
int32_t mzDataStreamReadDoubles(mzDataStreamH stream, double* values, uint32_t count);

// How the engine copies the model's vector and matrix values (for the variant service's native
// type description), and their native type ids, registered with the engine on first use. An id is
// 0 when the engine could not register the type; a later call then tries again.
const mzNativeTypeOpsS& mzVector3dNativeOps();
const mzNativeTypeOpsS& mzMatrix4x4NativeOps();
int32_t mzVector3dNativeTypeId();
int32_t mzMatrix4x4NativeTypeId();
