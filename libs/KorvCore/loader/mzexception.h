#pragma once
// The framework's exception object and the text of an exception chain.
//
// An exception carries a source text, a description text, an integer code and an optional inner
// exception; linked through their inner exceptions, several of them form a chain. Exceptions cross
// component boundaries as mzIException pointers and are thrown inside the library as
// mzComPtrT<mzIException> values.
#include <cstdint>

#include "KorvCore/loader/mzcombase.h"
#include "KorvCore/loader/mzcomptr.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvCore/loader/mzunknown.h"

// The implementation of mzIException. It is only ever made as the free-standing counted object
// mzComExceptionObjC (below), which supplies the mzIUnknown operations.
class mzComExceptionC : public mzIException {
 public:
  // Code 1; the texts are copied, the inner exception (when the holder is not empty) is add-ref'd.
  mzComExceptionC(const mzComStringC& source, const mzComStringC& description,
                  const mzComPtrT<mzIException>& inner = {});
  mzComExceptionC(int32_t code, const mzComStringC& source, const mzComStringC& description,
                  const mzComPtrT<mzIException>& inner = {});
  mzComExceptionC(const mzComExceptionC&) = delete;
  mzComExceptionC& operator=(const mzComExceptionC&) = delete;

  // Each returns 0.
  int32_t getSource(mzComStringC& out) override;
  int32_t getDescription(mzComStringC& out) override;
  // The inner exception, add-ref'd; empty at the end of the chain.
  int32_t getInner(mzComPtrT<mzIException>& out) override;
  // Appends `inner` at the end of the chain: 0. An object that does not answer "mzIException" (or
  // null) leaves the chain as it is and also gives 0. An exception that already is a link of this
  // chain, or whose own chain shares a link with it, would close a loop: it is refused with 1 and
  // the chain stays unchanged.
  int32_t appendInner(mzIUnknown* inner) override;
  int32_t getCode(int32_t& out) override;

  virtual ~mzComExceptionC();

 private:
  int32_t m_code;
  mzComStringC m_description;
  mzComStringC m_source;
  mzComPtrT<mzIException> m_inner;
};

using mzComExceptionObjC = defMZCOMWrapperNewT<mzComExceptionC, mzIException>;

// Makes an exception with code 1 and stores it (add-ref'd) in `out`; `out` is left empty when the
// allocation fails.
void mzComNewException(mzComPtrT<mzIException>& out, const mzComStringC& source,
                       const mzComStringC& description, const mzComPtrT<mzIException>& inner = {});

// The text of the whole chain: for each link, separator + source + separator + description.
// Returns 0 with the text in `out`; 1 for an empty holder, leaving `out` as it was.
int32_t mzComExceptionChainText(mzComPtrT<mzIException> exception, mzComStringC& out,
                                const mzComStringC& separator);
// The same text as a new string; empty for an empty holder.
mzComStringC mzComExceptionText(mzComPtrT<mzIException> exception, mzComStringC separator);
