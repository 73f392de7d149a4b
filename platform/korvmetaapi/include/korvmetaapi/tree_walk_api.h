#pragma once
// Reading for walkers, beside the operation table: the export "getIMetaTreeWalkApi".
//
// Walkers that visit every node of large trees (the tree reader, subtree checksums) read a node's
// links, name token and value kind in one call, and tell names apart by the tokens the library
// interns for them: two nodes' names are the same text, code unit for code unit, exactly when their
// tokens are equal. Tokens are never reused while the process runs; 0 means "no name".
#include <cstdint>

#include "korvmetaapi/tree_api.h"

enum : int32_t {
  MZ_META_VALUE_NONE = 0,
  MZ_META_VALUE_NUMBER = 1,
  MZ_META_VALUE_STRING = 2,
  MZ_META_VALUE_KEY = 3,
  MZ_META_VALUE_VARIANT = 4,
};

struct mzMetaNodeInfoS {
  mzMetaNodeH firstChild;   // null without children
  mzMetaNodeH nextSibling;  // null at the end of the chain
  uint32_t nameToken;       // 0 when the node has no name
  uint32_t location;        // as position 31 reports it
  int32_t valueKind;        // MZ_META_VALUE_*
  int32_t reserved;         // 0
};

struct iKorvMetaWalkApi {
  // The node's links, name token, location and value kind; a null node gives zeros and fails.
  int32_t (*nodeInfo)(mzMetaNodeH node, mzMetaNodeInfoS* out);
  // The text form of the node alone (what position 14 appends) in UTF-8: copies at most `capacity`
  // bytes into `buffer` and sets *length to the full length, so a caller whose buffer was too short
  // calls again with a longer one. A null node gives length 0 and fails.
  int32_t (*nodeTextUtf8)(mzMetaNodeH node, char* buffer, int32_t capacity, int32_t* length);
};

typedef void (*mzGetIMetaTreeWalkApiFn)(const iKorvMetaWalkApi** slot);
KORV_TREE_EXPORT void getIMetaTreeWalkApi(const iKorvMetaWalkApi** slot);
