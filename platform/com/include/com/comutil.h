#pragma once
// _variant_t, the compiler support class that owns one VARIANT, next to _bstr_t. Operations that
// fail raise _com_error with the runtime's HRESULT.
#include <utility>

#include "com/comerror.h"
#include "com/dispatch.h"
#include "com/safearray.h"

class _variant_t : public VARIANT {
 public:
  _variant_t() noexcept { VariantInit(this); }
  _variant_t(const VARIANT& other) {
    VariantInit(this);
    check(VariantCopy(this, &other));
  }
  _variant_t(const _variant_t& other) : _variant_t(static_cast<const VARIANT&>(other)) {}
  // Takes the value over (copy false; other is then VT_EMPTY) or copies it.
  _variant_t(VARIANT& other, bool copy) {
    VariantInit(this);
    if (copy) {
      check(VariantCopy(this, &other));
    } else {
      static_cast<VARIANT&>(*this) = other;
      other.vt = VT_EMPTY;
    }
  }
  _variant_t(_variant_t&& other) noexcept {
    static_cast<VARIANT&>(*this) = other;
    other.vt = VT_EMPTY;
  }
  // A 16-bit integer (VT_I2) or VT_BOOL when vt says so.
  _variant_t(SHORT value, VARTYPE vt = VT_I2) {
    VariantInit(this);
    if (vt == VT_BOOL) {
      this->vt = VT_BOOL;
      boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    } else {
      this->vt = VT_I2;
      iVal = value;
    }
  }
  // A 32-bit integer: VT_I4, or VT_ERROR / VT_BOOL / VT_INT when vt says so.
  _variant_t(LONG value, VARTYPE vt = VT_I4) {
    VariantInit(this);
    switch (vt) {
      case VT_ERROR: this->vt = VT_ERROR; scode = value; break;
      case VT_BOOL: this->vt = VT_BOOL; boolVal = value ? VARIANT_TRUE : VARIANT_FALSE; break;
      case VT_INT: this->vt = VT_INT; intVal = value; break;
      default: this->vt = VT_I4; lVal = value; break;
    }
  }
  _variant_t(float value) noexcept { set(VT_R4); fltVal = value; }
  // A double (VT_R8) or a date (VT_DATE).
  _variant_t(double value, VARTYPE vt = VT_R8) noexcept { set(vt == VT_DATE ? VT_DATE : VT_R8); dblVal = value; }
  _variant_t(bool value) noexcept { set(VT_BOOL); boolVal = value ? VARIANT_TRUE : VARIANT_FALSE; }
  _variant_t(BYTE value) noexcept { set(VT_UI1); bVal = value; }
  _variant_t(USHORT value) noexcept { set(VT_UI2); uiVal = value; }
  _variant_t(ULONG value) noexcept { set(VT_UI4); ulVal = value; }
  _variant_t(LONGLONG value) noexcept { set(VT_I8); llVal = value; }
  _variant_t(ULONGLONG value) noexcept { set(VT_UI8); ullVal = value; }
  _variant_t(const _bstr_t& text) { setText(text.copy(), text.GetBSTR() != nullptr); }
  _variant_t(const OLECHAR* text) { setText(SysAllocString(text ? text : u""), true); }
  _variant_t(const char* text) { setText(korvSysAllocStringUtf8(text ? text : ""), true); }
  // An interface (AddRef'd when addRef).
  _variant_t(IDispatch* object, bool addRef = true) noexcept {
    set(VT_DISPATCH);
    pdispVal = object;
    if (object && addRef) object->AddRef();
  }
  _variant_t(IUnknown* object, bool addRef = true) noexcept {
    set(VT_UNKNOWN);
    punkVal = object;
    if (object && addRef) object->AddRef();
  }
  ~_variant_t() { VariantClear(this); }

  _variant_t& operator=(const VARIANT& other) {
    if (this != &other) check(VariantCopy(this, &other));
    return *this;
  }
  _variant_t& operator=(const _variant_t& other) { return *this = static_cast<const VARIANT&>(other); }
  _variant_t& operator=(_variant_t&& other) noexcept {
    if (this != &other) {
      VariantClear(this);
      static_cast<VARIANT&>(*this) = other;
      other.vt = VT_EMPTY;
    }
    return *this;
  }
  template <class T>
  _variant_t& operator=(const T& value) {
    return *this = _variant_t(value);
  }

  // Conversions through VariantChangeType (raising _com_error on failure).
  operator SHORT() const { return as(VT_I2).iVal; }
  operator LONG() const { return as(VT_I4).lVal; }
  operator float() const { return as(VT_R4).fltVal; }
  operator double() const { return as(VT_R8).dblVal; }
  operator bool() const { return as(VT_BOOL).boolVal != VARIANT_FALSE; }
  operator BYTE() const { return as(VT_UI1).bVal; }
  operator USHORT() const { return as(VT_UI2).uiVal; }
  operator ULONG() const { return as(VT_UI4).ulVal; }
  operator LONGLONG() const { return as(VT_I8).llVal; }
  operator ULONGLONG() const { return as(VT_UI8).ullVal; }
  operator _bstr_t() const {
    _variant_t text = as(VT_BSTR);
    return _bstr_t(text.Detach().bstrVal, false);
  }
  // The interface, AddRef'd (null for a null interface).
  operator IDispatch*() const {
    _variant_t object = as(VT_DISPATCH);
    return object.Detach().pdispVal;
  }
  operator IUnknown*() const {
    _variant_t object = as(VT_UNKNOWN);
    return object.Detach().punkVal;
  }

  // Converts in place (or from source into this).
  void ChangeType(VARTYPE type, const _variant_t* source = nullptr) {
    check(VariantChangeType(this, source ? source : this, 0, type));
  }
  void Clear() { check(VariantClear(this)); }
  // Takes over a value (the old one is cleared; source becomes VT_EMPTY).
  void Attach(VARIANT& source) {
    Clear();
    static_cast<VARIANT&>(*this) = source;
    source.vt = VT_EMPTY;
  }
  // Gives the value up (this becomes VT_EMPTY).
  VARIANT Detach() noexcept {
    VARIANT value = *this;
    vt = VT_EMPTY;
    return value;
  }
  // Clears and gives the address for an out parameter.
  VARIANT* GetAddress() {
    Clear();
    return this;
  }
  VARIANT& GetVARIANT() noexcept { return *this; }

 private:
  static void check(HRESULT hr) {
    if (FAILED(hr)) _com_issue_error(hr);
  }
  void set(VARTYPE type) noexcept {
    VariantInit(this);
    vt = type;
  }
  void setText(BSTR text, bool wanted) {
    VariantInit(this);
    if (wanted && !text) _com_issue_error(E_OUTOFMEMORY);
    vt = VT_BSTR;
    bstrVal = text;
  }
  _variant_t as(VARTYPE type) const {
    _variant_t converted;
    check(VariantChangeType(&converted, this, 0, type));
    return converted;
  }
};

// The value of an omitted optional argument: VT_ERROR with DISP_E_PARAMNOTFOUND.
inline _variant_t korvMissingArgument() { return _variant_t(DISP_E_PARAMNOTFOUND, VT_ERROR); }
