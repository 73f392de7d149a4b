#pragma once
// Subtree checksums.
//
// A node "MOCRC" stores the CRC-32 of another part of its tree: the target of its "MOREF" child
// or, without one (or when it resolves to nothing), its parent. Its children, created on demand:
//   "MOREF"     optional reference to the checksummed node
//   "CRCTYPE"   integer, the kind of checksum: 0 (CRC-32)
//   "CRCVALUE"  integer, the 32 bits of the CRC-32 as a 32-bit integer
// The checksum is recomputed and stored just before the tree is written (beforeWrite).
//
// The checksummed text is the pre-order concatenation, without separators, of the node texts of
// the checksummed node and its descendants, where a node holding a number contributes "VAL"
// whatever the number is, and every custom-storage node ("MOCRC", "MOREF") is left out with its
// subtree; a checksummed node that is a reference's binary data ("REFTRGPTR") or lies inside it
// gives the empty text. Storing a checksum or rewriting a reference therefore changes no checksum.
// Documents
// carry checksums made this way, so the text must stay exactly as it is. The text's UTF-8 bytes
// go through the standard CRC-32 (reflected, polynomial 0xEDB88320, start 0xFFFFFFFF, result
// complemented; zlib's crc32); an empty text gives 0.
#include <cstdint>

#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/customstorage.h"
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metareference.h"

// Computes the CRC-32 of a subtree's text when constructed. The text goes through the CRC in
// pieces as it is formed, without being kept; text() forms it on first use (from the tree as it is
// then) for callers that want to see it.
class metaTreeCrcC {
 public:
  // topOnly non-zero: at the top level only the start node is taken, not its following siblings.
  // A start node inside a reference's binary data gives the empty text.
  metaTreeCrcC(metaTreePtrT start, int32_t topOnly);
  ~metaTreeCrcC() = default;
  metaTreeCrcC(const metaTreeCrcC&) = delete;
  metaTreeCrcC& operator=(const metaTreeCrcC&) = delete;

  // Appends the text of `node` (and of the siblings after it, unless topOnly applies at depth 0)
  // with their subtrees to text(). Walks with its own stack, so any depth is handled.
  void appendNodeText(metaTreePtrT node, int32_t depth);

  uint32_t crc() const { return m_crc; }
  const mzComStringC& text() const;

  // The CRC-32 of the bytes; 0 for none.
  static uint32_t crc32(const void* bytes, uint32_t count);

 private:
  // The CRC of the text, formed through the tree's walk interface; false when it is missing.
  bool streamCrc(metaTreePtrT start);

  mutable mzComStringC m_text;
  uint32_t m_crc = 0;
  int32_t m_topOnly = 0;
  metaTreePtrT m_start = nullptr;
  mutable bool m_textFormed = false;
};

class metaObjectCRCC : public metaObjectCustomStorageC {
 public:
  META_CLASS_KEYNAME(metaObjectCRCC)

  // A view without a node (the registry's prototype). The builds-virtual-base flag is accepted for
  // the constructor's form only: the most-derived class always builds the virtual base.
  metaObjectCRCC() noexcept = default;
  explicit metaObjectCRCC(int buildsVirtualBase) noexcept { (void)buildsVirtualBase; }
  metaObjectCRCC(metaTreePtrT node, int owned) noexcept
      : metaObjectVirtualDataBaseC(), metaObjectCustomStorageC(node, owned) {}
  metaObjectCRCC(const metaObjectCRCC& other) : metaObjectVirtualDataBaseC(), metaObjectCustomStorageC(other) {}
  metaObjectCRCC& operator=(const metaObjectCRCC& other) {
    metaObjectVirtualDataBaseC::operator=(other);
    return *this;
  }
  ~metaObjectCRCC() override = default;

  // Recomputes and stores the checksum: 1 when stored, 0 without a node or a checksummed node.
  int32_t beforeWrite(metaTreePtrT root) override;

  // 1 when "CRCVALUE" equals a fresh checksum, else 0 (also without a node or checksummed node).
  int32_t verify();
  // 1 when the node has a "MOREF" child.
  int32_t hasReference() const;
  // Points `out` at the "MOREF" child (created when missing), not owning it.
  void getReference(metaObjectRefC& out);
  void setCrcType(uint32_t type);
  void setCrcValue(uint32_t value);
  // "CRCVALUE"; 0 and found 0 when it holds no value.
  int32_t getCrcValue(int32_t& found);

 private:
  // The reference's target, else the parent; null when neither exists.
  metaTreePtrT checksummedNode();
};
