// The small matrix and list operations of the 3D model: the text of an index, the mapping of a
// feature axis record, the position of a value in a paged list, and the scaling of a stored
// matrix's translation (also of a stored list that is no matrix).
#include <limits>
#include <string>
#include <vector>

#include "../../metaread/tests/metatest.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/pagemem.h"
#include "KorvMetaApi/model3d/m3dmatrixops.h"

using namespace metatest;

namespace {

using V = vectorC3d<double>;

class MatrixOps : public MetaTest {};

TEST_F(MatrixOps, IntegerToStringWritesTheValueInTheRadix) {
  const struct {
    unsigned value;
    int radix;
    const char* text;
  } cases[] = {
      {12, 10, "12"}, {0, 10, "0"}, {std::numeric_limits<unsigned>::max(), 10, "4294967295"},
      {255, 16, "ff"}, {5, 2, "101"}, {35, 36, "z"},
  };
  for (const auto& c : cases) EXPECT_EQ(str(integerToString(c.value, c.radix)), c.text) << c.value << " " << c.radix;
}

TEST(AxisRecordTransform, MapsBothPointsWithTheTranslationAndKeepsTheRest) {
  matrixC4x4<double> m;  // a quarter turn about z, then a shift of (1, 2, 3)
  m[0] = 0;
  m[1] = 1;
  m[4] = -1;
  m[5] = 0;
  m.setTranslation({1, 2, 3});
  int marker = 0;
  m3dFeatAxisS axis;
  axis.start = {1, 0, 0};
  axis.end = {1, 0, 5};
  axis.directionClass = m3dFeatAxisS::directionParallel;
  axis.tag = 4;
  axis.node = reinterpret_cast<metaTreePtrT>(&marker);
  axis.diameter = 2.5;

  axisRecordTransform(axis, m);
  EXPECT_EQ(axis.start, (V{1, 3, 3}));
  EXPECT_EQ(axis.end, (V{1, 3, 8}));
  EXPECT_EQ(axis.directionClass, m3dFeatAxisS::directionParallel);
  EXPECT_EQ(axis.tag, 4);
  EXPECT_EQ(axis.node, reinterpret_cast<metaTreePtrT>(&marker));
  EXPECT_EQ(axis.diameter, 2.5);

  // The identity leaves the record as it was.
  const m3dFeatAxisS before = axis;
  axisRecordTransform(axis, matrixC4x4<double>());
  EXPECT_EQ(axis.start, before.start);
  EXPECT_EQ(axis.end, before.end);
}

TEST_F(MatrixOps, IndexOfFindsTheFirstEqualElement) {
  pageMemC<mzComStringC> texts;
  EXPECT_EQ(texts.indexOf(mzComStringC("a")), -1) << "empty list";
  for (const char* t : {"a", "B", "c", "d", "e", "f", "g", "h", "B", "x"}) texts.add(mzComStringC(t));
  EXPECT_EQ(texts.indexOf(mzComStringC("B")), 1) << "the first of two";
  EXPECT_EQ(texts.indexOf(mzComStringC("b")), -1) << "letter case counts";
  EXPECT_EQ(texts.indexOf(mzComStringC("x")), 9) << "on the second page";
  EXPECT_EQ(texts.indexOf(mzComStringC("")), -1);

  // Elements past the count (left in the pages by truncate) are not found.
  texts.truncate();
  EXPECT_EQ(texts.indexOf(mzComStringC("a")), -1);

  pageMemC<metaTreePtrT> nodes;
  int a = 0, b = 0;
  nodes.add(reinterpret_cast<metaTreePtrT>(&a));
  nodes.add(reinterpret_cast<metaTreePtrT>(&b));
  EXPECT_EQ(nodes.indexOf(reinterpret_cast<metaTreePtrT>(&b)), 1);
  EXPECT_EQ(nodes.indexOf(nullptr), -1) << "the empty slots of the page do not count";
}

std::vector<double> stored(metaTreePtrT list) {
  metaObjValueBufferC buffer;
  metaObjListValContainerT<double>(list, 0).getValues(buffer);
  return std::vector<double>(buffer.data, buffer.data + buffer.count());
}

TEST_F(MatrixOps, ScaleTranslationOfAStoredMatrix) {
  metaTreePtrT mat = parse("MAT { 0 1 0 0 -1 0 0 0 0 0 1 0 1 2 3 1 }");
  metaObjMatrix4x4C(mat, 0).scaleTranslation(10);
  EXPECT_EQ(stored(mat), (std::vector<double>{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1}));

  // A list that is no matrix reads as the identity: the identity, translation scaled (so zero), is
  // written in its place.
  const std::vector<double> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (const char* text : {"MAT { 1 2 3 }", "MAT { }", "MAT { 1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1 9 }"}) {
    metaTreePtrT bad = parse(text);
    metaObjMatrix4x4C(bad, 0).scaleTranslation(10);
    EXPECT_EQ(stored(bad), identity) << text;
  }
  metaObjMatrix4x4C().scaleTranslation(10);
}

}  // namespace
