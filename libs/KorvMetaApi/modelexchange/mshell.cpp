/*
 * Edits and searches shell document trees through views that mostly refer to nodes without owning
 * them. Text reads and writes go through childText and setChildText, which start from the view's
 * node and touch one keyed child. The document calls build on that: findDocument walks the member
 * trees, findFile compares a path with two lists, and getDefaultNumber fills a template from the
 * current variables. A failed search comes back as an empty view or an empty text, so callers have
 * to test the result before they use it.
 */
#include "KorvMetaApi/modelexchange/mshell.h"

#include <vector>

#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/metaread/metatree.h"

namespace {

mzComStringC withSlashes(const mzComStringC& path) {
  mzComStringC out = path;
  out.replace(mzComStringC("\\"), mzComStringC("/"));
  return out;
}

// The entry of the list equal to key (letter case ignored) after "/" for "\"; found set on a hit.
mzComStringC findInList(const metaObjListStrContainerC& list, const mzComStringC& key, bool& found) {
  // The key must already use "/", since only the entry is converted here. On a miss found is left
  // as it was, so the caller has to start it at false. A hit keeps its own letter case: key
  // "a/b.prt" can return "A/B.prt".
  for (int32_t i = 0; i < list.count(); ++i) {
    const mzComStringC entry = withSlashes(list.get(i));
    if (entry.compare(key, false) == 0) {
      found = true;
      return entry;
    }
  }
  return mzComStringC();
}

}  // namespace

// ---- common base ---------------------------------------------------------------------------------

mzComStringC pShellBaseC::childText(const char* key, bool* found) {
  if (!getNode()) {
    if (found) *found = false;
    return mzComStringC();
  }
  return metaObjStrC::getChildString(*this, key, found);
}

void pShellBaseC::setChildText(const char* key, const mzComStringC& text) {
  if (metaTreePtrT node = getOrCreateChild(key)) metaObjStrC(node, 0).set(text);
}

pShellVariantC pShellBaseC::addVariant(const mzComStringC& name, const mzComStringC& value, bool replace) {
  if (!getNode()) return pShellVariantC(nullptr, 0);
  pShellVariantC templ(1);  // released when the call ends
  templ.setVarName(name);
  templ.setVarValue(value);
  if (metaTreePtrT match = metaFindChildMatching(*this, templ)) {
    pShellVariantC found(match, 0);
    if (found.isVariant()) {
      if (!replace) return found;
      metaTreeDetach(match);
      metaTreeReleaseNode(match);
    }
  }
  // The template's own node is released when the call ends, so a copy goes into the tree. After a
  // replace the old entry is already gone, and the new one stands last rather than in the old
  // place.
  return pShellVariantC(appendChild(templ.copyNode(1)), 0);
}

pShellVariantC::pShellVariantC(int owned)
    : metaObjectVirtualDataBaseC(metaTreeNewElementNode(keyName()), owned), pShellBaseC() {}

// ---- variables -----------------------------------------------------------------------------------

double pShellVarValueC::getValueAsDouble() {
  mzComStringC text = getVarValue();
  text.replace(mzComStringC(","), mzComStringC("."));
  return text.toDouble();
}

pShellVarValueC pShellVarValueSetBaseC::appendValue() {
  if (!getNode()) return pShellVarValueC();
  return pShellVarValueC(createChild(pShellVarValueC::keyName()), 0);
}

pShellVarValueC pShellVarValueSetBaseC::findValue(const mzComStringC& name) const {
  for (int32_t i = 0; i < count(); ++i) {
    pShellVarValueC var = get(i);
    bool found = false;
    const mzComStringC varName = var.getVarName(&found);
    if (found && varName.compare(name, false) == 0) return var;
  }
  return pShellVarValueC();
}

// A newly appended entry has no name, and findValue passes over nameless entries. Until the caller
// sets the name, a second call with the same name appends another entry.
pShellVarValueC pShellVarValueSetBaseC::findOrAppendValue(const mzComStringC& name) {
  pShellVarValueC found = findValue(name);
  return found.isValid() ? found : appendValue();
}

// ---- documents -----------------------------------------------------------------------------------

pShellCurVarSetC pShellDocBaseC::getCurVarSet() {
  return pShellCurVarSetC(getOrCreateChild(pShellCurVarSetC::keyName()), 0);
}

pShellMemberSetC pShellDocBaseC::getMembers() {
  return pShellMemberSetC(getOrCreateChild(pShellMemberSetC::keyName()), 0);
}

pShellDocUsedFilesC pShellDocBaseC::getUsedFiles() {
  return pShellDocUsedFilesC(getOrCreateChild(pShellDocUsedFilesC::keyName()), 0);
}

pShellDocWantFilesC pShellDocBaseC::getWantFiles() {
  return pShellDocWantFilesC(getOrCreateChild(pShellDocWantFilesC::keyName()), 0);
}

pShellDocBaseC pShellDocBaseC::findDocument(const mzComStringC& cadIdent) {
  if (!getNode()) return pShellDocBaseC();
  // Depth first with an explicit stack, so deep member trees cannot exhaust the call stack: each
  // frame is a document and the index of its next member to visit.
  struct Frame {
    metaTreePtrT doc;
    int32_t next;
  };
  std::vector<Frame> stack;
  pShellDocBaseC self(getNode(), 0);
  if (self.getCadIdent() == cadIdent) return self;
  stack.push_back({getNode(), 0});
  while (!stack.empty()) {
    Frame& top = stack.back();
    // findChild, unlike getMembers, adds no "MEMBERS" child to a document that has none. The
    // reference top must not be used after the push_back below, which may move the frames, so next
    // is advanced before it.
    const metaTreePtrT membersNode = pShellDocBaseC(top.doc, 0).findChild(pShellMemberSetC::keyName());
    const pShellMemberSetC members(membersNode, 0);
    if (!membersNode || top.next >= members.getCount()) {
      stack.pop_back();
      continue;
    }
    pShellDocBaseC member = members.getDocument(top.next++);
    if (member.getCadIdent() == cadIdent) return member;
    stack.push_back({member.getNode(), 0});
  }
  return pShellDocBaseC();
}

mzComStringC pShellDocBaseC::findFile(const mzComStringC& path) {
  if (path.isEmpty() || !getNode()) return mzComStringC();
  const mzComStringC key = withSlashes(path);
  bool found = false;
  mzComStringC hit = findInList(getUsedFiles(), key, found);
  if (found) return hit;
  hit = findInList(getWantFiles(), key, found);
  return found ? hit : mzComStringC();
}

mzComStringC pShellDocBaseC::getDefaultNumber() {
  mzComStringC text;
  getDefaultNb(text);
  if (!getNode()) return text;
  const mzComStringC dollar("$");
  const mzComStringC dot(".");
  // Each pass replaces the first "$name." and searches again from the start, which is how
  // placeholders inside a value get expanded. With D = "10" the text "N-$D.x" has p = 2 and q = 4,
  // so three characters give way to "10": "N-10x". If D held "$D." itself, the text would stay the
  // same on each pass until the limit stops the loop.
  for (int32_t replaced = 0; replaced < kMaxPlaceholderReplacements; ++replaced) {
    const int p = text.indexOf(dollar);
    if (p < 0) break;
    const int q = text.indexOf(dot, p + 1);
    if (q < 0) break;
    const mzComStringC name = text.mid(p + 1, q - p - 1);
    pShellVarValueC var = getCurVarSet().findValue(name);
    const mzComStringC value = var.isValid() ? var.getVarValue() : mzComStringC();
    text.replace(p, q - p + 1, value);
  }
  return text;
}
