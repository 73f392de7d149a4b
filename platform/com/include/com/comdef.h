/*
 * Gives each listed interface a _com_ptr_t alias with its IID fixed in the type, so assigning a
 * smart pointer of another interface queries for that IID.
 */
#pragma once
// The compiler support classes (_bstr_t, _variant_t, _com_ptr_t, _com_error) with smart pointers
// for the standard interfaces (IUnknownPtr, IDispatchPtr, ...).
#include "com/comip.h"
#include "com/comutil.h"
#include "com/connpoint.h"
#include "com/msgfilter.h"
#include "com/typeinfo.h"

// The macro uses the IID's address as a template argument, so it must name an object with static
// storage; this line yields IUnknownPtr.
_COM_SMARTPTR_TYPEDEF(IUnknown, __uuidof(IUnknown));
_COM_SMARTPTR_TYPEDEF(IClassFactory, __uuidof(IClassFactory));
_COM_SMARTPTR_TYPEDEF(IDispatch, __uuidof(IDispatch));
_COM_SMARTPTR_TYPEDEF(IEnumVARIANT, __uuidof(IEnumVARIANT));
_COM_SMARTPTR_TYPEDEF(ITypeInfo, __uuidof(ITypeInfo));
_COM_SMARTPTR_TYPEDEF(IErrorInfo, __uuidof(IErrorInfo));
_COM_SMARTPTR_TYPEDEF(ICreateErrorInfo, __uuidof(ICreateErrorInfo));
_COM_SMARTPTR_TYPEDEF(ISupportErrorInfo, __uuidof(ISupportErrorInfo));
_COM_SMARTPTR_TYPEDEF(IConnectionPointContainer, __uuidof(IConnectionPointContainer));
// Applying & to a held pointer releases it first, so one variable can take repeated
// FindConnectionPoint results without leaking.
_COM_SMARTPTR_TYPEDEF(IConnectionPoint, __uuidof(IConnectionPoint));
_COM_SMARTPTR_TYPEDEF(IEnumConnections, __uuidof(IEnumConnections));
_COM_SMARTPTR_TYPEDEF(IEnumConnectionPoints, __uuidof(IEnumConnectionPoints));
_COM_SMARTPTR_TYPEDEF(IRunningObjectTable, __uuidof(IRunningObjectTable));
_COM_SMARTPTR_TYPEDEF(IMoniker, __uuidof(IMoniker));
_COM_SMARTPTR_TYPEDEF(IMessageFilter, __uuidof(IMessageFilter));
