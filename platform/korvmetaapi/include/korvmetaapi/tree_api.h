#pragma once
// The meta tree library's interface: a table of operations addressed by position, handed out by the
// export "getIMetaTreeApi".
//
// Call shape: inputs first, the result through a final out-parameter (positions 15 and 16 return
// theirs). Every operation returns a status: MZ_TREE_OK (0) when it did its work, MZ_TREE_FAILED
// (1) when an argument was missing or the operation could not be done; out-values then hold the
// absence result (null node, false, 0, empty string). Null node handles are accepted everywhere.
//
// Strings and variants cross as the addresses of the callers' one-handle value objects
// (`mzComStringC`, `mzComVariantC`), whose handles name objects of the engine's string and variant
// services. An out string or variant is assigned into the caller's existing object, or a new object
// is created into a null handle.
//
// Nodes: every node that an operation creates, copies or loads is free until it is appended or
// inserted; releasing a node frees its whole subtree. The README of this library describes the
// text and file forms, the matching rules, identities, sort keys and thread safety.
#include <cstddef>
#include <cstdint>

#include "korvmetaapi/exports.h"

class mzComStringC;
class mzComVariantC;

struct mzMetaNodeS;
typedef mzMetaNodeS* mzMetaNodeH;

enum : int32_t {
  MZ_TREE_OK = 0,
  MZ_TREE_FAILED = 1,
};

struct iKorvMetaApi {
  void* reserved0;                                                                        // 0
  void* reserved1;                                                                        // 1
  void* reserved2;                                                                        // 2
  // Library-wide counter that moves with every change to any tree.
  int32_t (*changeCounter)(uint32_t* out);                                                // 3
  void* reserved4;                                                                        // 4
  void* reserved5;                                                                        // 5
  void* reserved6;                                                                        // 6
  // Root of a new free tree read from a file of the file form; null when the file cannot be read
  // or is not a valid document (the reason: getMetaTreeLastError).
  int32_t (*loadFile)(const mzComStringC* path, mzMetaNodeH* out);                        // 7
  // 8 and 10: not supported; give a null node and fail.
  int32_t (*reserved8)(void* a, int32_t b, void* c, void* d, mzMetaNodeH* out);           // 8
  // Root of a new free tree built from the text form; null when the text is not a tree.
  int32_t (*fromText)(const mzComStringC* text, mzMetaNodeH* out);                        // 9
  int32_t (*reserved10)(void* a, int32_t b, void* c, void* d, mzMetaNodeH* out);          // 10
  // Writes the node and its subtree as a file; *out is 1 when the file was written, else 0.
  // `layout` 1 writes one node a line, 0 one line; `reserved` is ignored (callers pass 0).
  int32_t (*saveFile)(mzMetaNodeH root, const mzComStringC* path, int32_t layout,
                      int32_t reserved, int32_t* out);                                    // 11
  // The text form of the node and its subtree (options as for position 11).
  int32_t (*nodeText)(mzMetaNodeH node, int32_t layout, int32_t reserved, mzComStringC* out);  // 12
  int32_t (*treeText)(mzMetaNodeH root, mzComStringC* out, int32_t layout, int32_t reserved);  // 13
  // Appends the text form of the node alone (no children) to the string.
  int32_t (*appendNodeText)(mzMetaNodeH node, mzComStringC* text);                        // 14
  // 15 and 16: not supported; return 0.
  int64_t (*reserved15)(mzMetaNodeH node, void* value, int32_t flags);                    // 15
  int64_t (*reserved16)(mzMetaNodeH node, void* value, int32_t flags);                    // 16
  // New free node with the node's name and value, no children.
  int32_t (*copyShallow)(mzMetaNodeH node, mzMetaNodeH* out);                             // 17
  int32_t (*newKeyNode)(const mzComStringC* text, mzMetaNodeH* out);                      // 18
  int32_t (*newIntNode)(int32_t value, mzMetaNodeH* out);                                 // 19
  int32_t (*newNumberNode)(double value, mzMetaNodeH* out);                               // 20
  int32_t (*newStringNode)(const mzComStringC* text, mzMetaNodeH* out);                   // 21
  int32_t (*newValueNode)(mzMetaNodeH* out);                                              // 22
  // Frees the node with its subtree; a node still linked is unlinked first.
  int32_t (*releaseNode)(mzMetaNodeH node);                                               // 23
  int32_t (*hasName)(mzMetaNodeH node, uint8_t* out);                                     // 24
  int32_t (*holdsString)(mzMetaNodeH node, uint8_t* out);                                 // 25
  int32_t (*holdsNumber)(mzMetaNodeH node, uint8_t* out);                                 // 26
  int32_t (*readName)(mzMetaNodeH node, mzComStringC* out);                               // 27
  int32_t (*readString)(mzMetaNodeH node, mzComStringC* out);                             // 28
  int32_t (*readNumber)(mzMetaNodeH node, double* out);                                   // 29
  void* reserved30;                                                                       // 30
  // Line of the node in the text or file it was read from; 0 for nodes made in memory.
  int32_t (*location)(mzMetaNodeH node, uint32_t* out);                                   // 31
  int32_t (*setName)(mzMetaNodeH node, const mzComStringC* text);                         // 32
  int32_t (*setInt)(mzMetaNodeH node, int32_t value);                                     // 33
  int32_t (*setNumber)(mzMetaNodeH node, double value);                                   // 34
  int32_t (*setString)(mzMetaNodeH node, const mzComStringC* text);                       // 35
  void* reserved36;                                                                       // 36
  // The target gets the source's name and value; children of either stay.
  int32_t (*takeContent)(mzMetaNodeH target, mzMetaNodeH source);                         // 37
  // First node from start on along its following siblings that matches the template.
  int32_t (*findMatching)(mzMetaNodeH tmpl, mzMetaNodeH start, int32_t mode,
                          mzMetaNodeH* out);                                              // 38
  // Ordering of two nodes: negative, 0 or positive.
  int32_t (*compareNodes)(mzMetaNodeH a, mzMetaNodeH b, int32_t mode, int32_t* out);      // 39
  void* reserved40;                                                                       // 40
  void* reserved41;                                                                       // 41
  int32_t (*sortKey)(mzMetaNodeH node, uint64_t* out);                                    // 42
  void* reserved43;                                                                       // 43
  void* reserved44;                                                                       // 44
  int32_t (*copyChain)(mzMetaNodeH node, mzMetaNodeH* out);                               // 45
  int32_t (*copyNode)(mzMetaNodeH node, mzMetaNodeH* out);                                // 46
  int32_t (*parent)(mzMetaNodeH node, mzMetaNodeH* out);                                  // 47
  void* reserved48;                                                                       // 48
  int32_t (*nextSibling)(mzMetaNodeH node, mzMetaNodeH* out);                             // 49
  int32_t (*previousSibling)(mzMetaNodeH node, mzMetaNodeH* out);                         // 50
  int32_t (*firstChild)(mzMetaNodeH node, mzMetaNodeH* out);                              // 51
  int32_t (*firstSibling)(mzMetaNodeH node, mzMetaNodeH* out);                            // 52
  void* reserved53;                                                                       // 53
  // 1 when the two nodes match, else 0.
  int32_t (*nodesEqual)(mzMetaNodeH a, mzMetaNodeH b, int32_t mode, int32_t* out);        // 54
  int32_t (*detach)(mzMetaNodeH node, mzMetaNodeH* out);                                  // 55
  void* reserved56;                                                                       // 56
  int32_t (*chainLength)(mzMetaNodeH node, int32_t* out);                                 // 57
  void* reserved58;                                                                       // 58
  int32_t (*deleteChildren)(mzMetaNodeH node);                                            // 59
  // Placing operations refuse (and change nothing) when the node would end up under itself.
  int32_t (*insertFirstChild)(mzMetaNodeH node, mzMetaNodeH parent);                      // 60
  int32_t (*linkAfter)(mzMetaNodeH node, mzMetaNodeH ref);                                // 61
  int32_t (*insertAfter)(mzMetaNodeH node, mzMetaNodeH ref);                              // 62
  int32_t (*insertBefore)(mzMetaNodeH node, mzMetaNodeH ref);                             // 63
  // The node, with the free siblings linked after it, becomes the parent's last children.
  int32_t (*append)(mzMetaNodeH node, mzMetaNodeH parent);                                // 64
  int32_t (*newElementNode)(const mzComStringC* key, mzMetaNodeH* out);                   // 65
  int32_t (*stepSiblings)(mzMetaNodeH node, int32_t count, mzMetaNodeH* out);             // 66
  // New child named by the key at the position (-1 or past the end: last).
  int32_t (*createChildAt)(mzMetaNodeH parent, const mzComStringC* key, int32_t position,
                           mzMetaNodeH* out);                                             // 67
  void* reserved68;                                                                       // 68
  // 69 to 72: not supported; give a null node and fail.
  int32_t (*reserved69)(mzMetaNodeH node, uint64_t value, mzMetaNodeH* out);              // 69
  int32_t (*reserved70)(mzMetaNodeH node, int32_t value, mzMetaNodeH* out);               // 70
  int32_t (*reserved71)(mzMetaNodeH node, double value, mzMetaNodeH* out);                // 71
  int32_t (*reserved72)(mzMetaNodeH node, uint64_t value, mzMetaNodeH* out);              // 72
  int32_t (*holdsVariant)(mzMetaNodeH node, uint8_t* out);                                // 73
  int32_t (*readVariant)(mzMetaNodeH node, mzComVariantC* out);                           // 74
  int32_t (*setVariant)(mzMetaNodeH node, const mzComVariantC* value);                    // 75
  int32_t (*nodeIdentity)(mzMetaNodeH node, uint32_t* out);                               // 76
};

static_assert(offsetof(iKorvMetaApi, changeCounter) == 3 * sizeof(void*), "positions are fixed");
static_assert(offsetof(iKorvMetaApi, loadFile) == 7 * sizeof(void*), "positions are fixed");
static_assert(offsetof(iKorvMetaApi, copyShallow) == 17 * sizeof(void*), "positions are fixed");
static_assert(offsetof(iKorvMetaApi, location) == 31 * sizeof(void*), "positions are fixed");
static_assert(offsetof(iKorvMetaApi, sortKey) == 42 * sizeof(void*), "positions are fixed");
static_assert(offsetof(iKorvMetaApi, nextSibling) == 49 * sizeof(void*), "positions are fixed");
static_assert(offsetof(iKorvMetaApi, nodesEqual) == 54 * sizeof(void*), "positions are fixed");
static_assert(offsetof(iKorvMetaApi, insertFirstChild) == 60 * sizeof(void*), "positions are fixed");
static_assert(offsetof(iKorvMetaApi, createChildAt) == 67 * sizeof(void*), "positions are fixed");
static_assert(offsetof(iKorvMetaApi, holdsVariant) == 73 * sizeof(void*), "positions are fixed");
static_assert(sizeof(iKorvMetaApi) == 77 * sizeof(void*), "positions are fixed");

// The export: writes the interface pointer into *slot (the table lives as long as the library).
typedef void (*mzGetIMetaTreeApiFn)(const iKorvMetaApi** slot);
KORV_TREE_EXPORT void getIMetaTreeApi(const iKorvMetaApi** slot);

// Diagnostics beside the table.
// The calling thread's last load error as UTF-8 ("line L, column C: message"; empty after a
// successful load). Copies at most capacity - 1 bytes and a NUL; returns the full length.
KORV_TREE_EXPORT int32_t getMetaTreeLastError(char* buffer, int32_t capacity);

struct mzMetaTreeStatsS {
  uint64_t liveNodes;     // nodes allocated and not released, all threads
  uint64_t poolBytes;     // bytes reserved for node storage
  uint64_t heapBytes;     // bytes of strings and variants stored outside the nodes
  uint64_t siblingSteps;  // next-sibling steps taken by position 66 on the calling thread
};
KORV_TREE_EXPORT void getMetaTreeStats(mzMetaTreeStatsS* out);
