/*
 * Wraps the engine's binary and data-stream services in handle-owning classes and gives vectors
 * and matrices a stream form. The service table is fetched at each operation; without it, reads
 * and writes return 1, queries give 0 or null, and new objects keep a null handle. Vectors and
 * matrices pass double by double through writeAll and readAll, and reads are staged so that a
 * failure leaves the destination alone. The operation tables expose these functions to the engine
 * through untyped pointers, and the type id getters register them on first use.
 */
#include "KorvCore/loader/mzbinary.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "KorvCore/loader/mzservices.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvCore/loader/mzvariant.h"

namespace {

// Either service getter may give null, so callers test the result before using the table.
const mzBinaryServiceS* binaries() { return getBinaryService(); }
const mzDataStreamServiceS* streams() { return getDataStreamService(); }

// The member pointer picks the table entry. T is deduced from both the entry and the value, so the
// two must agree exactly: const double* for a write, double* for a read.
template <class T>
int32_t streamOp(int32_t (*mzDataStreamServiceS::*op)(mzDataStreamH, T), mzDataStreamH stream, T value) {
  const mzDataStreamServiceS* s = streams();
  if (!s) return 1;
  return (s->*op)(stream, value);
}

// The byte starts at 0 and the call's own result is dropped, so an absent service also reads as 0.
// A zero status alone therefore does not prove success, which is why writeResult and readAll also
// take the operations' results into account.
int32_t statusByte(int32_t (*mzDataStreamServiceS::*op)(mzDataStreamH, uint8_t*), mzDataStreamH stream) {
  const mzDataStreamServiceS* s = streams();
  uint8_t out = 0;
  if (s) (s->*op)(stream, &out);
  return out;
}

// Writes `count` doubles; false when any write failed.
bool writeAll(mzDataStreamH stream, const double* values, uint32_t count) {
  bool ok = true;
  // The write stands before "&& ok", so later values are still written after a failure: if the
  // second of three fails, the third is still attempted. Swapping the operands would stop at the
  // first failure.
  for (uint32_t i = 0; i < count; ++i) ok = mzComDataStreamC::writeDouble(stream, &values[i]) == 0 && ok;
  return ok;
}

// A nonzero stream status takes precedence; 1 stands for a write that failed while the status
// stayed 0.
int32_t writeResult(mzDataStreamH stream, bool wrote) {
  const int32_t status = mzComDataStreamC::status(stream);
  if (status != 0) return status;
  return wrote ? 0 : 1;
}

// Reads `count` doubles into `dest` only when all of them could be read.
int32_t readAll(mzDataStreamH stream, double* dest, uint32_t count) {
  double small[16];
  std::vector<double> large;
  double* target = small;
  // Up to 16 doubles, a whole matrix, fit in the stack buffer; only longer runs allocate.
  if (count > 16) {
    large.resize(count);
    target = large.data();
  }
  bool ok = true;
  // Unlike writeAll, this stops at the first failure. Items already read stay consumed, since
  // nothing here rewinds the stream. With a count of 0 the loop is skipped and the status alone
  // decides.
  for (uint32_t i = 0; i < count && ok; ++i) ok = mzComDataStreamC::readDouble(stream, &target[i]) == 0;
  const int32_t status = mzComDataStreamC::status(stream);
  if (!ok || status != 0) return status != 0 ? status : 1;
  // The only write to the destination: if the third double of a vector fails, the first two never
  // reach the caller.
  std::copy(target, target + count, dest);
  return 0;
}

// These adapters give the typed functions the untyped signature of the operation table. The
// pointer must refer to a value of exactly the type whose size stands beside the adapter in that
// table.
int32_t writeVectorOp(mzDataStreamH stream, const void* value) {
  return mzDataStreamWriteVector3d(stream, *static_cast<const vectorC3d<double>*>(value));
}
int32_t readVectorOp(mzDataStreamH stream, void* value) {
  return mzDataStreamReadVector3d(stream, *static_cast<vectorC3d<double>*>(value));
}
int32_t writeMatrixOp(mzDataStreamH stream, const void* value) {
  return mzDataStreamWriteMatrix4x4(stream, *static_cast<const matrixC4x4<double>*>(value));
}
int32_t readMatrixOp(mzDataStreamH stream, void* value) {
  return mzDataStreamReadMatrix4x4(stream, *static_cast<matrixC4x4<double>*>(value));
}

// Size, writer and reader must belong to the same type, because the adapters cast without
// checking.
const mzNativeTypeOpsS kVectorOps{sizeof(vectorC3d<double>), &writeVectorOp, &readVectorOp};
const mzNativeTypeOpsS kMatrixOps{sizeof(matrixC4x4<double>), &writeMatrixOp, &readMatrixOp};

// A native type id registered once per process; retried while the engine has not given one.
class NativeTypeIdC {
 public:
  // Only a reference is kept, so the operations must outlive this object; the two tables at
  // namespace scope do.
  explicit NativeTypeIdC(const mzNativeTypeOpsS& ops) : m_ops(ops) {}

  // Double-checked: once an id is stored, calls return it without the lock, and the acquire load
  // pairs with the release store. An id of 0 means not registered yet.
  int32_t get() {
    if (int32_t id = m_id.load(std::memory_order_acquire)) return id;
    std::lock_guard<std::mutex> guard(m_lock);
    // Another thread may have registered the type while this one waited for the lock; without this
    // second look it would be registered twice.
    if (m_id.load(std::memory_order_relaxed) == 0) {
      int32_t id = 0;
      // The id is stored only on success, so a failure leaves 0 and the next call tries again.
      if (mzComVariantC::registerNativeType(id, m_ops) == 0) m_id.store(id, std::memory_order_release);
    }
    return m_id.load(std::memory_order_relaxed);
  }

 private:
  const mzNativeTypeOpsS& m_ops;
  std::atomic<int32_t> m_id{0};
  std::mutex m_lock;
};

}  // namespace

// ---- binary data ---------------------------------------------------------------------------------

mzComBinaryC::mzComBinaryC() {
  // The handle is null from its initializer and stays so when there is no service.
  if (const mzBinaryServiceS* s = binaries()) s->createEmpty(&m_handle);
}

mzComBinaryC::mzComBinaryC(const mzComBinaryC& other) {
  if (const mzBinaryServiceS* s = binaries()) s->createCopy(other.m_handle, &m_handle);
}

mzComBinaryC::mzComBinaryC(const void* bytes, uint32_t count) {
  if (const mzBinaryServiceS* s = binaries()) s->createFrom(bytes, count, &m_handle);
}

mzComBinaryC::~mzComBinaryC() {
  if (const mzBinaryServiceS* s = binaries()) s->release(&m_handle);
}

mzComBinaryC& mzComBinaryC::operator=(const mzComBinaryC& other) {
  if (this == &other) return *this;
  // Assigns into the existing block, so this object's handle stays the same, unlike in the
  // stream's assignment, which swaps it.
  if (const mzBinaryServiceS* s = binaries()) s->assign(m_handle, other.m_handle);
  return *this;
}

uint32_t mzComBinaryC::size() const {
  const mzBinaryServiceS* s = binaries();
  uint32_t n = 0;
  // A failed query counts as size 0, whatever the service may have written to n.
  if (s && s->size(m_handle, &n) != 0) n = 0;
  return n;
}

void* mzComBinaryC::data() const {
  const mzBinaryServiceS* s = binaries();
  void* p = nullptr;
  if (s && s->data(m_handle, &p) != 0) p = nullptr;
  return p;
}

int32_t mzComBinaryC::setData(const void* bytes, uint32_t count) {
  const mzBinaryServiceS* s = binaries();
  if (!s) return 1;
  return s->setData(m_handle, bytes, count);
}

// ---- data streams --------------------------------------------------------------------------------

mzComDataStreamC::mzComDataStreamC() {
  if (const mzDataStreamServiceS* s = streams()) s->createEmpty(&m_handle);
}

mzComDataStreamC::mzComDataStreamC(const mzComDataStreamC& other) {
  if (const mzDataStreamServiceS* s = streams()) s->createCopy(other.m_handle, &m_handle);
}

mzComDataStreamC::~mzComDataStreamC() {
  if (const mzDataStreamServiceS* s = streams()) s->release(&m_handle);
}

mzComDataStreamC& mzComDataStreamC::operator=(const mzComDataStreamC& other) {
  if (this == &other) return *this;
  const mzDataStreamServiceS* s = streams();
  if (!s) return *this;
  mzDataStreamH copy = nullptr;
  // The copy is made before the old stream is released, so a failed copy leaves this object as it
  // was.
  if (s->createCopy(other.m_handle, &copy) != 0) return *this;
  s->release(&m_handle);
  m_handle = copy;
  return *this;
}

// The pointer-valued items all go through streamOp, which supplies the result 1 when there is no
// service.
int32_t mzComDataStreamC::writeDouble(mzDataStreamH stream, const double* value) {
  return streamOp(&mzDataStreamServiceS::writeDouble, stream, value);
}
int32_t mzComDataStreamC::readDouble(mzDataStreamH stream, double* value) {
  return streamOp(&mzDataStreamServiceS::readDouble, stream, value);
}
int32_t mzComDataStreamC::writeBool(mzDataStreamH stream, const bool* value) {
  return streamOp(&mzDataStreamServiceS::writeBool, stream, value);
}
int32_t mzComDataStreamC::readBool(mzDataStreamH stream, bool* value) {
  return streamOp(&mzDataStreamServiceS::readBool, stream, value);
}
int32_t mzComDataStreamC::writeInt(mzDataStreamH stream, const int32_t* value) {
  return streamOp(&mzDataStreamServiceS::writeInt, stream, value);
}
int32_t mzComDataStreamC::readInt(mzDataStreamH stream, int32_t* value) {
  return streamOp(&mzDataStreamServiceS::readInt, stream, value);
}
int32_t mzComDataStreamC::writeUInt(mzDataStreamH stream, const uint32_t* value) {
  return streamOp(&mzDataStreamServiceS::writeUInt, stream, value);
}
int32_t mzComDataStreamC::readUInt(mzDataStreamH stream, uint32_t* value) {
  return streamOp(&mzDataStreamServiceS::readUInt, stream, value);
}
int32_t mzComDataStreamC::writeInt64(mzDataStreamH stream, const int64_t* value) {
  return streamOp(&mzDataStreamServiceS::writeInt64, stream, value);
}
int32_t mzComDataStreamC::readInt64(mzDataStreamH stream, int64_t* value) {
  return streamOp(&mzDataStreamServiceS::readInt64, stream, value);
}

// Strings, variants and binaries pass their handles instead of a value pointer, so a read fills
// the object the caller already has.
int32_t mzComDataStreamC::writeString(mzDataStreamH stream, const mzComStringC& value) {
  const mzDataStreamServiceS* s = streams();
  return s ? s->writeString(stream, value.handle()) : 1;
}
int32_t mzComDataStreamC::readString(mzDataStreamH stream, mzComStringC& value) {
  const mzDataStreamServiceS* s = streams();
  return s ? s->readString(stream, value.handle()) : 1;
}
int32_t mzComDataStreamC::writeVariant(mzDataStreamH stream, const mzComVariantC& value) {
  const mzDataStreamServiceS* s = streams();
  return s ? s->writeVariant(stream, value.handle()) : 1;
}
int32_t mzComDataStreamC::readVariant(mzDataStreamH stream, mzComVariantC& value) {
  const mzDataStreamServiceS* s = streams();
  return s ? s->readVariant(stream, value.handle()) : 1;
}
int32_t mzComDataStreamC::writeBinary(mzDataStreamH stream, const mzComBinaryC& value) {
  const mzDataStreamServiceS* s = streams();
  return s ? s->writeBinary(stream, value.handle()) : 1;
}
int32_t mzComDataStreamC::readBinary(mzDataStreamH stream, mzComBinaryC& value) {
  const mzDataStreamServiceS* s = streams();
  return s ? s->readBinary(stream, value.handle()) : 1;
}

int32_t mzComDataStreamC::status(mzDataStreamH stream) { return statusByte(&mzDataStreamServiceS::status, stream); }
int32_t mzComDataStreamC::atEnd(mzDataStreamH stream) { return statusByte(&mzDataStreamServiceS::atEnd, stream); }
int32_t mzComDataStreamC::isEmpty(mzDataStreamH stream) { return statusByte(&mzDataStreamServiceS::isEmpty, stream); }

mzComDataStreamC mzComDataStreamC::derive() const {
  // The tag constructor leaves the handle null. The default constructor would create an engine
  // stream whose handle the derived one would then overwrite without a release.
  mzComDataStreamC out{NullTag{}};
  if (const mzDataStreamServiceS* s = streams()) {
    // A failed derive returns an object with a null handle.
    if (s->derive(m_handle, &out.m_handle) != 0) out.m_handle = nullptr;
  }
  return out;
}

// ---- stream forms of native values ---------------------------------------------------------------

int32_t mzDataStreamWriteVector3d(mzDataStreamH stream, const vectorC3d<double>& value) {
  // The order x, y, z is the stream form; the reader below has to rebuild the vector in the same
  // order.
  const double values[3] = {value.x, value.y, value.z};
  return writeResult(stream, writeAll(stream, values, 3));
}

int32_t mzDataStreamReadVector3d(mzDataStreamH stream, vectorC3d<double>& value) {
  double values[3];
  const int32_t result = readAll(stream, values, 3);
  if (result == 0) value = vectorC3d<double>{values[0], values[1], values[2]};
  return result;
}

int32_t mzDataStreamWriteMatrix4x4(mzDataStreamH stream, const matrixC4x4<double>& value) {
  return writeResult(stream, writeAll(stream, value.data(), 16));
}

int32_t mzDataStreamReadMatrix4x4(mzDataStreamH stream, matrixC4x4<double>& value) {
  // Reads straight into the matrix without a local copy, because readAll touches its destination
  // only after all 16 values have arrived.
  return readAll(stream, value.data(), 16);
}

void mzDataStreamWriteDoubles(mzDataStreamH stream, const double* values, uint32_t count) {
  // Nothing is reported back; null values write nothing at all.
  if (values) writeAll(stream, values, count);
}

int32_t mzDataStreamReadDoubles(mzDataStreamH stream, double* values, uint32_t count) {
  // Null is accepted with a count of 0, where nothing is copied and the result is just the
  // stream's status.
  if (!values && count > 0) return 1;
  return readAll(stream, values, count);
}

const mzNativeTypeOpsS& mzVector3dNativeOps() { return kVectorOps; }
const mzNativeTypeOpsS& mzMatrix4x4NativeOps() { return kMatrixOps; }

int32_t mzVector3dNativeTypeId() {
  // The static is constructed once, even with several threads, but registration happens in get(),
  // so a failed first attempt is not final.
  static NativeTypeIdC id(kVectorOps);
  return id.get();
}

int32_t mzMatrix4x4NativeTypeId() {
  static NativeTypeIdC id(kMatrixOps);
  return id.get();
}
