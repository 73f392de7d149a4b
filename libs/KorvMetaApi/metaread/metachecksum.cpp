/*
 * Computes a CRC-32 over the text of a document subtree, then stores it in a checksum node or
 * compares it with the value held there. Constructing metaTreeCrcC does the work: streamCrc walks
 * the tree through the walk interface and feeds a fixed buffer, and without that interface
 * appendNodeText builds the whole text, which is then hashed at once. Both walks must yield the
 * same bytes in the same order, so a change to one needs its match in the other. metaObjectCRCC
 * chooses the subtree and keeps the result.
 */
#include "KorvMetaApi/metaread/metachecksum.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#if KORV_HAVE_ZLIB
#include <zlib.h>
#endif

#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/metaread/metawalk.h"

namespace {

#if !KORV_HAVE_ZLIB
// Without zlib (a 32-bit build on a machine without its 32-bit library): the same CRC by table.
constexpr std::array<uint32_t, 256> makeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    // The low bit decides each step: 128 is shifted down to 1 in seven steps and the eighth turns
    // it into 0xEDB88320, so table[128] is the polynomial itself.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
    table[i] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = makeCrcTable();
static_assert(kCrcTable[1] == 0x77073096u, "the standard CRC-32 table");
#endif

// Continues a CRC-32 over more bytes (0 before the first byte).
uint32_t crcUpdate(uint32_t crc, const void* bytes, size_t count) {
#if KORV_HAVE_ZLIB
  const auto* p = static_cast<const Bytef*>(bytes);
  while (count > 0) {
    // zlib counts in uInt, which can be narrower than size_t, so large blocks go in steps of at
    // most 1 GiB; 2.5 GiB takes three calls, each continuing from the previous CRC.
    const uInt n = count > (1u << 30) ? (1u << 30) : static_cast<uInt>(count);
    crc = static_cast<uint32_t>(::crc32(crc, p, n));
    p += n;
    count -= n;
  }
  return crc;
#else
  const auto* p = static_cast<const uint8_t*>(bytes);
  // Undoes the complement that ended the previous piece, so chained calls equal one call over the
  // joined bytes; a first crc of 0 becomes the start value 0xFFFFFFFF.
  crc = ~crc;
  for (size_t i = 0; i < count; ++i) crc = (crc >> 8) ^ kCrcTable[(crc ^ p[i]) & 0xFF];
  return ~crc;
#endif
}

// The text going through the CRC in pieces of up to kPiece bytes.
class crcStreamC {
 public:
  static constexpr size_t kPiece = 32 * 1024;

  void append(const char* bytes, size_t count) {
    // Held bytes are flushed first to keep the text in order. With 30000 bytes held, 2768 are
    // free: 5000 more cause a flush and land at the buffer's start, while 40000 more exceed the
    // whole buffer and go straight to the CRC.
    if (count > kPiece - m_used) {
      flush();
      if (count > kPiece) {
        m_crc = crcUpdate(m_crc, bytes, count);
        return;
      }
    }
    std::memcpy(m_buffer + m_used, bytes, count);
    m_used += count;
  }
  // Room for up to `count` bytes at the end (count <= kPiece); commit() takes what was written.
  char* room(size_t count) {
    if (count > kPiece - m_used) flush();
    return m_buffer + m_used;
  }
  size_t roomSize() const { return kPiece - m_used; }
  void commit(size_t count) { m_used += count; }
  uint32_t finish() {
    flush();
    return m_crc;
  }

 private:
  void flush() {
    if (m_used) m_crc = crcUpdate(m_crc, m_buffer, m_used);
    m_used = 0;
  }

  uint32_t m_crc = 0;
  size_t m_used = 0;
  char m_buffer[kPiece];
};

// What the checksum needs to know of a name, found once per name token: whether the name is a
// custom storage key, and the text of a node that has the name and no value (taken from the first
// such node met).
class nameMemoC {
 public:
  struct Entry {
    uint32_t token = 0;
    bool custom = false;
    bool hasText = false;
    uint32_t offset = 0, length = 0;  // of the name-only text in m_texts
  };

  // Open addressing with linear probing. Token 0 marks a free slot, so callers pass non-zero
  // tokens. The reference holds until a later find() adds a name, because growth moves the
  // entries.
  Entry& find(metaTreePtrT node, uint32_t token) {
    if (!m_slots.empty()) {
      const size_t mask = m_slots.size() - 1;
      for (size_t i = (token * 2654435761u) & mask; m_slots[i].token; i = (i + 1) & mask) {
        if (m_slots[i].token == token) return m_slots[i];
      }
    }
    return add(node, token);
  }

  // The text of `node`, which has the entry's name and no value.
  std::string_view nameText(Entry& e, metaTreePtrT node, const iKorvMetaWalkApi* walk) {
    if (!e.hasText) {
      int32_t length = 0;
      walk->nodeTextUtf8(node, nullptr, 0, &length);
      // An offset is kept because m_texts may reallocate as it grows; the returned view is
      // likewise good only until another name's text is added.
      e.offset = static_cast<uint32_t>(m_texts.size());
      m_texts.resize(m_texts.size() + static_cast<size_t>(length));
      walk->nodeTextUtf8(node, m_texts.data() + e.offset, length, &length);
      e.length = static_cast<uint32_t>(length);
      e.hasText = true;
    }
    return std::string_view(m_texts).substr(e.offset, e.length);
  }

 private:
  Entry& add(metaTreePtrT node, uint32_t token) {
    Entry e;
    e.token = token;
    metaTreeReadNameInto(node, m_name);
    e.custom = metaObjectCustomStorageC::findByKey(m_name) != nullptr;
    // Keeps at least half the slots free, so a probe always ends. The mask needs power-of-two
    // sizes, hence 64 and then doubling: the 33rd name gives 2 * 33 = 66 > 64 and moves to 128
    // slots.
    if (2 * (m_used + 1) > m_slots.size()) {
      std::vector<Entry> old(m_slots.empty() ? 64 : 2 * m_slots.size());
      old.swap(m_slots);
      m_used = 0;
      for (const Entry& o : old) {
        if (o.token) place(o);
      }
    }
    return place(e);
  }

  Entry& place(const Entry& e) {
    const size_t mask = m_slots.size() - 1;
    size_t i = (e.token * 2654435761u) & mask;
    while (m_slots[i].token) i = (i + 1) & mask;
    m_slots[i] = e;
    ++m_used;
    return m_slots[i];
  }

  std::vector<Entry> m_slots;
  size_t m_used = 0;
  std::string m_texts;
  mzComStringC m_name;
};

constexpr char kNumberMarker[] = "VAL";

const mzComStringC& keyRef() {
  static const mzComStringC k("MOREF");
  return k;
}
const mzComStringC& keyType() {
  static const mzComStringC k("CRCTYPE");
  return k;
}
const mzComStringC& keyValue() {
  static const mzComStringC k("CRCVALUE");
  return k;
}

}  // namespace

META_REGISTER_HELPER(metaObjectCRCC, metaObjectCustomStorageC, "metaObjectCustomStorageC")

// ---- the calculator ----------------------------------------------------------------------------

uint32_t metaTreeCrcC::crc32(const void* bytes, uint32_t count) {
  if (!bytes || count == 0) return 0;
  return crcUpdate(0, bytes, count);
}

metaTreeCrcC::metaTreeCrcC(metaTreePtrT start, int32_t topOnly) : m_topOnly(topOnly), m_start(start) {
  if (metaTreeInsideReferenceData(start)) {  // the empty text: CRC 0
    // Marked as formed so that text() returns the empty string instead of walking the tree; m_crc
    // keeps its initial 0.
    m_textFormed = true;
    return;
  }
  if (streamCrc(start)) return;
  text();
  const std::string bytes = m_text.toByteString();
  m_crc = crc32(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// After a streamed checksum the text is still unformed, so the start node must still exist at the
// first call.
const mzComStringC& metaTreeCrcC::text() const {
  if (!m_textFormed) {
    m_textFormed = true;
    const_cast<metaTreeCrcC*>(this)->appendNodeText(m_start, 0);
  }
  return m_text;
}

bool metaTreeCrcC::streamCrc(metaTreePtrT start) {
  const iKorvMetaWalkApi* walk = getMetaTreeWalkApi();
  if (!walk) return false;
  if (!start) {
    m_crc = 0;
    return true;
  }
  auto stream = std::make_unique<crcStreamC>();
  nameMemoC names;
  // Pre-order as appendNodeText runs it: a node, its subtree, then its next sibling. `resume`
  // holds, for every level entered, the sibling to go on with after the subtree.
  std::vector<metaTreePtrT> resume;
  metaTreePtrT node = start;
  mzMetaNodeInfoS info{};
  while (node) {
    walk->nodeInfo(node, &info);
    // An empty resume means the top level, since entering a child pushes an entry.
    metaTreePtrT next = (m_topOnly && resume.empty()) ? nullptr : info.nextSibling;
    bool enter = true;
    nameMemoC::Entry* name = nullptr;
    if (info.nameToken) {
      name = &names.find(node, info.nameToken);
      enter = !name->custom;  // left out with its subtree
    }
    if (enter) {
      if (info.valueKind == MZ_META_VALUE_NUMBER) {
        // sizeof counts the terminating zero, so three bytes go in; the node's own name is not
        // added.
        stream->append(kNumberMarker, sizeof kNumberMarker - 1);
      } else if (name && info.valueKind == MZ_META_VALUE_NONE) {
        const std::string_view t = names.nameText(*name, node, walk);
        stream->append(t.data(), t.size());
      } else {
        int32_t length = 0;
        // room(0) never flushes, so it points at exactly the free space measured here.
        const size_t room = stream->roomSize();
        walk->nodeTextUtf8(node, stream->room(0), static_cast<int32_t>(room), &length);
        if (static_cast<size_t>(length) <= room) {
          stream->commit(static_cast<size_t>(length));
        } else {
          // The cut-off text was not committed, so it is simply overwritten; the node is read
          // again at its full length.
          std::string longer(static_cast<size_t>(length), '\0');
          walk->nodeTextUtf8(node, longer.data(), length, &length);
          stream->append(longer.data(), longer.size());
        }
      }
      if (info.firstChild) {
        // Pushed even when null, to keep the level count right. With topOnly, a start node with
        // children B and C pushes null; at B resume is not empty, so C still follows.
        resume.push_back(next);
        node = info.firstChild;
        continue;
      }
    }
    node = next;
    while (!node && !resume.empty()) {
      node = resume.back();
      resume.pop_back();
    }
  }
  m_crc = stream->finish();
  return true;
}

void metaTreeCrcC::appendNodeText(metaTreePtrT node, int32_t depth) {
  if (!node) return;
  static const mzComStringC kNumberMarker("VAL");
  mzComStringC name;
  struct Pending {
    metaTreePtrT node;
    int32_t depth;
  };
  // Pre-order: a node, then its subtree, then its next sibling.
  std::vector<Pending> stack{{node, depth}};
  while (!stack.empty()) {
    const Pending p = stack.back();
    stack.pop_back();
    // The sibling is pushed before the custom check, which may skip this node, and before the
    // child, so that the subtree is popped first.
    if (!(m_topOnly && p.depth == 0))
      if (metaTreePtrT next = metaTreeGetNextSibling(p.node)) stack.push_back({next, p.depth});

    if (metaTreeHasName(p.node)) {
      metaTreeReadNameInto(p.node, name);
      if (metaObjectCustomStorageC::findByKey(name)) continue;  // left out with its subtree
    }
    if (metaTreeHoldsNumber(p.node))
      m_text.append(kNumberMarker);
    else
      metaTreeAppendNodeText(p.node, m_text);
    if (metaTreePtrT child = metaTreeGetFirstChild(p.node)) stack.push_back({child, p.depth + 1});
  }
}

// ---- the view ----------------------------------------------------------------------------------

metaTreePtrT metaObjectCRCC::checksummedNode() {
  if (!getNode()) return nullptr;
  metaTreePtrT target = nullptr;
  // findChild is used so that looking for a reference does not create one.
  if (const metaTreePtrT ref = findChild(keyRef())) target = metaObjectRefC(ref, 0).getTarget();
  if (!target) target = getParentNode();
  return target;
}

int32_t metaObjectCRCC::beforeWrite(metaTreePtrT) {
  const metaTreePtrT node = checksummedNode();
  if (!node) return 0;
  // The CRC is complete before the setters run, and what they add lies under this custom node,
  // which the walk leaves out.
  const metaTreeCrcC crc(node, 1);
  setCrcType(0);
  setCrcValue(crc.crc());
  return 1;
}

int32_t metaObjectCRCC::verify() {
  const metaTreePtrT node = checksummedNode();
  if (!node) return 0;
  const metaTreeCrcC crc(node, 1);
  int32_t found = 0;
  const int32_t stored = getCrcValue(found);
  // The value is stored signed: 0xEDB88320 is kept as -306674912, and the cast restores the same
  // 32 bits.
  return static_cast<uint32_t>(stored) == crc.crc() ? 1 : 0;
}

int32_t metaObjectCRCC::hasReference() const { return hasChild(keyRef()) ? 1 : 0; }

void metaObjectCRCC::getReference(metaObjectRefC& out) {
  out.setNode(getNode() ? getOrCreateChild(keyRef()) : nullptr, 0);
}

void metaObjectCRCC::setCrcType(uint32_t type) {
  if (getNode()) metaObjIntC(getOrCreateChild(keyType()), 0).set(static_cast<int32_t>(type));
}

void metaObjectCRCC::setCrcValue(uint32_t value) {
  if (getNode()) metaObjIntC(getOrCreateChild(keyValue()), 0).set(static_cast<int32_t>(value));
}

int32_t metaObjectCRCC::getCrcValue(int32_t& found) {
  found = 0;
  if (!getNode()) return 0;
  // Reading also goes through getOrCreateChild, so it can add the child to the tree.
  return metaObjIntC(getOrCreateChild(keyValue()), 0).get(found);
}
