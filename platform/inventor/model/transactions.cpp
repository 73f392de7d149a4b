// Transactions over a document's model.
#include "platform/inventor/model/transactions.h"

#include <algorithm>

#include "platform/inventor/model/application.h"
#include "platform/inventor/model/assembly.h"
#include "platform/inventor/model/drawing.h"
#include "platform/inventor/model/part.h"

// Keeps the state of one document around a group of changes and puts it back on demand. Building a
// transaction copies the document's model and, for a part, drawing or assembly, that kind's own
// state; restore() writes the copies back, and both abort() and undo() go through it. The
// application holds the two lists that steer this: open transactions in starting order, and
// committed ones kept for undo. On commit a transaction moves from the first list to the second,
// unless an earlier one of the same document is still open.
extern const hostClassS kHostClass_Transaction;
extern const hostClassS kHostClass_TransactionManager;

// ---- assemblies in transactions ----
// The values of an assembly a transaction restores; its identity maps and key counters stay.
struct hostAssemblyValuesS {
  std::vector<hostOccurrenceS> occurrences;
  std::map<std::u16string, int> lastNumber;
  // A reference, not a copy: a restore brings back which object was set, not its earlier contents.
  hostRefT<hostObjectC> virtualMaterial;
  hostAsmConstraintSetC constraints;
  std::vector<hostOccPathT> constraintPaths;
  std::vector<hostOccPatternS> patterns;
  int lastPatternNumber = 0;
};

namespace {
std::shared_ptr<const hostAssemblyValuesS> assemblyValues(const hostAssemblyS& a) {
  // The initialisers go by position, so they must follow the field order of hostAssemblyValuesS. A
  // new field also needs a line in restoreAssembly.
  return std::make_shared<const hostAssemblyValuesS>(hostAssemblyValuesS{
      a.occurrences, a.lastNumber, a.virtualMaterial, a.constraints, a.constraintPaths, a.patterns, a.lastPatternNumber});
}
void restoreAssembly(hostAssemblyS& a, const hostAssemblyValuesS& v) {
  a.occurrences = v.occurrences;
  a.lastNumber = v.lastNumber;
  a.virtualMaterial = v.virtualMaterial;
  a.constraints = v.constraints;
  a.constraintPaths = v.constraintPaths;
  a.patterns = v.patterns;
  a.lastPatternNumber = v.lastPatternNumber;
}
}  // namespace
// ---- end of assemblies in transactions ----

hostTransactionC::hostTransactionC(hostApplicationC& app, hostDocumentC& doc, std::u16string name)
    : hostObjectC(kHostClass_Transaction, &app), m_doc(&doc), m_name(std::move(name)), m_snapshot(doc.model()) {
  if (hostPartS* part = doc.partState()) {
    m_part = part->model;
    m_kernel = part->kernel->snapshot();
  }
  if (const hostDrawingS* d = doc.drawingState()) m_drawing = std::make_shared<const hostDrawingRecordsS>(d->records());
  if (const hostAssemblyS* a = doc.assemblyState()) m_assembly = assemblyValues(*a);
}

// The snapshots are copied out, not moved, and each extra part is written only if the document has
// that state now and had it at the start.
void hostTransactionC::restore() {
  m_doc->model() = m_snapshot;
  if (hostPartS* part = m_doc->partState(); part && m_part) part->restore(*m_part, m_kernel);
  if (hostDrawingS* d = m_doc->drawingState(); d && m_drawing) d->restore(*m_drawing);
  if (hostAssemblyS* a = m_doc->assemblyState(); a && m_assembly) restoreAssembly(*a, *m_assembly);
}

void hostTransactionC::commit() {
  auto& open = app().openTransactions();
  auto it = std::find_if(open.begin(), open.end(), [&](const auto& t) { return t.get() == this; });
  if (it == open.end()) return;
  // Walks from the newest down to the one after this. With A, B, C open, committing A marks C,
  // then B, then A, and the erase below drops the three together.
  for (auto later = open.end(); later != it + 1;) {
    --later;
    (*later)->m_state = kTransactionCommitted;
  }
  m_state = kTransactionCommitted;
  // Erased before the search below, which would otherwise find this transaction itself and never
  // keep it for undo.
  open.erase(it, open.end());
  // Outermost for its document: kept for undo.
  if (std::none_of(open.begin(), open.end(), [&](const auto& t) { return &t->document() == m_doc.get(); })) {
    auto& done = app().committedTransactions();
    done.emplace_back(this);
    // The list grows by one per commit, so dropping the front once is enough: the 101st entry
    // pushes out the oldest.
    if (done.size() > kUndoDepth) done.erase(done.begin());
  }
}

void hostTransactionC::undo() {
  restore();
  m_state = kTransactionUndone;
}

void hostTransactionC::abort() {
  auto& open = app().openTransactions();
  auto it = std::find_if(open.begin(), open.end(), [&](const auto& t) { return t.get() == this; });
  if (it == open.end()) return;
  // Newest first, so that the oldest snapshot is written last and wins. With A and B open on one
  // document, aborting A restores B's start, then A's.
  for (auto later = open.end(); later != it + 1;) {
    --later;
    (*later)->m_state = kTransactionAborted;
    (*later)->restore();
  }
  restore();
  m_state = kTransactionAborted;
  open.erase(it, open.end());
}

void hostTransactionC::End(hostCallC&) {
  // commit() returns quietly for a transaction that is no longer open; the caller of End gets an
  // error instead.
  if (m_state != kTransactionOpen) throw hostErrorC(E_FAIL, "The transaction is not open");
  commit();
}

void hostTransactionC::Abort(hostCallC&) {
  if (m_state != kTransactionOpen) throw hostErrorC(E_FAIL, "The transaction is not open");
  abort();
}

void hostTransactionC::getState(hostCallC& call) { call.setResult(m_state); }
void hostTransactionC::getDisplayName(hostCallC& call) { call.setResult(m_name); }

hostTransactionManagerC::hostTransactionManagerC(hostApplicationC& app)
    : hostObjectC(kHostClass_TransactionManager, &app) {}

void hostTransactionManagerC::StartGlobalTransaction(hostCallC& call) {
  hostDocumentC* doc = call.object<hostDocumentC>(0);
  if (!doc || doc->closed()) throw hostErrorC(E_INVALIDARG, "An open document is needed");
  auto* t = new hostTransactionC(app(), *doc, call.text(1));
  app().openTransactions().emplace_back(t);
  call.setResultObject(t);
}

void hostTransactionManagerC::StartTransaction(hostCallC& call) { StartGlobalTransaction(call); }

void hostTransactionManagerC::UndoTransaction(hostCallC&) {
  if (!app().openTransactions().empty()) throw hostErrorC(E_FAIL, "A transaction is open: end or abort it first");
  // Entries of closed documents are dropped from the end until one of an open document, or none,
  // is left.
  auto& done = app().committedTransactions();
  while (!done.empty() && done.back()->document().closed()) done.pop_back();
  if (done.empty()) throw hostErrorC(E_FAIL, "There is nothing to undo");
  // Holds the transaction across pop_back, which gives up the list's reference before undo() runs.
  hostRefT<hostTransactionC> last = done.back();
  done.pop_back();
  last->undo();
}

void hostTransactionManagerC::getCurrentTransaction(hostCallC& call) {
  auto& open = app().openTransactions();
  if (open.empty()) {
    call.setResultObject(nullptr);
    return;
  }
  // The result takes over a reference, so one is added for it and the list keeps its own.
  open.back()->AddRef();
  call.setResultObject(open.back().get());
}
