// The application shell through the client wrappers: readiness, version, status text, add-ins,
// transient geometry and objects, the error report.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/inventor/testing/host_fixture.h"

using namespace inventor;

namespace {

// Drives the host's application object through the client wrappers: property reads and writes,
// add-in lookup, matrix and vector arithmetic, and the transient maps and collections. Each test
// makes its own hostFixtureC and reaches everything else from the application object it hands out.
// Results are read back as properties, while refused calls surface as _com_error. readyAfter
// supplies the options for the test that needs a host which is not ready at once.
hostOptionsS readyAfter(int n) {
  hostOptionsS o;
  o.readyAfter = n;
  return o;
}

TEST(Application, ReadyAfterPollsAndVersion) {
  hostFixtureC fx(readyAfter(2));
  ApplicationPtr app = fx.application();
  // Each Ready call counts as one poll. With readyAfter at 2 the first two answer false and the
  // third true, so an extra call here would shift the expectations.
  EXPECT_FALSE(app.Ready());
  EXPECT_FALSE(app.Ready());
  EXPECT_TRUE(app.Ready());
  EXPECT_TRUE(app.Ready());
  EXPECT_EQ(app.SoftwareVersion().Major(), 25);
  EXPECT_EQ(app.Type(), 0x03000100);
  // With no document open this is an empty pointer, not an error.
  EXPECT_FALSE(app.ActiveDocument());
}

TEST(Application, StatusTextSilentFlagAndErrorReport) {
  hostFixtureC fx;
  ApplicationPtr app = fx.application();
  app.putStatusBarText(u"Building NAME");
  EXPECT_EQ(app.StatusBarText().view(), u"Building NAME");
  app.putSilentOperation(true);
  EXPECT_TRUE(app.SilentOperation());
  // ErrorManager is asked for anew on the next line, so the message has to be kept by the host and
  // not by one wrapper.
  app.ErrorManager().putLastMessage(u"<report/>");
  EXPECT_EQ(app.ErrorManager().LastMessage().view(), u"<report/>");
}

TEST(Application, TranslatorAddInsByClassId) {
  hostFixtureC fx;
  ApplicationAddInsPtr addIns = fx.application().ApplicationAddIns();
  EXPECT_EQ(addIns.Count(), 2);
  ApplicationAddInPtr step = addIns.ItemById(u"{90af7f40-0c01-11d5-8e83-0010b541cd80}");
  // The lookup above used lower-case digits and the id comes back in upper case, so matching
  // ignores case.
  EXPECT_EQ(step.ClassIdString().view(), u"{90AF7F40-0C01-11D5-8E83-0010B541CD80}");
  EXPECT_EQ(step.Type(), 0x03003000);
  EXPECT_FALSE(step.Activated());
  step.Activate();
  EXPECT_TRUE(step.Activated());
  bool hasDwf = false;
  // Positions run from 1 to Count inclusive. The search goes by description because the order of
  // the add-ins is not relied on.
  for (int i = 1; i <= addIns.Count(); ++i)
    hasDwf = hasDwf || std::u16string(ApplicationAddInPtr(addIns.Item(i)).Description().view()).find(u"DWF") != std::u16string::npos;
  EXPECT_TRUE(hasDwf);
  EXPECT_THROW(addIns.ItemById(u"{00000000-0000-0000-0000-000000000000}"), _com_error);
}

TEST(Application, MatrixCoordinateSystemInvertAndTransform) {
  hostFixtureC fx;
  TransientGeometryPtr tg = fx.application().TransientGeometry();
  MatrixPtr m = tg.CreateMatrix();
  EXPECT_TRUE(m.IsIdentity());
  // A frame rotated 90 degrees about z, at (1, 2, 3).
  m.SetCoordinateSystem(tg.CreatePoint(1.0, 2.0, 3.0), tg.CreateVector(0.0, 1.0, 0.0), tg.CreateVector(-1.0, 0.0, 0.0),
                        tg.CreateVector(0.0, 0.0, 1.0));
  _variant_t origin, x, y, z;
  m.GetCoordinateSystem(&origin, &x, &y, &z);
  EXPECT_EQ(PointPtr(origin).Y(), 2.0);
  EXPECT_EQ(VectorPtr(y).X(), -1.0);
  // Cell takes row and column from 1, with the origin in the fourth column, so (1, 4) holds the
  // origin's x.
  EXPECT_EQ(m.Cell(1, 4), 1.0);

  // The point's x of 1 runs along the frame's x axis (0, 1, 0); adding the origin (1, 2, 3) gives
  // (1, 3, 3).
  PointPtr p = tg.CreatePoint(1.0, 0.0, 0.0);
  p.TransformBy(m);
  EXPECT_NEAR(p.X(), 1.0, 1e-12);
  EXPECT_NEAR(p.Y(), 3.0, 1e-12);
  EXPECT_NEAR(p.Z(), 3.0, 1e-12);

  // A new matrix is the identity, so transforming it by m yields a copy of m that can be inverted
  // in place without touching m.
  MatrixPtr inverse = tg.CreateMatrix();
  inverse.TransformBy(m);
  inverse.Invert();
  inverse.TransformBy(m);  // m * m^-1
  EXPECT_TRUE(inverse.IsIdentity());

  MatrixPtr singular = tg.CreateMatrix();
  singular.SetCell(1, 1, 0.0);
  EXPECT_THROW(singular.Invert(), _com_error);
}

TEST(Application, PointsAndUnitVectors) {
  hostFixtureC fx;
  TransientGeometryPtr tg = fx.application().TransientGeometry();
  EXPECT_DOUBLE_EQ(tg.CreatePoint(0.0, 0.0, 0.0).DistanceTo(tg.CreatePoint(3.0, 4.0, 0.0)), 5.0);
  // The input has length 5, so the stored vector is (0, 0.6, 0.8), and its dot product with z is
  // 0.8.
  UnitVectorPtr u = tg.CreateUnitVector(0.0, 3.0, 4.0);
  EXPECT_DOUBLE_EQ(u.Y(), 0.6);
  EXPECT_DOUBLE_EQ(u.DotProduct(tg.CreateUnitVector(0.0, 0.0, 1.0)), 0.8);
  // The alias ids of X/Y/Z reach the same members.
  _variant_t viaAlias = hostCall(u.GetInterfacePtr(), hostid::UnitVector_Z_alias_0x04000435, hostKindGet);
  EXPECT_DOUBLE_EQ(static_cast<double>(viaAlias), 0.8);
  try {
    tg.CreateUnitVector(0.0, 0.0, 0.0);
    FAIL() << "a zero unit vector was made";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_INVALIDARG);
  }
  Point2dPtr p2 = tg.CreatePoint2d(1.5, -2.0);
  EXPECT_EQ(p2.Y(), -2.0);
}

TEST(Application, NameValueMapsAndObjectCollections) {
  hostFixtureC fx;
  TransientObjectsPtr to = fx.application().TransientObjects();
  NameValueMapPtr map = to.CreateNameValueMap();
  map.Add(u"ImportAASP", 1);
  map.Add(u"ImportAASPIndex", 0);
  map.Add(u"ImportAASP", 2);  // replaces
  // Replacing a value keeps the entry's position, so the count stays 2 and the second name is
  // unchanged.
  EXPECT_EQ(map.Count(), 2);
  EXPECT_EQ(static_cast<LONG>(map.Item(u"ImportAASP")), 2);
  EXPECT_EQ(map.Name(2).view(), u"ImportAASPIndex");
  EXPECT_THROW(map.Item(u"absent"), _com_error);

  ObjectCollectionPtr c = to.CreateObjectCollection(hostMissing());
  TransientGeometryPtr tg = fx.application().TransientGeometry();
  PointPtr a = tg.CreatePoint(1.0, 0.0, 0.0);
  c.Add(a);
  c.Add(tg.CreatePoint());
  EXPECT_EQ(c.Count(), 2);
  EXPECT_TRUE(PointPtr(c.Item(1)) == a);
  // Remove takes the object itself, not a position. One entry is left, which puts position 2 out
  // of range.
  c.Remove(a);
  EXPECT_EQ(c.Count(), 1);
  EXPECT_THROW(c.Item(2), _com_error);
  ObjectCollectionPtr copy = to.CreateObjectCollection(c);
  EXPECT_EQ(copy.Count(), 1);
  // A plain number is refused because the collection holds objects.
  EXPECT_THROW(c.Add(5), _com_error);

  DataMediumPtr medium = to.CreateDataMedium();
  medium.putFileName(u"/tmp/a.stp");
  EXPECT_EQ(medium.FileName().view(), u"/tmp/a.stp");
  TranslationContextPtr context = to.CreateTranslationContext();
  context.putType(13058);
  EXPECT_EQ(context.Type(), 13058);
}

}  // namespace
