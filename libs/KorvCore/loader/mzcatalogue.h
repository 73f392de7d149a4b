#pragma once
// Small helpers that the dispatch client and the proxy stubs share with the catalogue connection:
// reading a dispatch object out of a variant, and unsigned numbers as text.
#include <cstdint>

#include "KorvCore/loader/mzcomptr.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvCore/loader/mzunknown.h"
#include "KorvCore/loader/mzvariant.h"

class proxyAutoTypeCastC;

// Reads the value's object with the converting object read. When that read fails the result is true
// (failure) and out is left as it was; otherwise out becomes the object's "mzIDispatch" (emptied
// when the object is null or has none) and the result is true exactly when out ends empty.
bool queryDispatchOf(const mzComVariantC& value, mzComPtrT<mzIDispatch>& out);

// The dispatch object of a method stub's parameter: out is emptied, the value is dereferenced one
// level (a symbol reference with automatic dereference gives its value) and read with
// queryDispatchOf; when that fails, proxyAutoTypeCastExceptionC is thrown.
void dispatchInterfaceFromVariant(mzComPtrT<mzIDispatch>& out, proxyAutoTypeCastC& parameter);

// The value in decimal.
mzComStringC unsignedToString(uint32_t value);
