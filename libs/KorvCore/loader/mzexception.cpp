/*
 * Builds reference-counted exceptions linked through their inner holders, and turns a whole chain
 * into text. Each link keeps the next one alive, so a chain must never lead back to itself.
 * Appending therefore compares the links of both chains before it changes anything; the text walk
 * has no loop check of its own and relies on that.
 */
#include "KorvCore/loader/mzexception.h"

#include <unordered_set>

namespace {

// The links of a chain, starting with `first`.
std::unordered_set<mzIException*> chainLinks(mzIException* first) {
  std::unordered_set<mzIException*> links;
  mzComPtrT<mzIException> link(first);
  // A failed insert means the link was visited before, so the walk ends even on a looped chain: A,
  // B, A gives {A, B}. The set holds bare pointers for identity tests and owns nothing.
  while (link && links.insert(link.get()).second) {
    mzComPtrT<mzIException> next;
    link->getInner(next);
    link = std::move(next);
  }
  return links;
}

}  // namespace

mzComExceptionC::mzComExceptionC(const mzComStringC& source, const mzComStringC& description,
                                 const mzComPtrT<mzIException>& inner)
    : mzComExceptionC(1, source, description, inner) {}

mzComExceptionC::mzComExceptionC(int32_t code, const mzComStringC& source, const mzComStringC& description,
                                 const mzComPtrT<mzIException>& inner)
    : m_code(code), m_description(description), m_source(source), m_inner(inner) {}

mzComExceptionC::~mzComExceptionC() = default;

int32_t mzComExceptionC::getSource(mzComStringC& out) {
  out = m_source;
  return 0;
}

int32_t mzComExceptionC::getDescription(mzComStringC& out) {
  out = m_description;
  return 0;
}

int32_t mzComExceptionC::getInner(mzComPtrT<mzIException>& out) {
  out = m_inner;
  return 0;
}

int32_t mzComExceptionC::getCode(int32_t& out) {
  out = m_code;
  return 0;
}

int32_t mzComExceptionC::appendInner(mzIUnknown* inner) {
  mzComPtrT<mzIException> appended;
  if (inner && inner->queryInterface(IID_mzIException(), appended.slot()) != 0) appended.release();
  if (!appended) return 0;  // nothing that could be appended: the chain stays as it is

  // Appending a link of this chain, or a chain that runs into it, would make the chain endless.
  const std::unordered_set<mzIException*> ours = chainLinks(this);
  // The whole appended chain is tested, not just its head. With A, B here and C, B appended, C is
  // new, but linking it behind B would give B, C, B without end.
  for (mzIException* link : chainLinks(appended.get()))
    if (ours.count(link)) return 1;

  // Only the last link stores the exception; each earlier one passes the call on and returns its
  // result.
  if (mzComPtrT<mzIException> next = m_inner) return next->appendInner(inner);
  m_inner = std::move(appended);
  return 0;
}

void mzComNewException(mzComPtrT<mzIException>& out, const mzComStringC& source,
                       const mzComStringC& description, const mzComPtrT<mzIException>& inner) {
  out.release();
  if (mzComExceptionObjC* made = mzComExceptionObjC::create(source, description, inner))
    out = static_cast<mzIException*>(made);
}

int32_t mzComExceptionChainText(mzComPtrT<mzIException> exception, mzComStringC& out,
                                const mzComStringC& separator) {
  if (!exception) {
    exception.release();
    return 1;
  }
  mzComStringC text;
  while (exception) {
    mzComStringC description;
    mzComStringC source;
    exception->getDescription(description);
    exception->getSource(source);
    // The separator also precedes the first link: "\n" with links (S1, D1) and (S2, D2) gives
    // "\nS1\nD1\nS2\nD2".
    text = text + separator + source + separator + description;
    mzComPtrT<mzIException> next;
    exception->getInner(next);
    exception = std::move(next);
  }
  out = std::move(text);
  return 0;
}

mzComStringC mzComExceptionText(mzComPtrT<mzIException> exception, mzComStringC separator) {
  mzComStringC text;
  mzComExceptionChainText(std::move(exception), text, separator);
  return text;
}
