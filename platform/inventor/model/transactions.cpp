// Transactions over a document's model.
#include "platform/inventor/model/transactions.h"

#include <algorithm>

#include "platform/inventor/model/application.h"
#include "platform/inventor/model/drawing.h"
#include "platform/inventor/model/part.h"

extern const hostClassS kHostClass_Transaction;
extern const hostClassS kHostClass_TransactionManager;

hostTransactionC::hostTransactionC(hostApplicationC& app, hostDocumentC& doc, std::u16string name)
    : hostObjectC(kHostClass_Transaction, &app), m_doc(&doc), m_name(std::move(name)), m_snapshot(doc.model()) {
  if (hostPartS* part = doc.partState()) {
    m_part = part->model;
    m_kernel = part->kernel->snapshot();
  }
  if (const hostDrawingS* d = doc.drawingState()) m_drawing = std::make_shared<const hostDrawingRecordsS>(d->records());
}

void hostTransactionC::restore() {
  m_doc->model() = m_snapshot;
  if (hostPartS* part = m_doc->partState(); part && m_part) part->restore(*m_part, m_kernel);
  if (hostDrawingS* d = m_doc->drawingState(); d && m_drawing) d->restore(*m_drawing);
}

void hostTransactionC::commit() {
  auto& open = app().openTransactions();
  auto it = std::find_if(open.begin(), open.end(), [&](const auto& t) { return t.get() == this; });
  if (it == open.end()) return;
  for (auto later = open.end(); later != it + 1;) {
    --later;
    (*later)->m_state = kTransactionCommitted;
  }
  m_state = kTransactionCommitted;
  open.erase(it, open.end());
}

void hostTransactionC::abort() {
  auto& open = app().openTransactions();
  auto it = std::find_if(open.begin(), open.end(), [&](const auto& t) { return t.get() == this; });
  if (it == open.end()) return;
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

void hostTransactionManagerC::getCurrentTransaction(hostCallC& call) {
  auto& open = app().openTransactions();
  if (open.empty()) {
    call.setResultObject(nullptr);
    return;
  }
  open.back()->AddRef();
  call.setResultObject(open.back().get());
}
