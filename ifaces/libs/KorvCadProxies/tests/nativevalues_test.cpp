// The native vector and matrix values: the object scripts receive gives the value back, answers that
// hold no value of the type read as zeros, the records' stream forms (a short stream is a failure
// that leaves zeros), and the type ids under concurrent first use.
#include <cstring>
#include <thread>

#include "KorvCore/loader/tests/fresh_process.h"
#include "ifaces/libs/KorvCadProxies/cadnativevalues.h"
#include "ifaces/libs/KorvCadProxies/tests/cadproxy_fixture.h"

namespace cadproxy_test {
namespace {

class NativeValues : public CadProxyTest {};

matrixC4x4<double> sampleMatrix() {
  matrixC4x4<double> m(true);
  for (int i = 0; i < 16; ++i) m[static_cast<std::size_t>(i)] = 0.5 * i - 3.25;
  return m;
}

TEST_F(NativeValues, ScriptsReceiveAnObjectThatGivesTheValueBack) {
  const vectorC3d<double> v{1.5, -2.0, 1e-300};
  const mzComVariantC forScript = vectorToVariant(v);
  ASSERT_TRUE(forScript.isObjectType());
  ASSERT_NE(heldObject(forScript), nullptr) << "the object answers mzIDispatch";
  EXPECT_EQ(vectorFromVariant(forScript), v);
  // The native value itself, and a copy of the object variant, read the same.
  EXPECT_EQ(vectorFromVariant(vectorToNativeVariant(v)), v);
  EXPECT_EQ(vectorFromVariant(mzComVariantC(forScript)), v);

  const matrixC4x4<double> m = sampleMatrix();
  const mzComVariantC matrixForScript = matrixToVariant(m);
  ASSERT_NE(heldObject(matrixForScript), nullptr);
  EXPECT_EQ(variantToMatrix(matrixForScript), m);
  EXPECT_EQ(variantToMatrix(matrixToNativeVariant(m)), m);
}

TEST_F(NativeValues, AnythingButAValueOfTheTypeReadsAsZeros) {
  korvScriptClassH cls = foreignClass("Test.Thing");
  answer(cls, "GetName", 0, mzComVariantC("thing"));
  const mzIDispatchC foreign = newObject(cls);  // has no default member
  korvScriptClassH holder = foreignClass("Test.Holder");
  answer(holder, "", 0, mzComVariantC(42));  // a default member that is no vector
  const mzIDispatchC number = newObject(holder);

  const vectorC3d<double> v{1, 2, 3};
  const mzComVariantC cases[] = {
      mzComVariantC(),
      mzComVariantC(7),
      mzComVariantC(2.5),
      mzComVariantC("1,2,3"),
      mzComVariantC(foreign.get()),
      mzComVariantC(number.get()),
      mzComVariantC(static_cast<mzIUnknown*>(nullptr)),
      matrixToVariant(sampleMatrix()),  // the other type
  };
  const matrixC4x4<double> zeros(true);
  for (const mzComVariantC& c : cases) {
    SCOPED_TRACE(c.typeName().toStdString());
    EXPECT_EQ(vectorFromVariant(c), vectorC3d<double>{});
    vectorC3d<double> untouched = v;
    EXPECT_EQ(vectorFromNativeVariant(c, untouched), 1);
    EXPECT_EQ(untouched, v);
  }
  for (const mzComVariantC& c : {mzComVariantC(), mzComVariantC("x"), mzComVariantC(foreign.get()), vectorToVariant(v)})
    EXPECT_EQ(variantToMatrix(c), zeros);
  EXPECT_FALSE(mzComGetLastError()) << "no error is reported";
}

TEST_F(NativeValues, RecordsSaveAndLoadThroughADataStream) {
  const vectorC3d<double> v{-1.0, 0.125, 7e10};
  const matrixC4x4<double> m = sampleMatrix();
  mzComDataStreamC stream;
  EXPECT_EQ(vectorNativeTypeRecord.save(stream.handle(), &v), 0);
  EXPECT_EQ(matrixNativeTypeRecord.save(stream.handle(), &m), 0);

  mzComDataStreamC reading = stream.derive();
  vectorC3d<double> vBack{9, 9, 9};
  matrixC4x4<double> mBack;
  EXPECT_EQ(vectorNativeTypeRecord.load(reading.handle(), &vBack), 0);
  EXPECT_EQ(matrixNativeTypeRecord.load(reading.handle(), &mBack), 0);
  EXPECT_EQ(vBack, v);
  EXPECT_EQ(mBack, m);

  // A stream that ends early is a failure, and the value is left all zeros, not half read.
  mzComDataStreamC shortStream;
  const double two[2] = {4.0, 5.0};
  mzDataStreamWriteDoubles(shortStream.handle(), two, 2);
  mzComDataStreamC shortReading = shortStream.derive();
  vectorC3d<double> partly{9, 9, 9};
  EXPECT_NE(vectorNativeTypeRecord.load(shortReading.handle(), &partly), 0);
  EXPECT_EQ(partly, vectorC3d<double>{});
  mzComDataStreamC shortMatrix;
  mzDataStreamWriteDoubles(shortMatrix.handle(), m.data(), 10);
  mzComDataStreamC shortMatrixReading = shortMatrix.derive();
  matrixC4x4<double> matrixPartly;
  EXPECT_NE(matrixNativeTypeRecord.load(shortMatrixReading.handle(), &matrixPartly), 0);
  EXPECT_EQ(matrixPartly, matrixC4x4<double>(true));

  // A native variant in a stream keeps its value.
  mzComDataStreamC variants;
  EXPECT_EQ(mzComDataStreamC::writeVariant(variants.handle(), matrixToNativeVariant(m)), 0);
  mzComDataStreamC variantsReading = variants.derive();
  mzComVariantC read;
  EXPECT_EQ(mzComDataStreamC::readVariant(variantsReading.handle(), read), 0);
  EXPECT_EQ(variantToMatrix(read), m);

  // create copies a given value, else makes the type's default.
  for (cadNativeTypeRecordS* record : {&vectorNativeTypeRecord, &matrixNativeTypeRecord}) {
    void* made = record->create(nullptr);
    void* copied = record->create(record == &vectorNativeTypeRecord ? static_cast<const void*>(&v) : &m);
    if (record == &vectorNativeTypeRecord) {
      EXPECT_EQ(*static_cast<vectorC3d<double>*>(made), vectorC3d<double>{});
      EXPECT_EQ(*static_cast<vectorC3d<double>*>(copied), v);
    } else {
      EXPECT_EQ(*static_cast<matrixC4x4<double>*>(made), matrixC4x4<double>());
      EXPECT_EQ(*static_cast<matrixC4x4<double>*>(copied), m);
    }
    record->copy(made, copied);
    EXPECT_EQ(std::memcmp(made, copied, record->size), 0);
    record->destroy(made);
    record->destroy(copied);
  }
}

TEST_F(NativeValues, ConcurrentFirstUseRegistersEachTypeOnce) {
  runInFreshProcess([] {
    CHILD_CHECK(vectorNativeTypeRecord.typeId.load() == 0);
    constexpr int kThreads = 8;
    std::vector<int32_t> vectorIds(kThreads), matrixIds(kThreads);
    std::vector<mzComVariantC> made(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
      threads.emplace_back([&, i] {
        made[static_cast<std::size_t>(i)] = vectorToNativeVariant(vectorC3d<double>{double(i), 0, 0});
        vectorIds[static_cast<std::size_t>(i)] = cadNativeTypeId(vectorNativeTypeRecord);
        matrixIds[static_cast<std::size_t>(i)] = cadNativeTypeId(matrixNativeTypeRecord);
      });
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) {
      CHILD_CHECK(vectorIds[static_cast<std::size_t>(i)] == vectorIds[0]);
      CHILD_CHECK(matrixIds[static_cast<std::size_t>(i)] == matrixIds[0]);
      // A value made on any thread reads back on this one.
      CHILD_CHECK(vectorFromVariant(made[static_cast<std::size_t>(i)]).x == double(i));
    }
    CHILD_CHECK(vectorIds[0] != 0 && matrixIds[0] != 0 && vectorIds[0] != matrixIds[0]);
    CHILD_CHECK(vectorNativeTypeRecord.typeId.load() == vectorIds[0]);
    // The one id of the process, shared with the rest of the library.
    CHILD_CHECK(mzVector3dNativeTypeId() == vectorIds[0]);
    CHILD_CHECK(mzMatrix4x4NativeTypeId() == matrixIds[0]);
  });
}

}  // namespace
}  // namespace cadproxy_test
