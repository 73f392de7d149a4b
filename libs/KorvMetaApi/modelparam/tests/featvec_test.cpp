// Feature vectors: values by position and by element name through the descriptor, the invariance
// flags seen from the vector, scaling in place with scale-invariant elements left alone, appending,
// and the feature instances that use a vector.
#include <string>
#include <vector>

#include "paramfixture.h"
#include "KorvMetaApi/modelparam/m3dparamfeatvec.h"
#include "KorvMetaApi/modelparam/m3dparamfeatvecdesc.h"

using namespace metatest;
using namespace paramtest;

namespace {

// Descriptor "CYL": doubles Radius and Angle (scale-invariant), long N, string Label, 2D P and Q
// (scale-invariant), 3D Axis (translation-invariant). Vector 0 is a CYL; its third "PV2ELS" child
// is no point and its last point holds three values. Vector 1 names no descriptor. Feature
// instances 0 and 3 use vector 0, instance 1 uses vector 1, instance 2 names none.
const char* const kCylinderDocument = R"(PDOC {
  PFEATVECDESCS {
    PFEATVECDESC { TYPE { "CYL" }
      PFEATELDESCSD { PFEATVECDDESC { NAME { "Radius" } SCALEINV { 0 } }
                      PFEATVECDDESC { NAME { "Angle" } SCALEINV { 1 } } }
      PFEATELDESCSL { "N" } PFEATELDESCSS { "Label" }
      PFEATELDESCSV2 { PFEAETVECV2DESC { NAME { "P" } } PFEAETVECV2DESC { NAME { "Q" } SCALEINV { 1 } } }
      PFEATELDESCSV3 { PFEAETVECV3DESC { NAME { "Axis" } SCALEINV { 0 } ROTINV { 0 } TRANSINV { 1 } } } }
  }
  PFEATVECS {
    PFEATVEC { TYPE { "CYL" } PDELS { 5 30 } PLELS { 7 -2.7 } PSELS { "top" }
      PV2ELS { POINT { 1 2 } POINT { 1 2 } OTHER { 9 9 } POINT { 1 2 3 } } PV3ELS { POINT3D { 0 0 1 } } }
    PFEATVEC { TYPE { "NONE" } PDELS { 10 2.5 } }
  }
  PFEATIS { PFEATI { PFEATUREVECTORREF { 0 } } PFEATI { PFEATUREVECTORREF { 1 } } PFEATI { }
            PFEATI { PFEATUREVECTORREF { 0 } } }
})";

class FeatureVector : public MetaTest {
 protected:
  void SetUp() override {
    MetaTest::SetUp();
    root = parse(kCylinderDocument);
    doc = m3dParamDocumentC(root, 0);
  }
  m3dParamFeatureVectorC vec(int32_t position) { return doc.getFeatureVector(position); }
  metaTreePtrT list(int32_t position, const char* key) {
    return metaObjectC(element(root, "PFEATVECS", position), 0).findChild(s(key));
  }

  metaTreePtrT root = nullptr;
  m3dParamDocumentC doc;
};

TEST_F(FeatureVector, ValuesByNameFollowTheDescriptor) {
  m3dParamFeatureVectorC v = vec(0);
  EXPECT_EQ(v.getDouble(s("Radius")), 5.0);
  EXPECT_EQ(v.getDouble(s("radius")), 0.0) << "names compare case-sensitively";
  EXPECT_EQ(v.getDouble(s("Angle")), 30.0);
  EXPECT_EQ(v.getLong(s("N")), 7);
  EXPECT_EQ(v.getString(s("Label")).toStdString(), "top");
  EXPECT_EQ(v.getVector2d(s("Q")), (vectorC2d{1, 2}));
  const vectorC3d<double> axis = v.getVector3d(s("Axis"));
  EXPECT_EQ(std::vector<double>({axis.x, axis.y, axis.z}), std::vector<double>({0, 0, 1}));

  EXPECT_EQ(v.getElementIndex(s("Angle")), 1);
  EXPECT_EQ(v.getVector2dElementIndex(s("R")), -1);
  EXPECT_EQ(str(v.getDoubleElementName(1)), "Angle");
  EXPECT_EQ(str(v.getStringElementName(0)), "Label");
  EXPECT_EQ(str(v.getLongElementName(1)), "");

  EXPECT_EQ(v.isDoubleScaleInvariant(s("Angle")), 1);
  EXPECT_EQ(v.isDoubleScaleInvariant(s("Radius")), 0);
  EXPECT_EQ(v.isDoubleScaleInvariant(5), 0);
  EXPECT_EQ(v.isVector2dScaleInvariant(1), 1);
  EXPECT_EQ(v.isVector3dTranslationInvariant(s("Axis")), 1);
  EXPECT_EQ(v.isVector3dRotationInvariant(s("Axis")), 0);

  // A type without descriptor names nothing, yet its values read by position.
  m3dParamFeatureVectorC untyped = vec(1);
  EXPECT_EQ(untyped.getDouble(s("Radius")), 0.0);
  EXPECT_EQ(untyped.getDoubleAt(1), 2.5);
  EXPECT_EQ(untyped.isDoubleScaleInvariant(0), 0);
  EXPECT_FALSE(untyped.getDescriptor().isValid());
}

TEST_F(FeatureVector, ValuesByPositionReadDefaultsOutOfRange) {
  m3dParamFeatureVectorC v = vec(0);
  EXPECT_EQ(v.getDoubleCount(), 2);
  for (int32_t i : {-1, 2}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(v.getDoubleAt(i), 0.0);
    EXPECT_EQ(v.getLongAt(i), 0);
    EXPECT_EQ(str(v.getStringAt(i - 1)), "");
    EXPECT_EQ(v.getVector3dAt(i).z, 0.0);
  }
  EXPECT_EQ(v.getLongAt(1), -2) << "truncated toward zero";
  // Only "POINT" children count, and a point with three values reads as (0, 0).
  EXPECT_EQ(v.getVector2dCount(), 3);
  EXPECT_EQ(v.getVector2dAt(2), (vectorC2d{0, 0}));
  EXPECT_EQ(v.getVector2dAt(3), (vectorC2d{0, 0}));
  EXPECT_EQ(v.getVector2dAt(-1), (vectorC2d{0, 0})) << "-1 is no position, not the last point";

  m3dParamFeatureVectorC none;
  EXPECT_EQ(none.getDouble(s("Radius")), 0.0);
  EXPECT_EQ(none.getDoubleCount(), 0);
}

TEST_F(FeatureVector, ScaleKeepsScaleInvariantElementsAndWritesInPlace) {
  m3dParamFeatureVectorC v = vec(0);
  const metaTreePtrT radiusNode = child(list(0, "PDELS"), 0);
  const std::string longs = textOf(list(0, "PLELS"));
  const std::string strings = textOf(list(0, "PSELS"));

  m3dParamEntityC& entity = v;
  EXPECT_EQ(entity.scale(2.0), 1);
  EXPECT_EQ(doc.getFeatureVectorCount(), 2) << "scaling a vector itself appends nothing";
  EXPECT_EQ(child(list(0, "PDELS"), 0), radiusNode) << "values are written into their nodes";
  EXPECT_EQ(v.getDouble(s("Radius")), 10.0);
  EXPECT_EQ(v.getDouble(s("Angle")), 30.0);
  EXPECT_EQ(textOf(list(0, "PLELS")), longs);
  EXPECT_EQ(textOf(list(0, "PSELS")), strings);
  // P scales, Q is scale-invariant; the child that is no point and the malformed point stay.
  EXPECT_EQ(textOf(list(0, "PV2ELS")), textOf(parse("PV2ELS { POINT { 2 4 } POINT { 1 2 } OTHER { 9 9 } "
                                                       "POINT { 1 2 3 } }")));
  EXPECT_EQ(v.getVector3d(s("Axis")).z, 2.0) << "translation invariance does not stop scaling";
  // Without descriptor every element scales.
  EXPECT_EQ(vec(1).scale(2.0), 1);
  EXPECT_EQ(textOf(list(1, "PDELS")), textOf(parse("PDELS { 20 5 }")));

  const std::string before = textOf(root);
  EXPECT_EQ(v.transform(matrixC4x4<double>()), 1);
  matrixC4x4<double> shift;
  shift[12] = 5.0;
  EXPECT_EQ(v.transform(shift), 1);
  EXPECT_EQ(textOf(root), before);

  EXPECT_EQ(m3dParamFeatureVectorC().scale(2.0), 0);
}

TEST_F(FeatureVector, AppendsAddTheLastElementOfEachList) {
  m3dParamFeatureVectorC v(1);
  EXPECT_EQ(v.addDouble(2.5), 1);
  EXPECT_EQ(v.addLong(-3), 1);
  EXPECT_EQ(v.addLong(-3), 1);
  EXPECT_EQ(v.addString(s("a")), 1);
  EXPECT_EQ(v.addVector2d(1, 2), 1);
  EXPECT_EQ(v.addVector3d(1, 2, 3), 1);
  EXPECT_EQ(v.addDouble(4), 1);
  EXPECT_EQ(textOf(v.getNode()),
            textOf(parse("PFEATVEC { PDELS { 2.5 4 } PLELS { -3 -3 } PSELS { \"a\" } PV2ELS { POINT { 1 2 } } "
                         "PV3ELS { POINT3D { 1 2 3 } } }")));
  EXPECT_EQ(v.getVector2dAt(0), (vectorC2d{1, 2}));
  EXPECT_EQ(v.getLongAt(1), -3);

  // The element lists' own appends.
  m3dParamFeatureVectorDoubleElementsC doubles = v.getDoubleElements();
  doubles.append(1.0).append(2.0);
  EXPECT_EQ(v.getDoubleCount(), 4);
  EXPECT_FALSE(m3dParamFeatureVectorVector2dElementsC().createPoint().isValid());

  // A vector without node: 1, nothing written, nothing leaked.
  m3dParamFeatureVectorC none;
  EXPECT_EQ(none.addLong(7), 1);
  EXPECT_EQ(none.addVector3d(1, 2, 3), 1);
  EXPECT_EQ(none.getLongCount(), 0);
}

TEST_F(FeatureVector, FeatureInstancesAreThoseNamingTheVector) {
  auto nodes = [](const pageMemC<m3dParamFeatureInstanceC>& views) {
    std::vector<metaTreePtrT> out;
    for (int32_t i = 0; i < views.count(); ++i) out.push_back(views[i].getNode());
    return out;
  };
  EXPECT_EQ(nodes(vec(0).getFeatureInstances()), (std::vector<metaTreePtrT>{element(root, "PFEATIS", 0),
                                                                           element(root, "PFEATIS", 2),
                                                                           element(root, "PFEATIS", 3)}))
      << "an instance without reference reads 0 and uses the first vector";
  EXPECT_EQ(nodes(vec(1).getFeatureInstances()), (std::vector<metaTreePtrT>{element(root, "PFEATIS", 1)}));
  m3dParamFeatureVectorC loose(1);
  EXPECT_EQ(loose.getFeatureInstances().count(), 0);
}

}  // namespace
