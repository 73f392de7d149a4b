// The DWF copy of a built part, as the part builder exports it: one file, the save form with
// kind="dwf" and the geometry summary, no STEP file beside it.
#include <gtest/gtest.h>

#include "platform/inventor/model/drawing.h"
#include "platform/inventor/testing/part_kit.h"

using namespace inventor;

namespace {

using namespace hostPartKit;

TEST(DwfCopy, PartCopyIsOneFileWithTheGeometrySummary) {
  hostFixtureC fx;
  partS p(fx);
  p.extrude(p.rectangle(p.plane(3), 0, 0, 4, 3), 2.0);  // 4 x 3 x 2: volume 24
  TranslatorAddInPtr addin;
  ApplicationAddInsPtr addins = p.app.ApplicationAddIns();
  for (int32_t i = 1; i <= addins.Count(); ++i) {
    ApplicationAddInPtr a(addins.Item(i));
    if (std::u16string(a.Description().view()).find(u"DWF") != std::u16string::npos) addin = TranslatorAddInPtr(a);
  }
  ASSERT_TRUE(addin);
  addin.Activate();
  TransientObjectsPtr to = p.app.TransientObjects();
  TranslationContextPtr context = to.CreateTranslationContext();
  context.putType(13059);
  DataMediumPtr medium = to.CreateDataMedium();
  medium.putFileName(fx.target("Block.dwf").u16string());
  NameValueMapPtr options = to.CreateNameValueMap();
  ASSERT_TRUE(addin.HasSaveCopyAsOptions(_variant_t(p.doc.GetInterfacePtr()), context, options));
  addin.SaveCopyAs(_variant_t(p.doc.GetInterfacePtr()), context, options, medium);

  EXPECT_EQ(fx.targetFiles(), std::vector<std::string>{"Block.dwf"});
  savedDocC saved(fx.target("Block.dwf"));
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(saved.doc().kind, "dwf");
  EXPECT_EQ(saved.doc().type, "part");
  EXPECT_TRUE(saved.doc().stepName.empty());
  ASSERT_TRUE(saved.geometry());
  EXPECT_TRUE(nearRel(saved.geometry()->volume, 24.0, 1e-9));
  EXPECT_EQ(p.doc.FullFileName().length(), 0u);  // the part keeps no file name

  // The part's own save still writes its STEP file.
  p.doc.SaveAs(fx.target("Block.ipt").u16string(), false);
  EXPECT_EQ(fx.targetFiles(), (std::vector<std::string>{"Block.dwf", "Block.ipt", "Block.ipt.stp"}));
}

}  // namespace
