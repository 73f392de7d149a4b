#pragma once
// The base of every host COM object, the call a member handler receives, and the handler error.
//
// Objects are reference counted (AddRef/Release from any thread) and belong to the host's single
// apartment: Invoke, GetIDsOfNames and the handlers run on the thread that made the application;
// a call from another thread returns RPC_E_WRONG_THREAD. QueryInterface answers IUnknown,
// IDispatch, the IIDs of the object's class chain and IID_hostObject (our own: it gives the
// hostObjectC, so an argument can be recognised as one of ours); else E_NOINTERFACE.
//
// Handlers throw hostErrorC; Invoke turns it into DISP_E_EXCEPTION with EXCEPINFO (scode = the
// HRESULT, source "Inventor", description = the text) and leaves the same text in the thread's
// error object.
#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "com/ole.h"
#include "platform/inventor/core/hostclass.h"

class hostApplicationC;

KORV_DEFINE_IID(hostObjectC, "4B4F5256-0000-0000-8000-686F73746F62");

// What a handler throws: the HRESULT and the description (UTF-8).
class hostErrorC : public std::runtime_error {
 public:
  hostErrorC(HRESULT hr, const std::string& text) : std::runtime_error(text), m_hr(hr) {}
  HRESULT hr() const noexcept { return m_hr; }

 private:
  HRESULT m_hr;
};

// The description of a call on an element that is gone.
inline constexpr const char* kHostDeletedText = "The object has been deleted";

class hostObjectC : public IDispatch {
 public:
  // `app` is the application the object belongs to (AddRef'd for the object's life; null only for
  // the application itself). `parent` is what Parent answers (AddRef'd; null: the application).
  hostObjectC(const hostClassS& cls, hostApplicationC* app, hostObjectC* parent = nullptr);
  hostObjectC(const hostObjectC&) = delete;
  hostObjectC& operator=(const hostObjectC&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception, UINT* argError) override;

  const hostClassS& hostClass() const noexcept { return *m_class; }
  // The application this object belongs to.
  hostApplicationC& app() const noexcept;
  // The object's IDispatch, AddRef'd.
  IDispatch* dispatch() noexcept {
    AddRef();
    return this;
  }
  // Our object behind an interface pointer, or null for a foreign object or null.
  static hostObjectC* fromUnknown(IUnknown* object) noexcept;

  // Handlers every object has.
  void getApplication(hostCallC& call);
  void getParent(hostCallC& call);
  void getType(hostCallC& call);

 protected:
  virtual ~hostObjectC();
  // Throws hostErrorC(E_FAIL, kHostDeletedText) when the element behind the object is gone; called
  // before every member handler.
  virtual void checkAlive() const {}
  // Further interfaces (event sources answer IConnectionPointContainer): S_OK with an AddRef'd
  // pointer, or E_NOINTERFACE.
  virtual HRESULT queryExtra(REFIID riid, void** object);

 private:
  HRESULT invokeMember(const hostMemberS& member, WORD flags, DISPPARAMS* params, VARIANT* result,
                       UINT* argError, std::string& errorText);

  const hostClassS* m_class;
  hostApplicationC* m_app;
  hostObjectC* m_parent;
  std::atomic<ULONG> m_refs{1};
};

// A reference to one of our objects (AddRef/Release), for the host's own code.
template <class T>
class hostRefT {
 public:
  hostRefT() = default;
  // Takes over one reference (as `new` gives).
  static hostRefT adopt(T* object) {
    hostRefT r;
    r.m_p = object;
    return r;
  }
  // Adds a reference.
  explicit hostRefT(T* object) : m_p(object) {
    if (m_p) m_p->AddRef();
  }
  hostRefT(const hostRefT& other) : hostRefT(other.m_p) {}
  hostRefT(hostRefT&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
  hostRefT& operator=(hostRefT other) noexcept {
    std::swap(m_p, other.m_p);
    return *this;
  }
  ~hostRefT() {
    if (m_p) m_p->Release();
  }
  T* get() const noexcept { return m_p; }
  T* operator->() const noexcept { return m_p; }
  T& operator*() const noexcept { return *m_p; }
  explicit operator bool() const noexcept { return m_p != nullptr; }
  // Gives the reference up.
  T* detach() noexcept {
    T* p = m_p;
    m_p = nullptr;
    return p;
  }

 private:
  T* m_p = nullptr;
};

// One call of a member: the arguments already checked and coerced to the row's types (in parameter
// order, first parameter first), the result and the out values the handler sets.
class hostCallC {
 public:
  hostCallC(hostObjectC& self, const hostMemberS& member, std::vector<_variant_t>& args)
      : m_self(self), m_member(member), m_args(args) {}

  const hostMemberS& member() const noexcept { return m_member; }
  hostApplicationC& app() const noexcept { return m_self.app(); }
  hostObjectC& self() const noexcept { return m_self; }
  size_t count() const noexcept { return m_args.size(); }
  // True when argument i was left out (optional without a default value, or an OPT(VARIANT, missing)).
  bool isMissing(size_t i) const;
  // Argument i as coerced (VT_EMPTY beyond the list).
  const VARIANT& arg(size_t i) const;
  int32_t i4(size_t i) const;
  double r8(size_t i) const;
  bool flag(size_t i) const;
  std::u16string text(size_t i) const;
  // Argument i as our object of class T (the dispatcher checked the class), or null.
  template <class T>
  T* object(size_t i) const {
    const VARIANT& v = arg(i);
    return v.vt == VT_DISPATCH ? static_cast<T*>(hostObjectC::fromUnknown(v.pdispVal)) : nullptr;
  }
  // Argument i as doubles (an ARR(R8) argument).
  std::vector<double> doubles(size_t i) const;

  void setResult(_variant_t value) { m_result = std::move(value); }
  void setResult(int32_t value) { m_result = _variant_t(static_cast<LONG>(value)); }
  void setResult(double value) { m_result = _variant_t(value); }
  void setResult(bool value) { m_result = _variant_t(value); }
  void setResult(const std::u16string& text) { m_result = _variant_t(text.c_str()); }
  // Returns an object: takes over one reference (null gives a null dispatch).
  void setResultObject(hostObjectC* object) { m_result = _variant_t(static_cast<IDispatch*>(object), false); }
  // Sets out parameter i (the dispatcher writes it through).
  void setOut(size_t i, _variant_t value);
  void setOutObject(size_t i, hostObjectC* object) { setOut(i, _variant_t(static_cast<IDispatch*>(object), false)); }
  void setOutDoubles(size_t i, const std::vector<double>& values);
  void setOutInts(size_t i, const std::vector<int32_t>& values);

  _variant_t& result() noexcept { return m_result; }

 private:
  hostObjectC& m_self;
  const hostMemberS& m_member;
  std::vector<_variant_t>& m_args;
  _variant_t m_result;
};

// The handler of a table row bound to member function F of implementation class T; F may be a
// member T inherits (a shared base or template supplies it, so classes need not repeat it).
template <class T, auto F>
struct hostBindT {
  static void call(hostObjectC& self, hostCallC& c) { (static_cast<T&>(self).*F)(c); }
};

// Converts UTF-16 to UTF-8 and back (for texts of the model, the save form and errors).
std::string hostUtf8(std::u16string_view text);
std::u16string hostUtf16(std::string_view text);
