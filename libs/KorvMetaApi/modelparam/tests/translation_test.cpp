// Translations of parametric entities: pairs in the order added, the first pair of a language wins,
// counts, missing languages, and lookups over dictionaries of other children.
#include <string>

#include "../../metaread/tests/metatest.h"
#include "KorvMetaApi/modelparam/m3dparamentity.h"
#include "KorvMetaApi/modelparam/m3dparamtranslation.h"

using namespace metatest;

namespace {

class Translations : public MetaTest {};

mzComStringC k(const char* text) { return mzComStringC(text); }

TEST_F(Translations, FirstPairOfALanguageWinsAndCountsFollowAdds) {
  metaTreePtrT node = parse("PFEAT { NAME { \"Hole\" } }");
  m3dParamFeatureC entity(node, 0);
  // Reading has a side effect here: after these two lookups the node has gained an empty PTRANSS
  // child, which the comparison below expects.
  EXPECT_EQ(entity.getTranslationCount(), 0);
  EXPECT_EQ(str(entity.getTranslation(k("de"))), "");
  EXPECT_EQ(textOf(node), textOf(parse("PFEAT { NAME { \"Hole\" } PTRANSS }")));  // empty dictionary made

  EXPECT_EQ(entity.addTranslation(k("de"), k("Bohrung")), 1);
  EXPECT_EQ(entity.addTranslation(k("fr"), k("Trou")), 1);
  EXPECT_EQ(entity.addTranslation(k("de"), k("Loch")), 1);  // a second pair, not a replacement
  EXPECT_EQ(entity.getTranslationCount(), 3);
  EXPECT_EQ(str(entity.getTranslation(k("de"))), "Bohrung");
  EXPECT_EQ(str(entity.getTranslation(k("fr"))), "Trou");
  EXPECT_EQ(str(entity.getTranslation(k("DE"))), "");  // language texts compare exactly
  EXPECT_EQ(str(entity.getTranslation(k("en"))), "");
  EXPECT_EQ(str(entity.getTranslation(k(""))), "");
  // All three pairs are stored in the order added, so "Loch" is in the tree although the lookup
  // for "de" stops at "Bohrung".
  EXPECT_EQ(textOf(metaObjectC(node, 0).findChild(k("PTRANSS"))),
            textOf(parse("PTRANSS { PAIR { PLANG { \"de\" } PTRANS { \"Bohrung\" } }"
                         " PAIR { PLANG { \"fr\" } PTRANS { \"Trou\" } }"
                         " PAIR { PLANG { \"de\" } PTRANS { \"Loch\" } } }")));
}

TEST_F(Translations, LookupSkipsOtherChildrenAndGivesBarePairsALanguage) {
  // The NOTE child carries a language and a text just like a pair. A lookup that ignored the
  // child's name would answer "no" instead of "Foro", and the count would be 3.
  metaTreePtrT node = parse(
      "PLOC { PTRANSS { NOTE { PLANG { \"it\" } PTRANS { \"no\" } } PAIR { PTRANS { \"bare\" } }"
      " PAIR { PLANG { \"it\" } PTRANS { \"Foro\" } } } }");
  m3dParamLocationC entity(node, 0);
  EXPECT_EQ(entity.getTranslationCount(), 2);  // pairs only
  EXPECT_EQ(str(entity.getTranslation(k("it"))), "Foro");
  m3dParamTranslationsC dictionary = entity.getTranslations();
  // Position 0 is the bare pair, so positions pass over NOTE as the count does. By now the pair
  // has gained an empty PLANG, appended after its PTRANS.
  EXPECT_EQ(textOf(dictionary.getNodeAt(0)), textOf(parse("PAIR { PTRANS { \"bare\" } PLANG }")));
  EXPECT_FALSE(dictionary.findPairByText(k("es")).isValid());

  // findPair with a language view of the caller's.
  m3dParamLanguageC language(1);
  language.set(k("it"));
  EXPECT_EQ(dictionary.findPair(language).getNode(), dictionary.getNodeAt(1));
  // The caller's language was only compared: its node still has no parent, so the search did not
  // link it into the dictionary.
  EXPECT_EQ(metaTreeGetParent(language.getNode()), nullptr);
}

TEST_F(Translations, EntityWithoutNodeReadsEmptyAndAddsNothing) {
  m3dParamFeatureC none;
  // Failure is reported as 0, where a successful add returns 1.
  EXPECT_EQ(none.addTranslation(k("de"), k("x")), 0);
  EXPECT_EQ(none.getTranslationCount(), 0);
  EXPECT_EQ(str(none.getTranslation(k("de"))), "");
  EXPECT_FALSE(m3dParamTranslationsC(nullptr, 0).addPair().isValid());
}

}  // namespace
