// Scaling and transforming instances whose locations, feature vectors, annotation instances and
// feature instances are shared: equal entries are reused, changed copies appended, shared entries
// never changed in place; unresolved references, non-unit directions and zero directions.
#include <cmath>
#include <string>
#include <vector>

#include "paramfixture.h"
#include "KorvMetaApi/modelparam/m3dparamfeatvec.h"
#include "KorvMetaApi/modelparam/m3dparamlocation.h"
#include "KorvMetaApi/modelparam/m3dparammodelinst.h"
#include "KorvMetaApi/modelparam/m3dparamshared.h"

using namespace metatest;
using namespace paramtest;

namespace {

using M = matrixC4x4<double>;
using V = vectorC3d<double>;

// A free node from text, to be linked into a test's tree (which then releases it).
metaTreePtrT freeNode(const char* text) { return metaTreeFromString(mzComStringC(text)); }

// Descriptor "CYL": Radius (scaled), Angle (scale-invariant), 3D Axis (rotates, does not move).
// Model "Shaft" has the instance "S1" with the feature instances 0 and 1 of feature "Bore"; both
// share location 0 and feature vector 0.
const char* const kShaftDocument = R"(PDOC {
  PFEATVECDESCS {
    PFEATVECDESC { TYPE { "CYL" }
      PFEATELDESCSD { PFEATVECDDESC { NAME { "Radius" } SCALEINV { 0 } }
                      PFEATVECDDESC { NAME { "Angle" } SCALEINV { 1 } } }
      PFEATELDESCSV3 { PFEAETVECV3DESC { NAME { "Axis" } ROTINV { 0 } TRANSINV { 1 } } } }
    PFEATVECDESC { TYPE { "PLATE" }
      PFEATELDESCSV2 { PFEAETVECV2DESC { NAME { "P" } } PFEAETVECV2DESC { NAME { "Q" } ROTINV { 1 } }
                       PFEAETVECV2DESC { NAME { "R" } ROTINV { 1 } TRANSINV { 1 } } } }
  }
  PMODELS { PPART { NAME { "Shaft" } PMODELIREFS { 0 } PFEATREFS { 0 } } }
  PMODELIS { PPARTI { NAME { "S1" } PMODELREF { 0 } PFEATIREFS { 0 1 } } }
  PFEATS { PFEAT { NAME { "Bore" } TYPE { "CYL" } PFEATIREFS { 0 1 } } }
  PFEATIS {
    PFEATI { PFEATUREREF { 0 } PLOCATIONREF { 0 } PFEATUREVECTORREF { 0 } }
    PFEATI { PFEATUREREF { 0 } PLOCATIONREF { 0 } PFEATUREVECTORREF { 0 } }
  }
  PFEATVECS { PFEATVEC { TYPE { "CYL" } NAME { "bore" } PDELS { 5 30 } PV3ELS { POINT3D { 0 0 1 } } } }
  PLOCS { PLOC { TYPE { 0 } PLOCVALS { 10 0 5 0 0 0 } } }
  PDOCPREFS { UNITBASE { 1 } ROOTMODEL { "Shaft" } }
})";

// A quarter turn about x followed by a shift of 5 in x.
M quarterTurnAboutXThenShift() {
  M t;
  t[5] = 0;
  t[6] = 1;
  t[9] = -1;
  t[10] = 0;
  t[12] = 5;
  return t;
}

class SharedEntities : public MetaTest {
 protected:
  void SetUp() override {
    MetaTest::SetUp();
    root = parse(kShaftDocument);
    doc = m3dParamDocumentC(root, 0);
  }
  std::vector<double> locationValues(int32_t position) {
    m3dParamLocationC location = doc.getLocation(position);
    std::vector<double> out;
    for (int32_t i = 0; i < location.getValueCount(); ++i) out.push_back(location.getValue(i));
    return out;
  }
  struct countsS {
    int32_t locations, vectors, featureInstances, annotationInstances;
    bool operator==(const countsS&) const = default;
  };
  countsS counts() {
    return {doc.getLocationCount(), doc.getFeatureVectorCount(), doc.getFeatureInstanceCount(),
            doc.getAnnotationInstanceCount()};
  }
  std::string entry(const char* list, int position) { return textOf(element(root, list, position)); }

  metaTreePtrT root = nullptr;
  m3dParamDocumentC doc;
};

void expectNear(const std::vector<double>& actual, const std::vector<double>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-9) << "value " << i;
}

void expectNear(const V& actual, const V& expected) {
  expectNear(std::vector<double>{actual.x, actual.y, actual.z},
             std::vector<double>{expected.x, expected.y, expected.z});
}

TEST_F(SharedEntities, ScalingAModelMovesItsInstancesOntoOneSharedCopy) {
  const std::string oldLocation = entry("PLOCS", 0);
  const countsS before = counts();

  EXPECT_EQ(doc.getModel(0).scale(2.0), 1);
  EXPECT_EQ(counts(), (countsS{before.locations + 1, before.vectors + 1, before.featureInstances + 1, 0}));
  EXPECT_EQ(entry("PLOCS", 0), oldLocation);
  m3dParamFeatureVectorC old = doc.getFeatureVector(0);
  EXPECT_EQ(old.getDouble(s("Radius")), 5.0);
  expectNear(old.getVector3d(s("Axis")), {0, 0, 1});
  expectNear(locationValues(1), {20, 0, 10, 0, 0, 0});
  m3dParamFeatureVectorC scaled = doc.getFeatureVector(1);
  EXPECT_EQ(scaled.getDouble(s("Radius")), 10.0);
  EXPECT_EQ(scaled.getDouble(s("Angle")), 30.0) << "scale-invariant";
  expectNear(scaled.getVector3d(s("Axis")), {0, 0, 2});
  EXPECT_EQ(str(scaled.getName()), "bore") << "a scaled copy keeps the vector's other children";

  // Both entries of the model instance now name one instance at the new location and vector; the
  // original feature instances, which others may share, are untouched.
  m3dParamModelInstanceC s1 = doc.getModelInstance(0);
  ASSERT_EQ(s1.getFeatureInstanceCount(), 2);
  for (int i = 0; i < 2; ++i) {
    m3dParamFeatureInstanceC moved = s1.getFeatureInstance(i);
    EXPECT_EQ(moved.getNode(), element(root, "PFEATIS", 2));
    EXPECT_EQ(moved.getLocationRef(), 1);
    EXPECT_EQ(moved.getFeatureVectorRef(), 1);
    EXPECT_EQ(doc.getFeatureInstance(i).getLocationRef(), 0);
  }
  EXPECT_EQ(doc.getFeature(0).findInstanceByReferences(1, 1), 2) << "the copy joined its feature";

  const countsS scaledCounts = counts();
  EXPECT_EQ(doc.getModel(0).scale(1.0), 1);
  EXPECT_EQ(doc.getModel(0).transform(M()), 1);
  EXPECT_EQ(counts(), scaledCounts) << "an unchanged placement and vector find themselves again";
}

TEST_F(SharedEntities, TransformingAModelRotatesAndMovesThroughNewEntries) {
  const M t = quarterTurnAboutXThenShift();
  const M expected = t * doc.getLocation(0).getMatrix();
  EXPECT_EQ(doc.getModel(0).transform(t), 1);
  EXPECT_EQ(doc.getLocationCount(), 2);
  EXPECT_EQ(doc.getFeatureVectorCount(), 2);
  expectNear(locationValues(1), {15, -5, 0, 0, 0, 90});
  EXPECT_TRUE(matrixIsEqual(doc.getLocation(1).getMatrix(), expected, 1e-9));

  m3dParamFeatureVectorC moved = doc.getFeatureVector(1);
  expectNear(moved.getVector3d(s("Axis")), {0, -1, 0});  // rotated, not shifted
  EXPECT_EQ(moved.getDouble(s("Radius")), 5.0);
  EXPECT_EQ(moved.getDouble(s("Angle")), 30.0);
  EXPECT_FALSE(moved.hasChild(s("NAME"))) << "a transformed vector is built from its type and elements only";
  m3dParamModelInstanceC s1 = doc.getModelInstance(0);
  EXPECT_EQ(s1.getFeatureInstance(0).getNode(), s1.getFeatureInstance(1).getNode());
}

TEST_F(SharedEntities, UnitConversionScalesTheSharedEntitiesInPlace) {
  doc.convertUnitBase(1000.0, false);
  EXPECT_EQ(doc.getLocationCount(), 1);
  EXPECT_EQ(doc.getFeatureVectorCount(), 1);
  expectNear(locationValues(0), {0.01, 0, 0.005, 0, 0, 0});
  m3dParamFeatureVectorC vector = doc.getFeatureVector(0);
  EXPECT_NEAR(vector.getDouble(s("Radius")), 0.005, 1e-12);
  EXPECT_EQ(vector.getDouble(s("Angle")), 30.0);
  expectNear(vector.getVector3d(s("Axis")), {0, 0, 0.001});
  EXPECT_EQ(doc.getDocumentPreferences().getUnitBase(), 1000.0);
}

TEST_F(SharedEntities, TwoDimensionalElementsHonourTheirInvariances) {
  metaTreePtrT vectors = listNode(root, "PFEATVECS");
  metaObjectC(vectors, 0).appendChild(
      freeNode(R"(PFEATVEC { TYPE { "PLATE" } PV2ELS { POINT { 1 0 } POINT { 1 0 } POINT { 1 0 } } })"));
  m3dParamFeatureInstanceC instance = doc.getFeatureInstance(0);
  instance.setFeatureVectorRef(1);

  M aboutZ;  // a quarter turn about z, then (5, 7, 0)
  aboutZ[0] = 0;
  aboutZ[1] = 1;
  aboutZ[4] = -1;
  aboutZ[5] = 0;
  aboutZ[12] = 5;
  aboutZ[13] = 7;
  EXPECT_TRUE(instance.transformFeatureVector(aboutZ));
  ASSERT_EQ(instance.getFeatureVectorRef(), 2);
  m3dParamFeatureVectorC moved = doc.getFeatureVector(2);
  EXPECT_EQ(moved.getVector2d(s("P")), (vectorC2d{5, 8})) << "rotated and shifted";
  EXPECT_EQ(moved.getVector2d(s("Q")), (vectorC2d{6, 7})) << "shifted only";
  EXPECT_EQ(moved.getVector2d(s("R")), (vectorC2d{1, 0})) << "unchanged";

  // The identity finds the current vector again.
  EXPECT_TRUE(instance.transformFeatureVector(M()));
  EXPECT_EQ(instance.getFeatureVectorRef(), 2);
  EXPECT_EQ(doc.getFeatureVectorCount(), 3);
}

// Directions are stored with their length: placing a copy must keep it, so that instances that
// received the same change find one location again and repeated operations append nothing.
TEST_F(SharedEntities, DirectionsKeepTheirLengthAndStayShared) {
  struct CaseS {
    const char* location;
    std::vector<double> scaled;  // after scale(2)
    std::vector<double> turned;  // after the quarter turn about x with the shift, from the original
  };
  const CaseS cases[] = {
      {"PLOC { TYPE { 1 } PLOCVALS { 1 2 3 0 0 2 } }", {2, 4, 6, 0, 0, 2}, {6, -3, 2, 0, -2, 0}},
      {"PLOC { TYPE { 3 } PLOCVALS { 0 2 0 } }", {0, 2, 0}, {0, 0, 2}},
      {"PLOC { TYPE { 1 } PLOCVALS { 1 0 0 0 0 0 } }", {2, 0, 0, 0, 0, 0}, {6, 0, 0, 0, 0, 0}},
  };
  for (const CaseS& c : cases) {
    SCOPED_TRACE(c.location);
    for (int pass = 0; pass < 2; ++pass) {
      metaTreePtrT r = parse(kShaftDocument);
      m3dParamDocumentC d(r, 0);
      metaObjectC locations(listNode(r, "PLOCS"), 0);
      locations.removeAllChildren();
      locations.appendChild(freeNode(c.location));
      const M t = quarterTurnAboutXThenShift();
      m3dParamModelC model = d.getModel(0);
      EXPECT_EQ(pass == 0 ? model.scale(2.0) : model.transform(t), 1);
      const int32_t grown = d.getLocationCount();
      const std::vector<double>& want = pass == 0 ? c.scaled : c.turned;
      m3dParamModelInstanceC s1 = d.getModelInstance(0);
      m3dParamLocationC placed = s1.getFeatureInstance(0).getLocationByRef();
      std::vector<double> values;
      for (int32_t i = 0; i < placed.getValueCount(); ++i) values.push_back(placed.getValue(i));
      expectNear(values, want);
      EXPECT_LE(grown, 2) << "one shared copy at most";
      EXPECT_EQ(s1.getFeatureInstance(1).getLocationRef(), s1.getFeatureInstance(0).getLocationRef());
      for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(model.scale(1.0), 1);
        EXPECT_EQ(model.transform(M()), 1);
      }
      EXPECT_EQ(d.getLocationCount(), grown) << "repeating an unchanged placement appends nothing";
    }
  }
}

TEST_F(SharedEntities, MissingReferencesWorkFromTheFirstEntries) {
  // An instance without references reads 0 and 0: it is moved off the first location and vector
  // onto copies, which stay unchanged.
  metaObjectC(listNode(root, "PFEATIS"), 0).appendChild(freeNode("PFEATI { PFEATUREREF { 0 } }"));
  const std::string firstLocation = entry("PLOCS", 0);
  m3dParamFeatureInstanceC bare = doc.getFeatureInstance(2);
  EXPECT_EQ(bare.scale(2.0), 1);
  EXPECT_EQ(bare.getLocationRef(), 1);
  EXPECT_EQ(bare.getFeatureVectorRef(), 1);
  expectNear(locationValues(1), {20, 0, 10, 0, 0, 0});
  EXPECT_EQ(doc.getFeatureVector(1).getDouble(s("Radius")), 10.0);
  EXPECT_EQ(entry("PLOCS", 0), firstLocation);
  EXPECT_EQ(doc.getFeatureVector(0).getDouble(s("Radius")), 5.0);

  // In a model instance's list, an entry without a number names feature instance 0; its copy is
  // the one the entry then names, and the scaled entries share one location.
  m3dParamModelInstanceC s1 = doc.getModelInstance(0);
  metaObjectC(metaObjectC(s1.getNode(), 0).findChild(s("PFEATIREFS")), 0)
      .appendChild(metaTreeNewStringNode(s("not a number")), 0);
  EXPECT_TRUE(s1.scaleFeatureInstances(2.0));
  EXPECT_EQ(s1.getFeatureInstance(2).getNode(), s1.getFeatureInstance(0).getNode());
  EXPECT_EQ(s1.getFeatureInstance(0).getLocationRef(), 1);
}

TEST_F(SharedEntities, UnresolvedReferencesLeaveTheInstanceAlone) {
  metaObjectC instances(listNode(root, "PFEATIS"), 0);
  instances.appendChild(freeNode("PFEATI { PFEATUREREF { 0 } PLOCATIONREF { 7 } PFEATUREVECTORREF { 0 } }"));
  instances.appendChild(freeNode("PFEATI { PFEATUREREF { 0 } PLOCATIONREF { 0 } PFEATUREVECTORREF { 4 } }"));
  const countsS before = counts();
  const std::string dangling = entry("PFEATIS", 2);
  const std::string noVector = entry("PFEATIS", 3);

  m3dParamFeatureInstanceC past = doc.getFeatureInstance(2);
  EXPECT_FALSE(past.setPlacement(M()));
  EXPECT_FALSE(past.scaleLocation(2.0));
  EXPECT_FALSE(past.transformLocation(quarterTurnAboutXThenShift()));
  m3dParamFeatureInstanceC vectorless = doc.getFeatureInstance(3);
  EXPECT_FALSE(vectorless.scaleFeatureVector(2.0));
  EXPECT_FALSE(vectorless.transformFeatureVector(M()));
  EXPECT_EQ(counts(), before);
  EXPECT_EQ(entry("PFEATIS", 2), dangling);

  // The whole operation reports that a step could not be carried out; the steps that could be are.
  EXPECT_EQ(past.scale(2.0), 0);
  EXPECT_EQ(past.getLocationRef(), 7);
  EXPECT_EQ(vectorless.scale(2.0), 0);
  EXPECT_EQ(vectorless.getLocationRef(), 1) << "its location step still ran";
  EXPECT_FALSE(vectorless.getFeatureVectorByRef().isValid());

  EXPECT_EQ(m3dParamFeatureInstanceC().scale(2.0), 0);
  EXPECT_FALSE(m3dParamFeatureInstanceC().setPlacement(M()));
  m3dParamAnnotationInstanceC freeInstance(parse("PANNOI { PLOCATIONREF { 0 } PFEATUREVECTORREF { 0 } }"), 0);
  EXPECT_EQ(freeInstance.scale(2.0), 0) << "outside a document nothing resolves";

  // A model instance entry past the end stays as it is; the others still move.
  m3dParamModelInstanceC s1 = doc.getModelInstance(0);
  s1.addFeatureInstanceReference(9);
  EXPECT_FALSE(s1.scaleFeatureInstances(2.0));
  EXPECT_EQ(s1.getFeatureInstanceReferences().getReference(2), 9);
  EXPECT_EQ(s1.getFeatureInstance(0).getLocationRef(), doc.getLocationCount() - 1);
}

TEST_F(SharedEntities, NothingNonFiniteIsWritten) {
  m3dParamFeatureInstanceC instance = doc.getFeatureInstance(0);
  const countsS before = counts();
  EXPECT_FALSE(instance.scaleLocation(std::nan("")));
  EXPECT_FALSE(instance.scaleFeatureVector(HUGE_VAL * 0.0));
  M t;
  t[12] = std::nan("");
  EXPECT_FALSE(instance.transformLocation(t));
  EXPECT_FALSE(instance.transformFeatureVector(t));
  EXPECT_EQ(counts(), before);
  EXPECT_EQ(instance.getLocationRef(), 0);
  EXPECT_EQ(instance.getFeatureVectorRef(), 0);

  // A zero direction has no frame to invert; the position still moves.
  metaObjectC(listNode(root, "PLOCS"), 0).appendChild(freeNode("PLOC { TYPE { 3 } PLOCVALS { 0 0 0 } }"));
  instance.setLocationRef(1);
  EXPECT_TRUE(instance.transformLocation(quarterTurnAboutXThenShift()));
  m3dParamLocationC placed = instance.getLocationByRef();
  for (int32_t i = 0; i < placed.getValueCount(); ++i) EXPECT_TRUE(std::isfinite(placed.getValue(i)));
}

TEST_F(SharedEntities, GeneralInverseOfStretchedFrames) {
  M frame;  // axes of length 1, 2 and 3, then a shift
  frame[5] = 2;
  frame[10] = 3;
  frame.setTranslation({1, 2, 3});
  M inverse;
  ASSERT_TRUE(m3dParamInvertAffine(frame, inverse));
  EXPECT_TRUE(matrixIsEqual(inverse * frame, M(), 1e-12));
  M rotated = quarterTurnAboutXThenShift() * frame;
  ASSERT_TRUE(m3dParamInvertAffine(rotated, inverse));
  EXPECT_TRUE(matrixIsEqual(rotated * inverse, M(), 1e-12));

  M flat;
  flat[10] = 0;
  M untouched;
  untouched[0] = 7;
  EXPECT_FALSE(m3dParamInvertAffine(flat, untouched));
  EXPECT_EQ(untouched[0], 7.0);
}

// ---- annotations -------------------------------------------------------------------------------

// Annotation 0 has the instances 0 and 1, which share location 0 and vector 0. Model instance "S1"
// names both; feature instance 0 names instance 0.
const char* const kAnnotatedDocument = R"(PDOC {
  PMODELS { PPART { NAME { "Shaft" } PMODELIREFS { 0 } } }
  PMODELIS { PPARTI { NAME { "S1" } PANNOIREFS { 0 1 } } }
  PFEATIS { PFEATI { PLOCATIONREF { 1 } PFEATUREVECTORREF { 0 } PANNOIREFS { 0 } } }
  PANNOS { PANNO { TYPE { 1 } PANNOIREFS { 0 1 } } }
  PANNOIS {
    PANNOI { PANNOREF { 0 } PLOCATIONREF { 0 } PFEATUREVECTORREF { 0 } }
    PANNOI { PANNOREF { 0 } PLOCATIONREF { 0 } PFEATUREVECTORREF { 0 } }
  }
  PATTRS { PATTR { NAME { "LENGTH" } PATTRIREFS { 0 } } PATTR { NAME { "EMPTY" } } }
  PATTRIS { PATTRI { PATTRIBUTEREF { 0 } VALUE { "20" } } }
  PFEATVECS { PFEATVEC { TYPE { "NONE" } PDELS { 4 } } }
  PLOCS { PLOC { TYPE { 0 } PLOCVALS { 10 0 5 0 0 0 } } PLOC { TYPE { 2 } PLOCVALS { 0 0 0 } } }
})";

class SharedAnnotations : public SharedEntities {
 protected:
  void SetUp() override {
    MetaTest::SetUp();
    root = parse(kAnnotatedDocument);
    doc = m3dParamDocumentC(root, 0);
  }
};

TEST_F(SharedAnnotations, AnAnnotationMovesItsInstancesOntoSharedCopies) {
  const std::string oldLocation = entry("PLOCS", 0);
  m3dParamAnnotationC annotation = doc.getAnnotation(0);
  EXPECT_EQ(annotation.scale(2.0), 1);
  EXPECT_EQ(doc.getLocationCount(), 3);
  EXPECT_EQ(doc.getFeatureVectorCount(), 2);
  expectNear(locationValues(2), {20, 0, 10, 0, 0, 0});
  EXPECT_EQ(entry("PLOCS", 0), oldLocation);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(doc.getAnnotationInstance(i).getLocationRef(), 2);
    EXPECT_EQ(doc.getAnnotationInstance(i).getFeatureVectorRef(), 1);
  }
  EXPECT_EQ(doc.getAnnotationInstanceCount(), 2) << "the annotation's own instances are re-pointed";
  EXPECT_EQ(annotation.scale(1.0), 1);
  EXPECT_EQ(doc.getLocationCount(), 3);

  m3dParamAnnotationC bare(parse("PANNO"), 0);
  EXPECT_EQ(bare.transform(M()), 1);
  EXPECT_TRUE(bare.hasChild(s("PANNOIREFS")));
  EXPECT_EQ(m3dParamAnnotationC().scale(2.0), 0);
}

TEST_F(SharedAnnotations, AnOwnerRepointsItsEntriesAtOneCopy) {
  m3dParamModelInstanceC s1 = doc.getModelInstance(0);
  EXPECT_EQ(s1.scale(2.0), 1);
  // The first entry's copy is new and joins the annotation; the second finds it and is dropped.
  EXPECT_EQ(doc.getAnnotationInstanceCount(), 3);
  m3dParamAnnotationInstanceReferencesC refs = s1.getAnnotationInstanceReferences();
  EXPECT_EQ(refs.getReference(0), 2);
  EXPECT_EQ(refs.getReference(1), 2);
  EXPECT_EQ(doc.getAnnotation(0).getInstanceReferences().getReference(2), 2);
  EXPECT_EQ(doc.getAnnotationInstance(0).getLocationRef(), 0) << "the shared instances stay";
  EXPECT_EQ(doc.getAnnotationInstance(2).getLocationRef(), 2);

  // The feature instance sits at the origin, so its location stays; its annotation instance finds
  // the scaled copy through the annotation, and the copy made for it is dropped.
  m3dParamFeatureInstanceC feature = doc.getFeatureInstance(0);
  EXPECT_EQ(feature.scale(2.0), 1);
  EXPECT_EQ(feature.getLocationRef(), 1);
  EXPECT_EQ(feature.getAnnotationInstanceReferences().getReference(0), 2);
  EXPECT_EQ(doc.getAnnotationInstanceCount(), 3);

  // Nothing changes under scale 1: the copies are dropped again.
  const countsS before = counts();
  EXPECT_EQ(s1.scale(1.0), 1);
  EXPECT_EQ(s1.transform(M()), 1);
  EXPECT_EQ(counts(), before);
}

TEST_F(SharedAnnotations, AttributesVisitTheirInstancesAndChangeNothing) {
  const std::string before = textOf(root);
  EXPECT_EQ(doc.getAttribute(0).scale(2.0), 1);
  EXPECT_EQ(doc.getAttribute(0).transform(quarterTurnAboutXThenShift()), 1);
  EXPECT_EQ(m3dParamEntityC(element(root, "PATTRIS", 0), 0).scale(2.0), 1) << "an attribute instance has no size";
  EXPECT_EQ(textOf(root), before);
  EXPECT_EQ(doc.getAttribute(1).scale(2.0), 1);
  EXPECT_TRUE(metaObjectC(element(root, "PATTRS", 1), 0).hasChild(s("PATTRIREFS")));
  EXPECT_EQ(m3dParamAttributeC().transform(M()), 0);
}

}  // namespace
