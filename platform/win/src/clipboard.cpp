/*
 * Maps names to 16-bit numbers and back for global atoms, clipboard formats and window property
 * names, which share one table, so a name gets the same number whichever call adds it. A lookup
 * folds the name, finds its number in byName and from there the entry in atoms that holds the
 * spelling first added. The public functions take the table's lock before they touch it and leave
 * insertion to addLocked.
 */
#include "win/clipboard.h"

#include <map>
#include <mutex>
#include <string>

#include "atoms.h"
#include "shared_state.h"
#include "win/unicode.h"

namespace {

constexpr ATOM kFirstAtom = 0xC000;
constexpr size_t kMaxName = 255;

struct atomS {
  std::u16string name;
  uint32_t uses = 0;
  bool permanent = false;  // clipboard formats
};

struct atomTableS {
  std::mutex lock;
  // The two maps mirror each other: an atom here has one folded name in byName, so adding and
  // deleting must touch both.
  std::map<ATOM, atomS> atoms;
  std::map<std::u16string, ATOM> byName;  // folded names
  // Counts up and does not reuse deleted numbers. After 0xFFFF it wraps to 0, which addLocked
  // reads as a full table.
  ATOM next = kFirstAtom;
};

// Folds ASCII letters only, so names that differ in the case of an accented letter stay distinct.
std::u16string folded(std::u16string_view name) {
  std::u16string out(name);
  for (char16_t& c : out)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return out;
}

std::u16string_view nameOf(LPCWSTR name) { return name ? std::u16string_view(name) : std::u16string_view(); }

}  // namespace

KORV_WIN_SHARED_STATE(atomTableS, atomTable, korv_win_shared_atom_table)

namespace {

// The caller must hold t.lock. An empty name or one above 255 units gives 0; a known name gets its
// old number and one more use.
ATOM addLocked(atomTableS& t, std::u16string_view name, bool permanent) {
  if (name.empty() || name.size() > kMaxName) return 0;
  const std::u16string key = folded(name);
  auto it = t.byName.find(key);
  if (it == t.byName.end()) {
    if (t.next == 0) return 0;  // the table is full
    const ATOM atom = t.next++;
    t.atoms[atom] = atomS{std::u16string(name), 0, false};
    it = t.byName.emplace(key, atom).first;
  }
  atomS& a = t.atoms[it->second];
  ++a.uses;
  // Once permanent, an entry stays so, even when a later add asks for an ordinary atom.
  a.permanent = a.permanent || permanent;
  return it->second;
}

}  // namespace

ATOM GlobalAddAtomW(LPCWSTR name) {
  if (name && IS_INTRESOURCE(name)) {
    const auto n = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
    // An integer below 0xC000 is its own atom and needs no table entry: 5 gives 5, while 0xC001
    // gives 0.
    return n < kFirstAtom ? n : 0;
  }
  atomTableS& t = atomTable();
  std::lock_guard<std::mutex> guard(t.lock);
  return addLocked(t, nameOf(name), false);
}

ATOM GlobalFindAtomW(LPCWSTR name) {
  if (!name) return 0;
  if (IS_INTRESOURCE(name)) {
    const auto n = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
    return n < kFirstAtom ? n : 0;
  }
  atomTableS& t = atomTable();
  std::lock_guard<std::mutex> guard(t.lock);
  const auto it = t.byName.find(folded(name));
  return it == t.byName.end() ? 0 : it->second;
}

ATOM GlobalDeleteAtom(ATOM atom) {
  atomTableS& t = atomTable();
  std::lock_guard<std::mutex> guard(t.lock);
  const auto it = t.atoms.find(atom);
  if (it == t.atoms.end()) return atom;
  if (it->second.uses > 0) --it->second.uses;
  // The byName key is built from the entry's name, so it has to be erased before the entry itself.
  if (it->second.uses == 0 && !it->second.permanent) {
    t.byName.erase(folded(it->second.name));
    t.atoms.erase(it);
  }
  return 0;
}

UINT GlobalGetAtomNameW(ATOM atom, LPWSTR buffer, int capacity) {
  atomTableS& t = atomTable();
  std::lock_guard<std::mutex> guard(t.lock);
  const auto it = t.atoms.find(atom);
  if (it == t.atoms.end() || !buffer || capacity <= 0) return 0;
  // Leaves room for the terminator: "Hello" with a capacity of 4 is cut to "Hel" and returns 3.
  const size_t n = std::min<size_t>(it->second.name.size(), static_cast<size_t>(capacity - 1));
  it->second.name.copy(buffer, n);
  buffer[n] = 0;
  return static_cast<UINT>(n);
}

UINT RegisterClipboardFormatW(LPCWSTR name) {
  if (!name || IS_INTRESOURCE(name)) return 0;
  atomTableS& t = atomTable();
  std::lock_guard<std::mutex> guard(t.lock);
  return addLocked(t, nameOf(name), true);
}

UINT RegisterClipboardFormatA(LPCSTR name) {
  if (!name) return 0;
  const std::u16string wide = korvUtf8ToUtf16(name);
  return RegisterClipboardFormatW(wide.c_str());
}

int GetClipboardFormatNameW(UINT format, LPWSTR buffer, int capacity) {
  // Checked before the cast to 16 bits, which would turn 0x1C000 into the valid atom 0xC000.
  if (format < kFirstAtom || format > 0xFFFF) return 0;
  return static_cast<int>(GlobalGetAtomNameW(static_cast<ATOM>(format), buffer, capacity));
}

std::u16string korvPropertyKey(LPCWSTR name, bool add) {
  if (!name) return {};
  atomTableS& t = atomTable();
  std::lock_guard<std::mutex> guard(t.lock);
  if (IS_INTRESOURCE(name)) {
    const auto it = t.atoms.find(static_cast<ATOM>(reinterpret_cast<uintptr_t>(name)));
    return it == t.atoms.end() ? std::u16string() : it->second.name;
  }
  // A name already in the table is returned without counting another use.
  auto it = t.byName.find(folded(name));
  if (it == t.byName.end()) {
    if (!add) return {};
    const ATOM atom = addLocked(t, nameOf(name), true);  // window properties keep their atom
    if (!atom) return {};
    it = t.byName.find(folded(name));
  }
  return t.atoms[it->second].name;
}
