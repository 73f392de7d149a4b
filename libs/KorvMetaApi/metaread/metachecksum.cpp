#include "KorvMetaApi/metaread/metachecksum.h"

#include <array>
#include <string>
#include <vector>

#include "KorvMetaApi/metaread/metaleaf.h"

namespace {

constexpr std::array<uint32_t, 256> makeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
    table[i] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = makeCrcTable();
static_assert(kCrcTable[1] == 0x77073096u, "the standard CRC-32 table");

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

// Whether the node is the binary data of a reference ("REFTRGPTR" under a custom-storage node) or
// lies inside it: every write and load rewrites that data.
bool insideReferenceData(metaTreePtrT node) {
  static const mzComStringC kTarget("REFTRGPTR");
  mzComStringC name;
  for (metaTreePtrT n = node; n; n = metaTreeGetParent(n)) {
    if (!metaTreeHasName(n)) continue;
    metaTreeReadNameInto(n, name);
    if (name != kTarget) continue;
    const metaTreePtrT parent = metaTreeGetParent(n);
    if (parent && metaTreeHasName(parent)) {
      metaTreeReadNameInto(parent, name);
      if (metaObjectCustomStorageC::findByKey(name)) return true;
    }
  }
  return false;
}

}  // namespace

META_REGISTER_HELPER(metaObjectCRCC, metaObjectCustomStorageC, "metaObjectCustomStorageC")

// ---- the calculator ----------------------------------------------------------------------------

uint32_t metaTreeCrcC::crc32(const void* bytes, uint32_t count) {
  if (!bytes || count == 0) return 0;
  const auto* p = static_cast<const uint8_t*>(bytes);
  uint32_t crc = 0xFFFFFFFFu;
  for (uint32_t i = 0; i < count; ++i) crc = (crc >> 8) ^ kCrcTable[(crc ^ p[i]) & 0xFF];
  return ~crc;
}

metaTreeCrcC::metaTreeCrcC(metaTreePtrT start, int32_t topOnly) : m_topOnly(topOnly) {
  if (!insideReferenceData(start)) appendNodeText(start, 0);
  const std::string bytes = m_text.toByteString();
  m_crc = crc32(bytes.data(), static_cast<uint32_t>(bytes.size()));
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
  if (const metaTreePtrT ref = findChild(keyRef())) target = metaObjectRefC(ref, 0).getTarget();
  if (!target) target = getParentNode();
  return target;
}

int32_t metaObjectCRCC::beforeWrite(metaTreePtrT) {
  const metaTreePtrT node = checksummedNode();
  if (!node) return 0;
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
  return metaObjIntC(getOrCreateChild(keyValue()), 0).get(found);
}
