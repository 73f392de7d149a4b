#pragma once
// Transactions: StartTransaction / StartGlobalTransaction take a snapshot of the document's model;
// End commits, Abort restores the snapshot (objects made inside then fail as deleted). A transaction
// ended or aborted while transactions started after it are open ends or aborts those first.
// An assembly's occurrences (added, deleted, moved, grounded, ...), constraints and occurrence
// patterns are part of the snapshot; occurrence keys are never given again, so an occurrence made
// inside an aborted transaction stays deleted.
// UndoTransaction restores the snapshot of the last transaction committed outermost (the latest
// kUndoDepth are kept) whose document is open, as an abort would; what changed in the document
// after its end is undone with it.
#include <memory>
#include <optional>

#include "platform/inventor/kernel/kernel.h"
#include "platform/inventor/model/document.h"

struct hostDrawingRecordsS;
struct hostAssemblyValuesS;

inline constexpr int32_t kTransactionOpen = 36865;
inline constexpr int32_t kTransactionCommitted = 36866;  // ours
inline constexpr int32_t kTransactionAborted = 36867;    // ours
inline constexpr int32_t kTransactionUndone = 36868;     // ours
// Committed transactions kept for undo.
inline constexpr size_t kUndoDepth = 100;

class hostTransactionC final : public hostObjectC {
 public:
  hostTransactionC(hostApplicationC& app, hostDocumentC& doc, std::u16string name);
  void End(hostCallC& call);
  void Abort(hostCallC& call);
  void getState(hostCallC& call);
  void getDisplayName(hostCallC& call);

  int32_t state() const noexcept { return m_state; }
  void commit();
  void abort();
  void undo();
  hostDocumentC& document() const { return *m_doc; }

 private:
  hostRefT<hostDocumentC> m_doc;
  std::u16string m_name;
  void restore();
  hostDocModelS m_snapshot;
  std::optional<hostPartModelC> m_part;  // a part document's model and derived state at the start
  hostKernelStateT m_kernel;
  std::shared_ptr<const hostDrawingRecordsS> m_drawing;  // a drawing's records at the start
  std::shared_ptr<const hostAssemblyValuesS> m_assembly;  // an assembly's occurrences, constraints, patterns
  int32_t m_state = kTransactionOpen;
};

class hostTransactionManagerC final : public hostObjectC {
 public:
  explicit hostTransactionManagerC(hostApplicationC& app);
  void StartGlobalTransaction(hostCallC& call);
  void StartTransaction(hostCallC& call);
  void getCurrentTransaction(hostCallC& call);
  void UndoTransaction(hostCallC& call);
};
