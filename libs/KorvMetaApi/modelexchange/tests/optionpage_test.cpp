// Option pages: lookups by identifier, creation on demand, typed values with their fallback, the
// text form of values, type resolution, merging and carrying values between pages and page lists.
#include <cmath>
#include <string>
#include <vector>

#include "../../metaread/tests/metatest.h"
#include "KorvMetaApi/modelexchange/moptionpage.h"

using namespace metatest;

namespace {

class OptionPage : public MetaTest {};

// Copies the strings out so that a whole list, including its order, can be compared in one
// EXPECT_EQ.
std::vector<std::string> texts(const pageMemC<mzComStringC>& list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list.count(); ++i) out.push_back(str(list[i]));
  return out;
}

// Builds the text of one item by joining adjacent literals, so all three arguments must be string
// literals. ITEM("i", "int", "DEFVAL { 5 }") gives OPTITEM { ID { "i" } TYP { "int" } DEFVAL { 5 }
// }. Items that need no "TYP" are written out by hand.
#define ITEM(id, typ, rest) "OPTITEM { ID { \"" id "\" } TYP { \"" typ "\" } " rest " }"

TEST_F(OptionPage, LookupsIgnoreCaseAndTakeTheFirst) {
  // Two identifiers differ only in case and have different types, so the type read below tells
  // which of them the lookup returned.
  metaTreePtrT root = parse("OPTPAGE { OPTITEMS { OPTITEM { DESC { \"no id\" } } " ITEM("batchmode", "bool", "")
                            " " ITEM("BatchMode", "int", "") " } OPTGROUPS { OPTGROUP { ID { \"G1\" } } } }");
  mDllIfaceOptionPageC page(root, 0);
  mDllIfaceOptItemC item = page.findItem(K("BATCHMODE"));
  ASSERT_TRUE(item.isValid());
  EXPECT_EQ(str(item.getTyp()), "bool");
  // The item without "ID" that the lookup visited gained an empty one.
  EXPECT_EQ(textOf(child(child(root, 0), 0)), "OPTITEM { DESC { \"no id\" } ID }");
  EXPECT_TRUE(page.hasGroup(K("g1")));
  EXPECT_FALSE(page.hasType(K("x")));
  EXPECT_FALSE(page.hasChild(K("OPTTYPES")));  // a lookup does not create the list
  EXPECT_FALSE(page.findItem(K("none")).isValid());

  metaTreePtrT deps = parse("DEPS { DEP { ID { \"Abc\" } } }");
  metaObjectC depList(deps, 0);
  // Dependency entries, unlike items and groups, are matched with case. "abc" therefore does not
  // find "Abc" and is appended as a second entry, while asking for "Abc" returns the existing
  // first one, which leaves two children.
  EXPECT_TRUE(hasDepInfo(depList, K("Abc")));
  EXPECT_FALSE(hasDepInfo(depList, K("abc")));
  mDllIfaceOptDepInfoC added = getOrAddDepInfo(depList, K("abc"));
  EXPECT_EQ(str(added.getId()), "abc");
  EXPECT_EQ(getOrAddDepInfo(depList, K("Abc")).getNode(), getDepInfo(depList, 0).getNode());
  EXPECT_EQ(depList.getChildCount(), 2);
}

TEST_F(OptionPage, CreationOnDemandAndRemoval) {
  metaTreePtrT root = parse("OPTPAGE");
  mDllIfaceOptionPageC page(root, 0);
  mDllIfaceOptItemC a = page.getItem(K("a"));
  EXPECT_EQ(page.getItem(K("A")).getNode(), a.getNode());
  // Skipping the lookup allows a second item with the same identifier, which is why "a" appears
  // twice in the expected text below.
  EXPECT_NE(page.getOrAddItem(K("a"), false).getNode(), a.getNode());  // without lookup: a new one
  mDllIfaceOptGroupC g = page.getGroup(K("g"));
  EXPECT_EQ(page.getGroup(K("G")).getNode(), g.getNode());
  mDllIfaceOptTypeC t = page.getOrAddType(K("mytype"));
  EXPECT_EQ(page.getOrAddType(K("MYTYPE")).getNode(), t.getNode());
  // The expected text goes through parse and textOf as well, so layout differences cannot matter.
  // The three lists stand in the order in which they were first needed: items, groups, types.
  EXPECT_EQ(textOf(root), textOf(parse("OPTPAGE { OPTITEMS { OPTITEM { ID { \"a\" } } OPTITEM { ID { \"a\" } } } "
                                       "OPTGROUPS { OPTGROUP { ID { \"g\" } } } OPTTYPES { OPTTYPE { ID { \"mytype\" } } } }")));

  // Removal ignores case and takes one match at a time: of the two items "a", one is left.
  EXPECT_TRUE(page.removeItem(K("A")));
  EXPECT_EQ(page.getItems().count(), 1);
  EXPECT_TRUE(page.removeGroup(K("G")));
  EXPECT_FALSE(page.removeGroup(K("G")));
  EXPECT_TRUE(page.removeType(K("mytype")));
  EXPECT_FALSE(page.removeType(K("mytype")));
  // One item remains at this point, so both indexes are out of range; removeAt reports that with
  // false.
  EXPECT_FALSE(page.getItems().removeAt(5));
  EXPECT_FALSE(page.getItems().removeAt(-1));

  // A page view without node: every operation is a no-op.
  mDllIfaceOptionPageC none;
  EXPECT_FALSE(none.getItem(K("x")).isValid());
  EXPECT_FALSE(none.getOrAddType(K("x")).isValid());
  EXPECT_FALSE(none.removeItem(K("x")));
  EXPECT_FALSE(none.isTextItem(K("x")));
  EXPECT_EQ(none.itemIds().count(), 0);
}

TEST_F(OptionPage, ValuesFallBackToTheDefault) {
  // The items cover the cases of the fallback: a default without a value, neither of them, a
  // number stored as text, and a selection whose "VAL" is empty.
  metaTreePtrT root = parse("OPTPAGE { OPTITEMS { " ITEM("i", "int", "DEFVAL { 5 }") " " ITEM("none", "str", "")
                            " " ITEM("s", "str", "VAL { \"3.75\" }") " " ITEM("sel", "intsel", "VAL DEFVAL { 9 }")
                            " } }");
  mDllIfaceOptionPageC page(root, 0);
  mDllIfaceOptItemC i = page.findItem(K("i"));
  EXPECT_EQ(i.getValueInt(), 5);
  EXPECT_FALSE(i.hasValue());
  // Without "VAL", a fallback passed by the caller wins over "DEFVAL": 7 is returned, not 5. The
  // default is used when the call names no fallback.
  EXPECT_EQ(i.getValueInt(7), 7);
  EXPECT_EQ(str(i.getValueString()), "5");

  mDllIfaceOptItemC none = page.findItem(K("none"));
  EXPECT_EQ(str(none.getValueString()), "");
  // With neither value nor default, the getters without an argument return an empty string and
  // zero.
  EXPECT_EQ(none.getValueDouble(), 0.0);
  EXPECT_EQ(str(none.getValueString("dflt")), "dflt");

  mDllIfaceOptItemC s = page.findItem(K("s"));
  EXPECT_TRUE(s.hasValue());
  EXPECT_DOUBLE_EQ(s.getValueDouble(), 3.75);
  // The text "3.75" is converted to a number and cut to 3. The fallback 1 plays no part because
  // "VAL" is present.
  EXPECT_EQ(s.getValueInt(1), 3);

  // A selection item whose "VAL" is empty has a value, but reads its default.
  mDllIfaceOptItemC sel = page.findItem(K("sel"));
  EXPECT_TRUE(sel.hasValue());
  EXPECT_EQ(sel.getValueInt(), 9);
  // Here the default 9 wins over the passed fallback 1, the reverse of item "i": the empty "VAL"
  // counts as a value, and reading it leads to "DEFVAL".
  EXPECT_EQ(sel.getValueInt(1), 9);
  metaTreePtrT parsed = keep(metaTreeFromString(sel.getValueText()));
  EXPECT_EQ(textOf(parsed), "VAL");

  // A stored double with the results expected when it is read back as an integer and as a bool.
  struct Case {
    double value;
    int32_t asInt;
    bool asBool;
  };
  // Integers are cut toward zero, so -2.5 gives -2, and 1e12 is limited to the largest 32-bit
  // value. NaN reads as 0 but still as true, since the bool does not go through the integer.
  const Case cases[] = {{2.5, 2, true}, {-2.5, -2, true}, {0.0, 0, false}, {NAN, 0, true}, {1e12, 2147483647, true}};
  for (const Case& c : cases) {
    i.setValue(c.value);
    EXPECT_EQ(i.getValueInt(), c.asInt) << c.value;
    EXPECT_EQ(i.getValueBool(), c.asBool) << c.value;
  }
  // The item still holds 1e12 from the last case; its text has no exponent and is not limited as
  // the integer was.
  EXPECT_EQ(str(i.getValueString()), "1000000000000");
  i.setValue(1.0 / 3.0);
  // The text form keeps 14 decimals here, so a double read back from it can differ slightly from
  // the one stored.
  EXPECT_EQ(str(i.getValueString()), "0.33333333333333");
  i.setValue(K("text"));
  EXPECT_EQ(str(i.getValueString()), "text");
  // "VAL" is replaced, not duplicated, and moves to the end.
  EXPECT_EQ(textOf(i.getNode()), "OPTITEM { ID { \"i\" } TYP { \"int\" } DEFVAL { 5 } VAL { \"text\" } }");
}

TEST_F(OptionPage, TextFormOfValuesRoundTrips) {
  metaTreePtrT root = parse("OPTPAGE { OPTITEMS { " ITEM("d", "dbl", "VAL { 2.5 }") " " ITEM("sel", "strsel", "") " } }");
  mDllIfaceOptionPageC page(root, 0);
  mDllIfaceOptItemC d = page.findItem(K("d"));
  // Taken before the value is overwritten, so the 2.5 found at the end can only have come from
  // this text.
  const mzComStringC text = d.getValueText();
  d.setValue(7.0);
  d.setValueFromText(text);
  EXPECT_DOUBLE_EQ(d.getValueDouble(), 2.5);
  EXPECT_EQ(textOf(d.getNode()), "OPTITEM { ID { \"d\" } TYP { \"dbl\" } VAL { 2.5 } }");

  // Empty, unreadable and value-less texts leave a plain item without "VAL".
  for (const char* t : {"", "VAL {", "VAL"}) {
    // Each round starts with a value present; its absence afterwards shows that the text removed
    // it rather than being ignored.
    d.setValue(1.0);
    d.setValueFromText(K(t));
    EXPECT_FALSE(d.hasChild(K("VAL"))) << t;
    EXPECT_EQ(str(d.getValueText()), "") << t;
  }
  // A selection item keeps an empty "VAL" from its text.
  mDllIfaceOptItemC sel = page.findItem(K("sel"));
  // The same text that cleared the plain item above is kept here. The value text of the selection
  // is not empty either, so "empty selection" and "no value" stay distinct when carried as text.
  sel.setValueFromText(K("VAL"));
  EXPECT_TRUE(sel.hasValue());
  EXPECT_FALSE(sel.getValueText().isEmpty());
}

TEST_F(OptionPage, TypesResolveThroughTheTypeList) {
  // "PATH" leads to the base type "dir". The entry "str" leads to "int" and shows when the list is
  // consulted: item "a" must not be affected by it, item "e" must.
  metaTreePtrT root = parse("OPTPAGE { OPTITEMS { " ITEM("a", "str", "") " " ITEM("b", "int", "") " " ITEM("c", "path", "")
                            " " ITEM("d", "unknown", "") " " ITEM("e", "Str", "") " } OPTTYPES { OPTTYPE { ID { \"PATH\" } "
                            "TYP { \"dir\" } } OPTTYPE { ID { \"str\" } TYP { \"int\" } } } }");
  mDllIfaceOptionPageC page(root, 0);
  EXPECT_TRUE(page.isTextItem(K("a")));   // base types do not look at the list
  EXPECT_FALSE(page.isTextItem(K("b")));
  EXPECT_TRUE(page.isTextItem(K("c")));   // user type, found ignoring case
  EXPECT_FALSE(page.isTextItem(K("d")));
  EXPECT_FALSE(page.isTextItem(K("e")));  // "Str" is no base type; its type "str" is an int
  EXPECT_FALSE(page.isTextItem(K("missing")));
  EXPECT_TRUE(page.findItem(K("a")).isKnownType());
  // The item alone does not know "path", although the page resolves it to a text type; code that
  // needs user types has to ask the page.
  EXPECT_FALSE(page.findItem(K("c")).isKnownType());
  EXPECT_FALSE(mDllIfaceOptItemC().isTextType());
}

TEST_F(OptionPage, GroupAndIdentifierLists) {
  metaTreePtrT root = parse("OPTPAGE { OPTITEMS { OPTITEM { ID { \"a\" } GROUP { \"G\" } } OPTITEM { ID { \"B\" } } "
                            "OPTITEM { ID { \"a\" } GROUP { \"g\" } } OPTITEM { ID { \"b\" } GROUP { \"G\" } } } }");
  mDllIfaceOptionPageC page(root, 0);
  // Duplicates are dropped by exact spelling, in order of first appearance: the second "a" goes,
  // while "B" and "b" both stay, although findItem would treat them as equal.
  EXPECT_EQ(texts(page.itemIds()), (std::vector<std::string>{"a", "B", "b"}));
  // An item without "GROUP" contributes the empty name, and "G" and "g" are separate groups.
  EXPECT_EQ(texts(page.groupNames()), (std::vector<std::string>{"G", "", "g"}));
  // The group is matched with case, so "a" comes from the first item and not from the third, which
  // is in "g".
  EXPECT_EQ(texts(page.itemIdsOfGroup(K("G"))), (std::vector<std::string>{"a", "b"}));
  pageMemC<mDllIfaceOptItemC> items = page.itemsOfGroup(K(""));
  ASSERT_EQ(items.count(), 1);
  EXPECT_EQ(str(items[0].getId()), "B");
  EXPECT_TRUE(items[0].hasChild(K("GROUP")));  // read through the getter, which created it
}

TEST_F(OptionPage, MergeAddsWhatIsMissingAndKeepsValues) {
  // "x" here and "X" in the other page are the same item despite differing type, description and
  // value, so this page's version must survive the merge whole.
  metaTreePtrT mine = parse("OPTPAGE { ID { \"P\" } OPTITEMS { " ITEM("x", "int", "DESC { \"mine\" } VAL { 1 }") " "
                            ITEM("y", "int", "VAL { 4 }") " } }");
  metaTreePtrT other = parse("OPTPAGE { ID { \"other\" } OPTGROUPS { OPTGROUP { ID { \"g\" } } } OPTTYPES { OPTTYPE { ID "
                             "{ \"t\" } TYP { \"str\" } } } OPTITEMS { " ITEM("X", "dbl", "DESC { \"theirs\" } VAL { 2 }")
                             " " ITEM("y", "int", "VAL { 4 }") " " ITEM("z", "str", "VAL { \"new\" }") " } }");
  mDllIfaceOptionPageC page(mine, 0);
  mDllIfaceOptionPageC merged = page.mergedWith(mDllIfaceOptionPageC(other, 0));
  EXPECT_EQ(textOf(mine).find("OPTGROUPS"), std::string::npos);  // the original is unchanged
  ASSERT_TRUE(merged.isOwned());
  // The page keeps its own "ID" and its existing entries. Item "z" goes to the end of the item
  // list, and the group and type lists, which were absent, are appended after it.
  EXPECT_EQ(textOf(merged.getNode()),
            textOf(parse("OPTPAGE { ID { \"P\" } OPTITEMS { " ITEM("x", "int", "DESC { \"mine\" } VAL { 1 }") " "
                         ITEM("y", "int", "VAL { 4 }") " " ITEM("z", "str", "VAL { \"new\" }") " } OPTGROUPS { OPTGROUP "
                         "{ ID { \"g\" } } } OPTTYPES { OPTTYPE { ID { \"t\" } TYP { \"str\" } } } }")));
  // Merging again adds nothing.
  merged.merge(mDllIfaceOptionPageC(other, 0));
  EXPECT_EQ(merged.getItems().count(), 3);
  EXPECT_EQ(merged.getGroups().count(), 1);
}

TEST_F(OptionPage, CopyValuesNeedsEqualIdAndType) {
  // Each identifier stands for one case: "n" differs in case only, "d" in type, "u" has no type on
  // either side, "k" has no value in the source, and "only" has no counterpart here.
  metaTreePtrT target = parse("OPTPAGE { OPTITEMS { " ITEM("n", "int", "VAL { 1 } DEFVAL { 0 }") " " ITEM("d", "int", "VAL { 1 }")
                              " OPTITEM { ID { \"u\" } VAL { 1 } } " ITEM("k", "int", "VAL { 1 }") " } }");
  metaTreePtrT source = parse("OPTPAGE { OPTITEMS { " ITEM("N", "int", "VAL { 2 } DEFVAL { 3 }") " " ITEM("d", "dbl", "VAL { 2 }")
                              " OPTITEM { ID { \"u\" } VAL { 2 } } " ITEM("k", "int", "DEFVAL { 6 }") " " ITEM("only", "int", "VAL { 2 }")
                              " } }");
  mDllIfaceOptionPageC page(target, 0);
  page.copyValuesFrom(mDllIfaceOptionPageC(source, 0));
  EXPECT_EQ(page.findItem(K("n")).getValueInt(), 2);
  // Both "VAL" and "DEFVAL" are taken over, while the target keeps its own spelling of the
  // identifier.
  EXPECT_EQ(textOf(page.findItem(K("n")).getNode()), "OPTITEM { ID { \"n\" } TYP { \"int\" } VAL { 2 } DEFVAL { 3 } }");
  EXPECT_EQ(page.findItem(K("d")).getValueInt(), 1);  // "int" and "dbl" differ
  EXPECT_EQ(page.findItem(K("u")).getValueInt(), 2);  // both without "TYP"
  // A source without value leaves "VAL" and only brings its default.
  EXPECT_EQ(textOf(page.findItem(K("k")).getNode()), "OPTITEM { ID { \"k\" } TYP { \"int\" } VAL { 1 } DEFVAL { 6 } }");
  // Copying values does not add items, in contrast to merge.
  EXPECT_FALSE(page.hasItem(K("only")));
  // An item copying from itself keeps its values.
  mDllIfaceOptItemC n = page.findItem(K("n"));
  // Source and target are the same node here, so an implementation that dropped the target's "VAL"
  // before reading the source would lose the value.
  n.copyValueFrom(n);
  EXPECT_EQ(n.getValueInt(), 2);
}

TEST_F(OptionPage, PageLists) {
  metaTreePtrT root = parse("OPTIONS");
  mDllIfaceOptionsC options(root, 0);
  mDllIfaceLocalOptionPagesC pages = options.getTransferOptPages();
  ASSERT_TRUE(pages.isKey(K("TRANSFEROPTPAGES")));
  mDllIfaceOptionPageC p1 = pages.getOrAddPage(K("P1"), K("first"));
  // The existing page is returned as it is; the description passed along with the lookup does not
  // replace "first".
  EXPECT_EQ(pages.getOrAddPage(K("p1"), K("other desc")).getNode(), p1.getNode());
  EXPECT_EQ(textOf(p1.getNode()), "OPTPAGE { ID { \"P1\" } DESC { \"first\" } }");
  pages.addPage(K("OTHERKEY")).setId(K("P2"));  // every child counts as a page
  EXPECT_TRUE(pages.hasPage(K("p2")));
  // Two pages exist by now, so index 2 is past the end and yields an invalid page.
  EXPECT_FALSE(pages.getPage(2).isValid());

  metaTreePtrT incoming = parse("TRANSFEROPTPAGES { OPTPAGE { ID { \"p1\" } OPTITEMS { " ITEM("a", "int", "VAL { 5 }")
                                " } } OPTPAGE { ID { \"P3\" } OPTITEMS { " ITEM("b", "int", "VAL { 6 }") " } } OPTPAGE { DESC "
                                "{ \"no id\" } } }");
  mDllIfaceOptionPageListBaseC in(incoming, 0);
  EXPECT_FALSE(pages.addMissingPage(in.getPage(0)));  // "p1" is present
  EXPECT_FALSE(pages.addMissingPage(in.getPage(2)));  // no "ID"
  EXPECT_FALSE(pages.mergePage(in.getPage(2)));
  EXPECT_FALSE(pages.mergePage(mDllIfaceOptionPageC()));
  // Returns true although only "P3" is added: "p1" is already present and the page without "ID" is
  // skipped, so two pages become three.
  EXPECT_TRUE(pages.addMissingPages(in));
  EXPECT_EQ(pages.count(), 3);
  EXPECT_EQ(pages.findPage(K("P3")).findItem(K("b")).getValueInt(), 6);

  EXPECT_TRUE(pages.mergePages(in));
  EXPECT_EQ(pages.count(), 3);
  // "P1" had no items, and adding missing pages left it untouched; the merge is what brings item
  // "a" with its value 5.
  EXPECT_EQ(pages.findPage(K("P1")).findItem(K("a")).getValueInt(), 5);

  // Values travel both ways between pages of the same "ID".
  in.getPage(0).findItem(K("a")).setValue(8.0);
  // takeValues writes into the list's own page; giveValues and giveValuesToAll write from the list
  // into the page or list passed to them.
  EXPECT_TRUE(pages.takeValues(in.getPage(0)));
  EXPECT_EQ(pages.findPage(K("P1")).findItem(K("a")).getValueInt(), 8);
  pages.findPage(K("P3")).findItem(K("b")).setValue(9.0);
  EXPECT_TRUE(pages.giveValuesToAll(in));
  EXPECT_EQ(in.getPage(1).findItem(K("b")).getValueInt(), 9);
  // A page without "ID" has no partner in the list, so nothing is given and the result is false.
  EXPECT_FALSE(pages.giveValues(in.getPage(2)));
  EXPECT_FALSE(pages.giveValuesToAll(mDllIfaceOptionPageListBaseC()));

  // Giving values to a free page it owns writes into that page.
  mDllIfaceOptionPageC owned(metaTreeCopyNode(in.getPage(1).getNode()), 1);
  // The copy still holds 9 from the earlier transfer, so reading 10 from it below shows that its
  // own node was written.
  pages.findPage(K("P3")).findItem(K("b")).setValue(10.0);
  EXPECT_TRUE(pages.giveValues(owned));
  EXPECT_EQ(owned.findItem(K("b")).getValueInt(), 10);

  // This is the page stored under "OTHERKEY": removal also goes by identifier, not by the key of
  // the node. "P1" and "P3" remain.
  EXPECT_TRUE(pages.removePage(K("p2")));
  EXPECT_FALSE(pages.removePage(K("p2")));
  EXPECT_EQ(pages.count(), 2);
}

TEST_F(OptionPage, SetListReplacesTheEntries) {
  // The list starts with a string and a number, so replacing it has to clear entries of either
  // kind.
  metaTreePtrT root = parse("SHOWINAPP { \"old\" 1 }");
  mDllIfaceOptShowInAppC list(root, 0);
  pageMemC<mzComStringC> names;
  names.add(K("x"));
  names.add(K("y"));
  list.setList(names);
  EXPECT_EQ(textOf(root), "SHOWINAPP { \"x\" \"y\" }");
  pageMemC<int32_t> ints;
  ints.add(3);
  list.setList(ints);
  EXPECT_EQ(textOf(root), "SHOWINAPP { 3 }");
  pageMemC<double> none;
  // An empty list clears the entries but leaves the node itself in place.
  list.setList(none);
  EXPECT_EQ(textOf(root), "SHOWINAPP");

  metaTreePtrT target = parse("ITEM { A { 1 } }");
  metaObjectC view(target, 0);
  // The children are replaced, but the target keeps its key "ITEM", and the 4 given to "OTHER"
  // does not come along.
  assignContent(view, metaObjectC(parse("OTHER = 4 { B { 2 } C }"), 0));
  EXPECT_EQ(textOf(target), "ITEM { B { 2 } C }");
}

}  // namespace
