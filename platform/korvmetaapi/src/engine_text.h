#pragma once
// The text form of a tree written into an engine string (the operation table's text operations).
// The writer hands its UTF-8 text over in pieces of about 32 KiB; each piece is converted into one
// reused buffer of UTF-16 units, which goes into the string once where the engine appends units in
// place, and otherwise through a string object of its own.
#include <cstdint>
#include <string_view>
#include <vector>

#include "korvcore/string_service.h"
#include "korvcore/string_units.h"
#include "tree_core.h"

namespace korvtree {

// Empties the string in *slot (creating one into a null slot) and appends the text form of the
// node and its subtree. `units` is the engine's in-place appending, null where the engine has
// none. False for a null node, a missing service or a failed step; the string is then left empty.
inline bool writeIntoEngineString(const Node* root, WriteOptions opts, mzStringHandle* slot,
                                  const mzStringServiceS* svc, const mzStringUnitsServiceS* units) {
  if (!slot || !svc) return false;
  if (*slot ? svc->clear(*slot) != MZ_STRING_OK : svc->createEmpty(slot) != MZ_STRING_OK) return false;
  struct Target {
    const mzStringServiceS* svc;
    const mzStringUnitsServiceS* units;
    mzStringHandle handle;
    std::vector<char16_t> buffer;
    size_t written;
  } target{svc, units, *slot, {}, 0};
  TextSink sink{&target, [](void* context, std::string_view piece) {
                  auto* t = static_cast<Target*>(context);
                  if (t->buffer.size() < piece.size()) t->buffer.resize(piece.size());  // never more units than bytes
                  const size_t n = utf8ToUtf16(piece, t->buffer.data());
                  // Engine strings count their units in 32 bits.
                  t->written += n;
                  if (t->written > INT32_MAX) return false;
                  const auto count = static_cast<int32_t>(n);
                  if (t->units) return t->units->appendUnits(t->handle, t->buffer.data(), count) == MZ_STRING_OK;
                  mzStringHandle part = nullptr;
                  if (t->svc->createFromUnits(t->buffer.data(), count, &part) != MZ_STRING_OK) return false;
                  const bool ok = t->svc->append(t->handle, part) == MZ_STRING_OK;
                  t->svc->release(&part);
                  return ok;
                }};
  const bool ok = root && writeTree(root, opts, sink);
  if (!ok) svc->clear(*slot);
  return ok;
}

}  // namespace korvtree
