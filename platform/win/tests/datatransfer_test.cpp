// What data transfer stands on: global memory blocks, atoms and clipboard formats, window
// properties named by atoms, file-drop blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "win/clipboard.h"
#include "win/dropfiles.h"
#include "win/error.h"
#include "win/window.h"

namespace {

TEST(GlobalMemory, MovableBlocksAreLockedToReachTheirBytes) {
  // The count is compared as a difference, since other code in the process may hold blocks of its
  // own.
  const size_t before = korvGlobalBlockCount();
  const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, 24);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 24u);
  auto* p = static_cast<unsigned char*>(GlobalLock(block));
  ASSERT_NE(p, nullptr);
  EXPECT_NE(static_cast<void*>(p), block) << "a movable block's handle is not its address";
  EXPECT_EQ(std::count(p, p + 24, 0), 24) << "zeroed";
  EXPECT_EQ(GlobalLock(block), p) << "a second lock";
  EXPECT_EQ(GlobalHandle(p), block);
  // Two locks are held here. The first unlock returns TRUE as one remains, the second returns
  // FALSE with ERROR_SUCCESS as the count reaches zero, and a third returns FALSE with
  // ERROR_NOT_LOCKED. FALSE alone is ambiguous, so the last error has to be read with it.
  EXPECT_EQ(GlobalUnlock(block), TRUE) << "one lock left";
  EXPECT_EQ(GlobalUnlock(block), FALSE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "the last lock went";
  EXPECT_EQ(GlobalUnlock(block), FALSE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));

  // Growing keeps the handle and the bytes; the new bytes are zeroed.
  std::memcpy(GlobalLock(block), "abc", 3);
  GlobalUnlock(block);
  ASSERT_EQ(GlobalReAlloc(block, 4096, GMEM_MOVEABLE | GMEM_ZEROINIT), block);
  // Growing may move the bytes, so the old address is stale and p is taken anew from the handle,
  // which stays valid.
  p = static_cast<unsigned char*>(GlobalLock(block));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p), 3), "abc");
  EXPECT_EQ(p[4095], 0);
  // The lock taken for the checks above is still held. A refused resize leaves block and lock as
  // they were, so the unlock and the free below still apply.
  EXPECT_EQ(GlobalReAlloc(block, 8, 0), nullptr) << "a locked block does not move";
  GlobalUnlock(block);

  // GlobalFree returns null on success and the handle itself on failure, which is why the second
  // free expects the handle back.
  EXPECT_EQ(GlobalFree(block), nullptr);
  EXPECT_EQ(korvGlobalBlockCount(), before);
  EXPECT_EQ(GlobalFree(block), block) << "freed twice";
  EXPECT_EQ(GlobalSize(block), 0u);
  EXPECT_EQ(GlobalLock(block), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(GlobalMemory, FixedAndEmptyBlocks) {
  const HGLOBAL fixed = GlobalAlloc(GPTR, 16);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(GlobalLock(fixed), fixed) << "a fixed block's handle is its address";
  GlobalUnlock(fixed);
  GlobalFree(fixed);
  // A movable block of no bytes still gets a handle that must be freed, though locking it gives
  // null; a fixed one of no bytes is refused outright.
  const HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(GlobalSize(empty), 0u);
  EXPECT_EQ(GlobalLock(empty), nullptr);
  GlobalFree(empty);
  EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 0), nullptr);
  EXPECT_EQ(GlobalAlloc(0x8000, 4), nullptr) << "unknown flags";
}

TEST(Atoms, FormatsAndAtomsShareOneTableAndIgnoreCase) {
  const UINT format = RegisterClipboardFormatW(u"KORV_EXPORT");
  // Registered formats and named atoms take their numbers from 0xC000 upwards, clear of the
  // standard formats.
  EXPECT_GE(format, 0xC000u);
  EXPECT_EQ(RegisterClipboardFormatW(u"korv_export"), format);
  EXPECT_EQ(RegisterClipboardFormatA("Korv_Export"), format);
  EXPECT_NE(RegisterClipboardFormatW(u"KORV_OTHER"), format);
  EXPECT_EQ(RegisterClipboardFormatW(u""), 0u);
  EXPECT_EQ(RegisterClipboardFormatW(nullptr), 0u);
  char16_t name[32];
  // The returned length, 11 for KORV_EXPORT, leaves out the terminator, which must also fit in the
  // buffer.
  ASSERT_EQ(GetClipboardFormatNameW(format, name, 32), 11);
  EXPECT_EQ(std::u16string(name), u"KORV_EXPORT") << "the first spelling";
  EXPECT_EQ(GetClipboardFormatNameW(CF_HDROP, name, 32), 0) << "standard formats have no name";
  EXPECT_EQ(GlobalFindAtomW(u"korv_EXPORT"), format);

  EXPECT_EQ(GlobalFindAtomW(u"Korv test atom"), 0);
  // Adding the name twice, in whatever case, gives one atom with two uses. Each successful delete
  // returns 0 and drops one use, so the name vanishes with the second; a further delete fails and
  // returns the atom itself.
  const ATOM atom = GlobalAddAtomW(u"Korv test atom");
  EXPECT_EQ(GlobalAddAtomW(u"KORV TEST ATOM"), atom);
  EXPECT_EQ(GlobalDeleteAtom(atom), 0);
  EXPECT_EQ(GlobalFindAtomW(u"Korv test atom"), atom) << "one use left";
  EXPECT_EQ(GlobalDeleteAtom(atom), 0);
  EXPECT_EQ(GlobalFindAtomW(u"Korv test atom"), 0);
  EXPECT_EQ(GlobalDeleteAtom(atom), atom);
}

TEST(Atoms, WindowPropertiesAreFoundByNameOrAtom) {
  const HWND w = CreateWindowExW(0, u"Probe", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  int value = 0;
  // The address of value serves only as a distinct handle to compare with; the test reads nothing
  // through it.
  ASSERT_TRUE(SetPropW(w, u"KorvProbeProperty", &value));
  const ATOM atom = GlobalFindAtomW(u"korvprobeproperty");
  ASSERT_NE(atom, 0) << "setting a property by name adds its atom";
  EXPECT_EQ(GetPropW(w, MAKEINTATOM(atom)), &value);
  EXPECT_EQ(GetPropW(w, u"KORVPROBEPROPERTY"), &value);
  EXPECT_EQ(GetPropW(w, MAKEINTATOM(0xFFFF)), nullptr);
  // Removal hands back the stored handle, so an owner could release what it refers to.
  EXPECT_EQ(RemovePropW(w, MAKEINTATOM(atom)), &value);
  EXPECT_EQ(GetPropW(w, u"KorvProbeProperty"), nullptr);
  DestroyWindow(w);
}

// Lays out a drop as one global block, the DROPFILES header followed directly by the raw list
// bytes. The default offset points just behind the header, where the list really begins; another
// offset gives a header that disagrees with the block. The caller owns the block and releases it,
// with DragFinish for example.
HGLOBAL dropBlock(const std::string& list, BOOL wide, DWORD offset = sizeof(DROPFILES), POINT at = {7, 9}) {
  const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(DROPFILES) + list.size());
  auto* p = static_cast<char*>(GlobalLock(block));
  const DROPFILES header{offset, at, FALSE, wide};
  std::memcpy(p, &header, sizeof header);
  std::memcpy(p + sizeof header, list.data(), list.size());
  GlobalUnlock(block);
  return block;
}

// Packs the names as UTF-16 bytes, each with its own null, and then one more null to end the list.
// For /a and /b that makes 6 + 6 + 2 = 14 bytes; without the end, 12.
std::string wideList(std::initializer_list<std::u16string> names, bool terminate = true) {
  std::string out;
  for (const auto& n : names) out.append(reinterpret_cast<const char*>(n.c_str()), (n.size() + 1) * 2);
  if (terminate) out.append(2, '\0');
  return out;
}

TEST(FileDrop, NamesComeBackInBothTextForms) {
  // The byte list needs an explicit length because it holds nulls: 19 bytes and a null for the
  // first name, 2 and a null for the second, and the closing null make 24.
  const struct {
    const char* what;
    std::string list;
    BOOL wide;
  } cases[] = {
      {"UTF-16", wideList({u"/parts/Lager \u00fc.ipt", u"/b"}), TRUE},
      {"byte text", std::string("/parts/Lager \xc3\xbc.ipt\0/b\0\0", 24), FALSE},
  };
  for (const auto& c : cases) {
    const auto drop = static_cast<HDROP>(dropBlock(c.list, c.wide));
    // The index 0xFFFFFFFF asks for the number of names instead of a name.
    ASSERT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 2u) << c.what;
    // A null buffer asks for the length of the name, without its terminator.
    EXPECT_EQ(DragQueryFileW(drop, 0, nullptr, 0), 18u) << c.what;
    char16_t wide[64];
    ASSERT_EQ(DragQueryFileW(drop, 0, wide, 64), 18u) << c.what;
    EXPECT_EQ(std::u16string(wide), u"/parts/Lager \u00fc.ipt") << c.what;
    char narrow[64];
    ASSERT_EQ(DragQueryFileA(drop, 0, narrow, 64), 19u) << c.what;
    EXPECT_EQ(std::string(narrow), "/parts/Lager \xc3\xbc.ipt") << c.what;
    // Three units just hold /b and its terminator. With four units for the long name below, three
    // characters and the terminator fit, leaving /pa.
    EXPECT_EQ(DragQueryFileW(drop, 1, wide, 3), 2u) << c.what;
    EXPECT_EQ(std::u16string(wide), u"/b") << c.what;
    EXPECT_EQ(DragQueryFileW(drop, 0, wide, 4), 3u) << "cut to the buffer: " << c.what;
    EXPECT_EQ(std::u16string(wide), u"/pa") << c.what;
    EXPECT_EQ(DragQueryFileW(drop, 2, wide, 64), 0u) << c.what;
    POINT at{};
    EXPECT_EQ(DragQueryPoint(drop, &at), TRUE);
    EXPECT_EQ(at.x, 7);
    EXPECT_EQ(at.y, 9);
    DragFinish(drop);
  }
}

TEST(FileDrop, ABrokenBlockIsReadOnlyInsideItself) {
  // A name counts only if its terminator lies inside the block. In the first case both names have
  // one and only the closing null is absent, so the count is 2. In the second, the extra bytes are
  // one whole unit for the slash and half a unit after it, so the unfinished name is left out and
  // the count is 1.
  const struct {
    const char* what;
    std::string list;
    DWORD offset;
    UINT count;
  } cases[] = {
      {"list without its end", wideList({u"/a", u"/b"}, false), sizeof(DROPFILES), 2},
      {"last name cut off", wideList({u"/a"}, false) + std::string("/\0b", 3), sizeof(DROPFILES), 1},
      {"offset past the block", wideList({u"/a"}), 4096, 0},
      {"offset inside the header", wideList({u"/a"}), 0xFFFFFFFF, 0},
      {"empty list", wideList({}), sizeof(DROPFILES), 0},
  };
  for (const auto& c : cases) {
    const auto drop = static_cast<HDROP>(dropBlock(c.list, TRUE, c.offset));
    EXPECT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), c.count) << c.what;
    DragFinish(drop);
  }
  // Eight bytes end before the header's field for the text form, and they were not zeroed, so the
  // answer has to come from the block's size and not from its contents.
  const HGLOBAL tiny = GlobalAlloc(GMEM_MOVEABLE, 8);
  EXPECT_EQ(DragQueryFileW(static_cast<HDROP>(tiny), 0xFFFFFFFF, nullptr, 0), 0u) << "shorter than its header";
  GlobalFree(tiny);
  EXPECT_EQ(DragQueryFileW(nullptr, 0xFFFFFFFF, nullptr, 0), 0u);
}

}  // namespace
