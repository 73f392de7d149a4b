/*
 * Fills attribute lists from brace text and finds an item's attributes by language, falling back
 * to the "default" language and the neutral list. Brace text is split by getExtAttrHeaderLength:
 * addFromString scans what follows the header, getExtAttrHeaderMValue only the header itself.
 * Language lookups pass through getPair, which compares a temporary key node with the keys of the
 * stored pairs. Lookups on an item create its missing list nodes, so they can change the tree.
 */
#include "KorvMetaApi/model3d/mextattr.h"

#include <algorithm>

// mExtAttrBaseC::getValueString forwards to the kind registered for the node's key, so an
// attribute of a kind left out here would read as empty text through the base view.
META_REGISTER_HELPER(mExtAttrStrC, mExtAttrBaseC, "mExtAttrBaseC")
META_REGISTER_HELPER(mExtAttrValC, mExtAttrBaseC, "mExtAttrBaseC")
META_REGISTER_HELPER(mExtAttrVarC, mExtAttrBaseC, "mExtAttrBaseC")

// ---- lists -------------------------------------------------------------------------------------

int32_t mExtAttrListC::addFromString(const mzComStringC& text) {
  if (!getNode()) return 0;
  // Cutting off the header keeps its own braces, such as "{M=...}", from being read as attributes.
  // All positions below count from the start of body.
  const mzComStringC body = text.mid(getExtAttrHeaderLength(text));
  const int length = body.length();
  // Text between pairs is skipped, and a pair still open at the end of the text adds nothing.
  enum { kOutside, kName, kValue } state = kOutside;
  int nameStart = 0;
  int valueStart = 0;
  mzComStringC name;
  bool escaped = false;
  for (int i = 0; i < length; ++i) {
    const char16_t c = body.charAt(i).unicode();
    switch (state) {
      case kOutside:
        if (c == u'{') {
          state = kName;
          nameStart = i + 1;
        }
        break;
      case kName:
        if (c == u'=') {
          name = body.mid(nameStart, i - nameStart);
          valueStart = i + 1;
          escaped = false;
          state = kValue;
        } else if (c == u'}') {
          // A pair without "=" holds no value: it is dropped, so that its brace does not swallow
          // the next pair into a name.
          state = kOutside;
        }
        break;
      case kValue:
        if (!escaped && c == u'}') {
          state = kOutside;
          // Names compare without letter case, also within one text: "{Len=1}{LEN=2}" leaves a
          // single attribute Len with value 1.
          if (!findByName(name).isValid()) {
            mExtAttrVarC attribute(createChild(mExtAttrVarC::keyName()), 0);
            attribute.setName(name);
            attribute.setValue(body.mid(valueStart, i - valueStart));
          }
        } else {
          // An escaped character clears the flag, even if it is a backslash. So "{A=x\}y}" holds
          // "x\}y", while in "{A=x\\}" the second backslash is the escaped one and the brace
          // closes the pair.
          escaped = !escaped && c == u'\\';
        }
        break;
    }
  }
  return 0;
}

mExtAttrLanguageIdentC::mExtAttrLanguageIdentC(int owned) : metaObjectVirtualDataBaseC(), metaObjStrC() {
  // The local view does not own the new node, so it can hand it on; only this object's flag then
  // decides the ownership.
  const metaObjectC fresh(keyName(), 0);
  setNode(fresh.getNode(), owned ? 1 : 0);
}

mExtAttrLanguagePairC mExtAttrLanguageListC::getPair(const mzComStringC& language) {
  if (!getNode()) return mExtAttrLanguagePairC();
  const mExtAttrLanguageIdentC key(1);
  // A second, non-owning view writes the text into the node that the constant key owns.
  mExtAttrLanguageIdentC(key.getNode(), 0).set(language);
  return findPair(key);
}

// ---- attributes of an item ---------------------------------------------------------------------

mExtAttrListC getExtAttrList(metaObjectC& object) {
  return mExtAttrListC(object.getOrCreateChild(mExtAttrListC::keyName()), 0);
}

mExtAttrLanguageListC getExtAttrLanguageList(metaObjectC& object) {
  return mExtAttrLanguageListC(object.getOrCreateChild(mExtAttrLanguageListC::keyName()), 0);
}

// A language list that lacks the name does not end the search; the next list is tried. With
// useDefault 0 the neutral list is left out as well.
mExtAttrBaseC findExtAttr(metaObjectC& object, const mzComStringC& language, const mzComStringC& name,
                          int useDefault) {
  if (!object.getNode()) return mExtAttrBaseC();
  mExtAttrLanguageListC languages = getExtAttrLanguageList(object);
  mExtAttrLanguagePairC pair = languages.getPair(language);
  if (pair.isValid()) {
    mExtAttrBaseC found = pair.getValue().findByName(name);
    if (found.isValid()) return found;
  }
  if (!useDefault) return mExtAttrBaseC();
  mExtAttrLanguagePairC fallback = languages.getPair(mzComStringC("default"));
  if (fallback.isValid()) {
    mExtAttrBaseC found = fallback.getValue().findByName(name);
    if (found.isValid()) return found;
  }
  return getExtAttrList(object).findByName(name);
}

mExtAttrListC getExtAttrListForLanguage(metaObjectC& object, const mzComStringC& language, int useDefault) {
  if (!object.getNode()) return mExtAttrListC();
  mExtAttrLanguageListC languages = getExtAttrLanguageList(object);
  mExtAttrLanguagePairC pair = languages.getPair(language);
  // Here an existing pair decides at once, even if its list is empty, unlike in findExtAttr.
  if (pair.isValid()) return pair.getValue();
  if (!useDefault) return mExtAttrListC();
  mExtAttrLanguagePairC fallback = languages.getPair(mzComStringC("default"));
  if (fallback.isValid()) return fallback.getValue();
  return getExtAttrList(object);
}

// ---- brace text header -------------------------------------------------------------------------

// The header ends at the first "}," or "\",", followed by three digits n and n further characters
// ("000" closes it at once).
int32_t getExtAttrHeaderLength(const mzComStringC& text) {
  const int brace = text.indexOf(mzComStringC("},"));
  const int quote = text.indexOf(mzComStringC("\","));
  if (brace < 0 && quote < 0) return 0;
  const int length = text.length();
  // A missing marker counts as the text length, so the minimum picks the one that is present, or
  // the earlier of two.
  const int position = std::min(brace < 0 ? length : brace, quote < 0 ? length : quote);
  const mzComStringC digits = text.mid(position + 2, 3);
  bool ok = false;
  const int n = digits.toInt(&ok);
  // A count that is no number or negative opens no further header text.
  if (ok && n > 0) return position + 5 + n;
  if (digits.startsWith(mzComStringC("000"))) return position + 5;
  return position + 3;
}

mzComStringC getExtAttrHeaderMValue(const mzComStringC& text) {
  // Searching only the header keeps an attribute named M in the body from being taken for the
  // header value.
  const mzComStringC header = text.left(getExtAttrHeaderLength(text));
  const int start = header.indexOf(mzComStringC("{M="));
  if (start < 0) return mzComStringC();
  const int end = header.indexOf(mzComStringC("}"), start + 3);
  if (end < 0) return mzComStringC();
  // The 3 is the length of "{M=": for "{M=ab}," start is 0 and end is 5, which leaves the 2
  // characters "ab".
  return header.mid(start + 3, end - start - 3);
}
