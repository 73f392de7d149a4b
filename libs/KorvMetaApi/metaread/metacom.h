#pragma once
// Base of the build handlers.
//
// A build registers one handler object per node key with a tree reader (metaReaderC). When the
// reader meets a node whose name equals a handler's key, it calls the handler's execute with
// itself, the node's first child (null when the node has no children: the handler receives the
// content of the named node, not the node) and the caller's data pointer unchanged. A handler may
// walk deeper by calling the reader's exeNode or execute for the nodes below it.
//
// A reader that owns its handlers deletes them through the virtual destructor.
#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metatree.h"

class metaReaderC;

class metaComC {
 public:
  // The key is copied; the reader compares it case-sensitively with node names.
  explicit metaComC(const mzComStringC& key);
  virtual ~metaComC();
  metaComC(const metaComC&) = delete;
  metaComC& operator=(const metaComC&) = delete;

  // Handles one node: `content` is the first child of the node named by the key (or null).
  virtual void execute(metaReaderC* reader, metaTreePtrT content, void* data) = 0;

  const mzComStringC& getKey() const noexcept { return m_key; }

 protected:
  mzComStringC m_key;
};
