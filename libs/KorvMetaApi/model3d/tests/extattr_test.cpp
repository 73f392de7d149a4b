// Extended attributes: the value text of each kind through the common base, lookups by name, the
// language fallback, and the brace text with its header.
#include <string>
#include <vector>

#include "../../metaread/tests/metatest.h"
#include "KorvMetaApi/model3d/mextattr.h"

using namespace metatest;

namespace {

// Tests the attribute views on "EXTATTRSTR", "EXTATTRVAL" and "EXTATTRVAR" nodes: values as text,
// lookup by name and by language, and filling a list from brace text. The views sit on nodes of a
// parsed tree, so several checks compare node pointers to show that a lookup returned the stored
// node itself. Some lookups add missing children while they read, and the tests pin down where
// that happens.
class ExtAttr : public MetaTest {};

TEST_F(ExtAttr, ValueStringGoesThroughTheKindOfTheKey) {
  metaTreePtrT list = parse(
      "EXTATTRLIST { EXTATTRSTR { NAME { \"s\" } VALUE { \"text\" } }"
      " EXTATTRVAL { NAME { \"v\" } VALUE { 0.1234567890123456 } }"
      " EXTATTRVAR { NAME { \"w\" } VALUE { \"12 mm\" } }"
      " EXTATTRVAL { NAME { \"empty\" } }"
      " OTHER { NAME { \"o\" } VALUE { \"hidden\" } } }");
  // The number is written with fourteen digits, so 0.1234567890123456 is rounded to
  // 0.12345678901235. A number without "VALUE" reads as "0", and the key "OTHER" gives an empty
  // text although it has a value.
  const struct {
    int index;
    const char* text;
  } cases[] = {{0, "text"}, {1, "0.12345678901235"}, {2, "12 mm"}, {3, "0"}, {4, ""}};
  for (const auto& c : cases) {
    mExtAttrBaseC attribute(child(list, c.index), 0);
    EXPECT_EQ(str(attribute.getValueString()), c.text) << c.index;
  }
  // A number attribute without a value reads as 0 and is marked as not found.
  int32_t found = 1;
  // The flag starts at 1, so the 0 below must have been written by the call. The loop has already
  // read this attribute as text, and that did not make the value count as found.
  EXPECT_EQ(mExtAttrValC(child(list, 3), 0).getValue(&found), 0.0);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(str(mExtAttrBaseC().getValueString()), "");
}

TEST_F(ExtAttr, FindByNameIgnoresCaseAndTakesTheFirst) {
  metaTreePtrT list = parse(
      "EXTATTRLIST { EXTATTRSTR { VALUE { \"nameless\" } }"
      " EXTATTRSTR { NAME { \"BRX_CLASSIFICATION\" } VALUE { \"first\" } }"
      " EXTATTRVAR { NAME { \"brx_classification\" } VALUE { \"second\" } } }");
  const mExtAttrListC attributes(list, 0);
  // This spelling equals neither stored name exactly, so both would match only without regard to
  // case, and the order in the list decides.
  const mExtAttrBaseC found = attributes.findByName(mzComStringC("brx_Classification"));
  EXPECT_EQ(found.getNode(), child(list, 1));
  // Reading the names gave the nameless attribute an empty "NAME".
  EXPECT_EQ(mExtAttrBaseC(child(list, 0), 0).findChild(mzComStringC("NAME")) != nullptr, true);
  EXPECT_FALSE(attributes.findByName(mzComStringC("missing")).isValid());
  EXPECT_FALSE(mExtAttrListC().findByName(mzComStringC("x")).isValid());
}

TEST_F(ExtAttr, SettersWriteNameAndValue) {
  // Keys without braces give nodes without children, so the setters have to create "NAME" and
  // "VALUE" themselves.
  metaTreePtrT list = parse("EXTATTRLIST { EXTATTRVAL EXTATTRSTR }");
  mExtAttrValC number(child(list, 0), 0);
  number.setName(mzComStringC("n"));
  number.setValue(2.5);
  mExtAttrStrC text(child(list, 1), 0);
  text.setName(mzComStringC("t"));
  text.setValue(mzComStringC("abc"));
  int32_t found = 0;
  EXPECT_EQ(str(number.getName(&found)), "n");
  EXPECT_EQ(found, 1);
  EXPECT_EQ(number.getValue(), 2.5);
  EXPECT_EQ(str(mExtAttrListC(list, 0).findByName(mzComStringC("T")).getValueString()), "abc");
}

TEST_F(ExtAttr, AddFromStringParsesPairsAfterTheHeader) {
  metaTreePtrT list = parse("EXTATTRLIST { EXTATTRSTR { NAME { \"kept\" } VALUE { \"old\" } } }");
  mExtAttrListC attributes(list, 0);
  // Header "{M=7}}," with count 000; then: a new pair, an escaped brace, an escaped backslash
  // before a closing brace, a pair without "=", an existing name, and an unfinished pair.
  const char* text = "{M=7}},000{a=1}{b=x\\}y}{c=p\\\\}{noeq}{d=2} {KEPT=new}tail{e=open";
  // The result is 0 although pairs are added, so it cannot be used as a count of them.
  EXPECT_EQ(attributes.addFromString(mzComStringC(text)), 0);
  // Escapes are recognised when looking for the closing brace but stay in the value, as in "x\}y".
  // "KEPT" matches "kept" regardless of case, and the old value wins. The text "tail" between
  // pairs is skipped.
  const struct {
    const char* name;
    const char* value;
  } expected[] = {{"kept", "old"}, {"a", "1"}, {"b", "x\\}y"}, {"c", "p\\\\"}, {"d", "2"}};
  // New pairs are appended as "EXTATTRVAR" nodes. The assertion makes sure that all five children
  // exist before the loop reads them.
  ASSERT_EQ(chainNames(metaTreeGetFirstChild(list)), "EXTATTRSTR EXTATTRVAR EXTATTRVAR EXTATTRVAR EXTATTRVAR");
  for (int i = 0; i < 5; ++i) {
    mExtAttrBaseC attribute(child(list, i), 0);
    EXPECT_EQ(str(attribute.getName()), expected[i].name);
    EXPECT_EQ(str(attribute.getValueString()), expected[i].value) << expected[i].name;
  }
  // Without a node nothing is added and nothing fails.
  EXPECT_EQ(mExtAttrListC().addFromString(mzComStringC("{a=1}")), 0);
}

TEST_F(ExtAttr, HeaderLengthAndMValue) {
  // The length is the delimiter's position plus 2 for the delimiter, 3 for the digits and the
  // count they give. "ab},003xyz" makes 2 + 2 + 3 + 3 = 10, and the quote case 1 + 2 + 3 + 2 = 8.
  // The M value ends at the first closing brace, so "{M=12}}," still gives 12, and without a
  // delimiter there is no M value either.
  const struct {
    const char* text;
    int length;
    const char* m;
  } cases[] = {
      {"", 0, ""},
      {"{a=1}{b=2}", 0, ""},               // neither "}," nor "\","
      {"ab},000{a=1}", 7, ""},             // "000": delimiter + three digits
      {"ab},003xyz{a=1}", 10, ""},         // three more characters
      {"a\",002xy{a=1}", 8, ""},           // quote delimiter
      {"x\",0}{q},000", 4, ""},            // the earlier of both delimiters; no count
      {"ab},abc", 5, ""},                  // no number: delimiter and one more character
      {"ab},-05abcdef", 5, ""},            // a negative count opens nothing further
      {"{M=12}},000{a=1}", 11, "12"},
      {"{M=12},000", 10, "12"},
      {"{M=12,000", 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(getExtAttrHeaderLength(mzComStringC(c.text)), c.length) << c.text;
    EXPECT_EQ(str(getExtAttrHeaderMValue(mzComStringC(c.text))), c.m) << c.text;
  }
}

// Builds the text by joining adjacent string literals, so both arguments must be literals and not
// variables.
#define ATTR(name, value) "EXTATTRSTR { NAME { \"" name "\" } VALUE { \"" value "\" } }"

TEST_F(ExtAttr, LanguageFallbackToDefaultThenNeutral) {
  // The neutral list lies directly under the item, and the others lie in "PAIR" nodes. The "fr"
  // entry is not a "PAIR", so French counts as missing.
  metaTreePtrT item = parse(
      "ITEM { EXTATTRLIST { " ATTR("x", "neutral") " " ATTR("n", "neutral") " }"
      " EXTLANGATTR { OTHER { ATTRLANGIDENT { \"fr\" } }"
      " PAIR { ATTRLANGIDENT { \"de\" } EXTATTRLIST { " ATTR("x", "de") " } }"
      " PAIR { ATTRLANGIDENT { \"default\" } EXTATTRLIST { " ATTR("x", "default") " " ATTR("y", "default") " } } } }");
  metaObjectC object(item, 0);
  // Without the default flag only the language's own list is searched, so "de"/"y" finds nothing.
  // With it the default pair comes next and the neutral list last, which is how "fr"/"n" ends at
  // "neutral".
  const struct {
    const char* language;
    const char* name;
    int useDefault;
    const char* value;  // null: nothing found
  } cases[] = {
      {"de", "x", 0, "de"},      {"de", "y", 0, nullptr},    {"de", "y", 1, "default"},
      {"fr", "x", 0, nullptr},   {"fr", "x", 1, "default"},  {"fr", "n", 1, "neutral"},
      {"fr", "z", 1, nullptr},
  };
  for (const auto& c : cases) {
    mExtAttrBaseC found = findExtAttr(object, mzComStringC(c.language), mzComStringC(c.name), c.useDefault);
    const std::string label = std::string(c.language) + "/" + c.name + "/" + std::to_string(c.useDefault);
    if (!c.value) {
      EXPECT_FALSE(found.isValid()) << label;
    } else {
      ASSERT_TRUE(found.isValid()) << label;
      EXPECT_EQ(str(found.getValueString()), c.value) << label;
    }
  }
  const metaTreePtrT languages = metaObjectC(item, 0).findChild(mzComStringC("EXTLANGATTR"));
  // Index 2 is the default pair, since the foreign entry takes index 0. Index 1 inside a pair is
  // its list, behind the language identifier.
  const metaTreePtrT defaultList = child(child(languages, 2), 1);
  EXPECT_EQ(getExtAttrListForLanguage(object, mzComStringC("de"), 0).getNode(), child(child(languages, 1), 1));
  EXPECT_FALSE(getExtAttrListForLanguage(object, mzComStringC("fr"), 0).isValid());
  EXPECT_EQ(getExtAttrListForLanguage(object, mzComStringC("fr"), 1).getNode(), defaultList);
}

TEST_F(ExtAttr, ListForLanguageFallsBackToTheNeutralList) {
  // There is no "en" pair, no default pair and no neutral list, so every step of the fallback
  // comes up empty.
  metaTreePtrT item = parse("ITEM { EXTLANGATTR { PAIR { ATTRLANGIDENT { \"de\" } } } }");
  metaObjectC object(item, 0);
  const mExtAttrListC list = getExtAttrListForLanguage(object, mzComStringC("en"), 1);
  // The neutral list was missing and is created.
  EXPECT_EQ(list.getNode(), object.findChild(mzComStringC("EXTATTRLIST")));
  // Needed beside the comparison above, because two null nodes would be equal too.
  EXPECT_TRUE(list.isValid());

  metaObjectC none;
  EXPECT_FALSE(findExtAttr(none, mzComStringC("de"), mzComStringC("x"), 1).isValid());
  // Without an item there is nothing to create the neutral list under, so the fallback gives an
  // invalid view.
  EXPECT_FALSE(getExtAttrListForLanguage(none, mzComStringC("de"), 1).isValid());
  EXPECT_FALSE(mExtAttrLanguageListC().getPair(mzComStringC("de")).isValid());
}

}  // namespace
