// Interface-module description: info block written in place, output formats and io pairs appended
// with their values in a fixed order, and views without node writing nothing.
#include "../../metaread/tests/metatest.h"
#include "KorvMetaApi/modelexchange/mifacemodule.h"

using namespace metatest;

namespace {

// Checks that a module description is written into the node tree with the right children in the
// right order. A view is set on a parsed MODULE node, its set and add calls write below that node,
// and the resulting text is compared in full, so a changed order of writing fails a test. The info
// block exists once and is overwritten, while output formats and io pairs are appended on each
// call. A view without a node must accept the same calls and return invalid views.
class IfaceModule : public MetaTest {};

const mzComStringC S(const char* t) { return mzComStringC(t); }

TEST_F(IfaceModule, InfoIsWrittenInPlace) {
  metaTreePtrT root = parse("MODULE { INFO { NAME { \"old\" } DATE { \"d0\" } } }");
  mBaseDllC dll(root, 0);
  mDllIfaceInfoC info = dll.setInfo(S("n"), S("1.2"), S("a module"), S("2026"));
  EXPECT_TRUE(info.isValid());
  // NAME and DATE were there already and keep their places with new values; the missing VERSION
  // and DESC are appended behind them.
  EXPECT_EQ(textOf(root), textOf(parse("MODULE { INFO { NAME { \"n\" } DATE { \"2026\" } VERSION { \"1.2\" } "
                                       "DESC { \"a module\" } } }")));
  // On a fresh description the children follow the order of writing.
  metaTreePtrT fresh = parse("MODULE");
  mBaseDllC(fresh, 0).setInfo(S("n"), S("v"), S("d"), S("t"));
  EXPECT_EQ(textOf(fresh), textOf(parse("MODULE { INFO { NAME { \"n\" } VERSION { \"v\" } DESC { \"d\" } "
                                        "DATE { \"t\" } } }")));
}

TEST_F(IfaceModule, OutputFormatsAreAppendedWithTheirMode) {
  metaTreePtrT root = parse("MODULE");
  mBaseDllC dll(root, 0);
  // Member function pointers let one loop run all four adders. Mode 2 is listed twice to show that
  // equal formats are not merged.
  struct Case {
    mOutFormatItemC (mBaseDllC::*add)(mzComStringC, mzComStringC, mzComStringC, mzComStringC, mzComStringC);
    int mode;
  };
  const Case cases[] = {{&mBaseDllC::addOutFormatMode0, 0}, {&mBaseDllC::addOutFormatMode1, 1},
                        {&mBaseDllC::addOutFormatMode2, 2}, {&mBaseDllC::addOutFormatMode3, 3},
                        {&mBaseDllC::addOutFormatMode2, 2}};
  for (const Case& c : cases) {
    mOutFormatItemC item = (dll.*c.add)(S("STEP"), S("g"), S("stp"), S("bmp"), S("desc"));
    ASSERT_TRUE(item.isValid());
    EXPECT_EQ(textOf(item.getNode()),
              "OUTFMT { NAME { \"STEP\" } GROUP { \"g\" } FILEEXT { \"stp\" } TOOLBARBMP { \"bmp\" } DESC { "
              "\"desc\" } OUTMODE { " + std::to_string(c.mode) + " } }");
  }
  // The same format twice gives two nodes; nothing is reused.
  mOutFormatItemsC formats = dll.getOutFormats();
  EXPECT_EQ(formats.count(), 5);
  // The five formats share one list node, which is the only child of the module.
  EXPECT_EQ(metaTreeChainLength(metaTreeGetFirstChild(root)), 1);
}

TEST_F(IfaceModule, IoPairsHoldOneInputFormat) {
  metaTreePtrT root = parse("MODULE");
  mBaseDllC dll(root, 0);
  mIoPairC pair = dll.addIoPairMode3(S("IGES"), S("g"), S("igs"), S("b"), S("d"));
  dll.addIoPairMode0(S("A"), S(""), S(""), S(""), S(""));
  dll.addIoPairMode2(S("B"), S(""), S(""), S(""), S(""));
  ASSERT_TRUE(pair.isKey(S("IOPAIR")));
  // INMODE stands second, right after NAME, whereas OUTMODE comes last in an output format.
  EXPECT_EQ(textOf(pair.getNode()), "IOPAIR { INFMT { NAME { \"IGES\" } INMODE { 3 } GROUP { \"g\" } FILEEXT { "
                                    "\"igs\" } TOOLBARBMP { \"b\" } DESC { \"d\" } } }");
  mIoPairsC pairs = dll.getIoPairs();
  ASSERT_EQ(pairs.count(), 3);
  // Empty texts are still written as children, so each input format has the same six.
  EXPECT_EQ(textOf(pairs.get(1).getInFormat().getNode()),
            "INFMT { NAME { \"A\" } INMODE { 0 } GROUP { \"\" } FILEEXT { \"\" } TOOLBARBMP { \"\" } DESC { \"\" } }");
  // Child 0 is NAME, so child 1 is the mode.
  EXPECT_EQ(textOf(child(pairs.get(2).getInFormat().getNode(), 1)), "INMODE { 2 }");
}

TEST_F(IfaceModule, ViewWithoutNodeWritesNothing) {
  mBaseDllC dll;
  EXPECT_FALSE(dll.getInfo().isValid());
  EXPECT_FALSE(dll.setInfo(S("a"), S("b"), S("c"), S("d")).isValid());
  EXPECT_FALSE(dll.addOutFormatMode1(S("a"), S("b"), S("c"), S("d"), S("e")).isValid());
  EXPECT_FALSE(dll.addIoPairMode2(S("a"), S("b"), S("c"), S("d"), S("e")).isValid());
  EXPECT_FALSE(dll.getOptions().isValid());
  EXPECT_EQ(dll.getOutFormats().count(), 0);
  // Has no result to compare; the call only has to return without a node.
  dll.addBatchExportPage();
}

}  // namespace
