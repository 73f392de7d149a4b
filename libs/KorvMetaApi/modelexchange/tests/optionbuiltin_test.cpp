// The batch-export page (filled once, with its defaults), its three readers, and the process-wide
// list of built-in pages.
#include <string>

#include "../../metaread/tests/metatest.h"
#include "KorvMetaApi/modelexchange/moptionbuiltin.h"

using namespace metatest;

namespace {

// The built-in list holds a node for the life of the process: it is created before the node count
// is taken.
class BatchPage : public MetaTest {
 protected:
  void SetUp() override {
    useInstallTree();
    metaTreeGetChangeCounter();
    mDllIfaceOptionPageBuildInListS::instance();
    MetaTest::SetUp();
  }
};

TEST_F(BatchPage, FreshPageHoldsTheDefaults) {
  metaTreePtrT root = parse("OPTPAGE");
  mDllBatchExportPageC page(root, 0);
  EXPECT_EQ(chainNames(metaTreeGetFirstChild(root)), "MODULE ID DESC PRIORITY OPTITEMS SHOWINAPP");
  EXPECT_EQ(textOf(child(root, 0)), "MODULE { \"RadIriZirida_do\" }");
  EXPECT_EQ(textOf(child(root, 1)), "ID { \"OPTPAGEBATCHEXPORT\" }");
  EXPECT_EQ(textOf(child(root, 2)), "DESC { \"Batch Export\" }");
  EXPECT_EQ(textOf(child(root, 3)), "PRIORITY { 0 }");
  EXPECT_EQ(textOf(child(root, 5)), "SHOWINAPP { \"KORVAadmin\" \"KORVAhub\" \"batchconvert\" }");
  EXPECT_EQ(textOf(child(child(root, 4), 0)),
            "OPTITEM { ID { \"batchmode\" } DESC { \"Meldungen im CAD-System unterdr\xC3\xBC" "cken\" } TYP { \"bool\" } "
            "GROUP { \"\" } DEFVAL { 0 } }");
  EXPECT_EQ(textOf(child(child(root, 4), 3)),
            "OPTITEM { ID { \"batchallcadformats\" } DESC { \"Auf alle CAD-Formate anwenden\" } TYP { \"bool\" } "
            "GROUP { \"\" } DEFVAL { 1 } HIG { 1 } }");
  EXPECT_EQ(str(page.findItem(K("batchtimeout")).getValueString()), "180");
  // The page has no groups: every item is in the empty group.
  pageMemC<mzComStringC> groups = page.groupNames();
  ASSERT_EQ(groups.count(), 1);
  EXPECT_EQ(str(groups[0]), "");
  EXPECT_FALSE(page.hasChild(K("OPTGROUPS")));
}

TEST_F(BatchPage, PageWithAnIdIsLeftAlone) {
  metaTreePtrT root = parse("OPTPAGE { ID { \"\" } }");
  mDllBatchExportPageC page(mDllIfaceOptionPageC(root, 0), 0);
  EXPECT_EQ(textOf(root), "OPTPAGE { ID { \"\" } }");
  mDllBatchExportPageC none;
  none.fillDefaults();
  EXPECT_FALSE(mDllBatchExportPageC(nullptr, 0).isValid());
  mDllBatchExportPageC free = mDllBatchExportPageC::createStandalone(1);
  ASSERT_TRUE(free.isOwned());
  EXPECT_EQ(metaTreeGetParent(free.getNode()), nullptr);
  EXPECT_EQ(free.getItems().count(), 4);
}

TEST_F(BatchPage, ReadersOfTheSettings) {
  metaTreePtrT root = parse("MODULE");
  mBaseDllC dll(root, 0);
  EXPECT_EQ(mDllBatchExportPageC::getBatchTimeout(dll.getOptions()), 0);
  EXPECT_TRUE(dll.getOptions().hasChild(K("TRANSFEROPTPAGES")));  // the list is created, empty
  dll.addBatchExportPage();
  dll.addBatchExportPage();
  mDllIfaceOptionsC options = dll.getOptions();
  mDllIfaceLocalOptionPagesC pages = options.getTransferOptPages();
  ASSERT_EQ(pages.count(), 2);
  EXPECT_EQ(pages.findPage(K("optpagebatchexport")).getNode(), pages.getPage(0).getNode());
  EXPECT_EQ(mDllBatchExportPageC::getBatchMode(options), 0);
  EXPECT_EQ(mDllBatchExportPageC::getBatchRestartLimit(options), 100);
  EXPECT_EQ(mDllBatchExportPageC::getBatchTimeout(options), 180);
  pages.getPage(0).findItem(K("batchtimeout")).setValue(42.9);
  EXPECT_EQ(mDllBatchExportPageC::getBatchTimeout(options), 42);
  pages.getPage(0).findItem(K("BATCHMODE")).setValue(K("1"));
  EXPECT_EQ(mDllBatchExportPageC::getBatchMode(options), 1);
  EXPECT_EQ(mDllBatchExportPageC::getBatchMode(mDllIfaceOptionsC()), 0);
}

TEST_F(BatchPage, BuiltInListFindsTheBatchPage) {
  mDllIfaceOptionPageC found = mDllIfaceOptionPageBuildInListS::findPage(K("OPTPAGEBATCHEXPORT"));
  ASSERT_TRUE(found.isValid());
  EXPECT_TRUE(found.isOwned());  // a copy: changing it leaves the list alone
  found.findItem(K("batchtimeout")).setValue(1.0);
  EXPECT_EQ(mDllIfaceOptionPageBuildInListS::findPage(K("OPTPAGEBATCHEXPORT")).findItem(K("batchtimeout")).getValueInt(),
            180);
  EXPECT_FALSE(mDllIfaceOptionPageBuildInListS::findPage(K("optpagebatchexport")).isValid());
}

TEST_F(BatchPage, RegisteredPagesAndRecreation) {
  mDllIfaceOptionPageBuildInListS::SingletonT::destroy();
  EXPECT_FALSE(mDllIfaceOptionPageBuildInListS::SingletonT::alive());
  metaTreePtrT tree = parse("TRANSFEROPTPAGES { OPTPAGE { ID { \"inTree\" } } }");
  mDllIfaceOptionPageC inTree(metaTreeGetFirstChild(tree), 0);
  mDllIfaceOptionPageBuildInListS::registerPage(inTree);  // creates the list again, with its batch page
  {
    mDllIfaceOptionPageC free(metaTreeNewElementNode(K("OPTPAGE")), 1);
    free.setId("free");
    mDllIfaceOptionPageBuildInListS::registerPage(free);
  }
  for (int i = 0; i < 9; ++i) mDllIfaceOptionPageBuildInListS::registerPage(inTree);  // past one page of entries
  EXPECT_EQ(mDllIfaceOptionPageBuildInListS::instance().count(), 12);
  EXPECT_TRUE(mDllIfaceOptionPageBuildInListS::findPage(K("OPTPAGEBATCHEXPORT")).isValid());
  EXPECT_TRUE(mDllIfaceOptionPageBuildInListS::findPage(K("free")).isValid());
  // A page inside a tree is referenced: the lookup sees the tree's node.
  EXPECT_EQ(mDllIfaceOptionPageBuildInListS::findPage(K("inTree")).getNode(), inTree.getNode());
  // The list's entries referencing the tree go with the list; it is reset to a fresh one.
  mDllIfaceOptionPageBuildInListS::SingletonT::destroy();
  EXPECT_EQ(mDllIfaceOptionPageBuildInListS::instance().count(), 1);
}

}  // namespace
