#pragma once
// Script module classes and the objects through which the engine's script machinery sees a module:
// moduleTargetC (the module as a script module), tableTargetC (its symbol table, which turns every
// member name of the module into a callable symbol, tableTargetC::proxyTargetS).
//
// Both module classes are registered with the proxy factory; the library itself creates no module
// object, so all of this comes into play only when a module object exists.
#include <cstdint>

#include "KorvCore/loader/mzcombase.h"
#include "KorvCore/loader/mzcomptr.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvCore/loader/mzunknown.h"
#include "KorvCore/loader/mzvariant.h"
#include "KorvCore/loader/proxyobj.h"
#include "KorvCore/loader/proxytearoff.h"

// ---------------------------------------------------------------------------------------------
// Engine script interfaces (operation order shared with the engine library).

class mzScriptSymbolTableI : public mzIUnknown {
 public:
  virtual int32_t reserved3() = 0;
  // The callable symbol of a member name into out (0), or 1 when the module has no such member.
  virtual int32_t lookupSymbol(intptr_t reserved1, const mzComStringC& name, intptr_t reserved2,
                               mzComPtrT<mzIDispatch>& out) = 0;
  virtual int32_t reserved5() = 0;
  virtual int32_t reserved6() = 0;
  virtual int32_t reserved7() = 0;

 protected:
  ~mzScriptSymbolTableI() = default;
};
MZ_INTERFACE_ID(mzScriptSymbolTableI, IID_mzScriptSymbolTableI)

class mzScriptModulI : public mzIDispatch {
 public:
  virtual int32_t moduleOperation1(intptr_t a, intptr_t b) = 0;  // 4
  virtual int32_t moduleOperation2(intptr_t a, intptr_t b) = 0;  // 5
  virtual int32_t moduleOperation3(intptr_t a, intptr_t b) = 0;  // 6
  virtual int32_t getSymbolTable(mzComPtrT<mzScriptSymbolTableI>& out) = 0;  // 7
  virtual int32_t getCodeObject(mzComPtrT<mzIUnknown>& out) = 0;             // 8
  virtual int32_t reserved9() = 0;
  virtual int32_t reserved10() = 0;
  virtual int32_t reserved11() = 0;
  virtual int32_t reserved12() = 0;

 protected:
  ~mzScriptModulI() = default;
};
MZ_INTERFACE_ID(mzScriptModulI, IID_mzScriptModulI)

// A compiled script: compile makes its code, the runner source gives a runner for it.
class mzScriptCodeBagI : public mzIUnknown {
 public:
  virtual int32_t compile(mzComPtrT<mzIUnknown>& object, const mzComStringC& text, const mzComVariantArrayC& arguments,
                          mzComVariantC& code, mzComVariantC& entry) = 0;  // 3
  virtual int32_t reserved4() = 0;
  virtual int32_t reserved5() = 0;
  virtual int32_t getRunnerSource(mzComPtrT<mzIUnknown>& out) = 0;  // 6

 protected:
  ~mzScriptCodeBagI() = default;
};
MZ_INTERFACE_ID(mzScriptCodeBagI, IID_mzScriptCodeBagI)

class mzScriptRunnerSourceI : public mzIUnknown {
 public:
  virtual int32_t createRunner(int32_t options, mzComPtrT<mzIUnknown>& out) = 0;  // 3

 protected:
  ~mzScriptRunnerSourceI() = default;
};

class mzScriptRunnerI : public mzIUnknown {
 public:
  virtual int32_t reserved3() = 0;
  virtual int32_t setSymbolTable(mzIUnknown* table) = 0;             // 4
  virtual int32_t reserved5() = 0;
  virtual int32_t run(const mzComVariantC& value) = 0;               // 6
  virtual int32_t setCode(const mzComVariantC& code) = 0;            // 7
  virtual int32_t prepare(int32_t mode, const mzComVariantC& entry) = 0;  // 8

 protected:
  ~mzScriptRunnerI() = default;
};

// ---------------------------------------------------------------------------------------------

class cppProxyModuleC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cppProxyModuleC)
};

class vbsProxyModuleC : public proxyObjectC {
  PROXY_DECLARE_CLASS(vbsProxyModuleC)

 public:
  vbsProxyModuleC() = default;

  // "mzScriptModulI" and "mzScriptSymbolTableI" give new tear-offs on the module.
  int32_t queryInterface(const mzIIDS& id, mzIUnknown*& out) override;

  // Fills the code-bag holder (a module class supplies its script code here); 1 when it cannot.
  virtual int32_t moduleOperation1(intptr_t a, intptr_t b);
  virtual int32_t moduleOperation2(intptr_t a, intptr_t b);
  virtual int32_t moduleOperation3(intptr_t a, intptr_t b);

  // Compiles the text with the module's code bag and runs it with the module's symbols; the
  // passed-on value goes to the run. 0 on success, 1 at the first engine step that fails.
  int32_t runScript(const mzComStringC& text, const mzComVariantC& ignored, const mzComVariantC& passedOn);

 protected:
  mzComPtrT<mzIUnknown> m_codeBag;  // answers "mzScriptCodeBagI"
};

// The module seen as a script module.
class moduleTargetC : public mzComTearOffIfaceT<mzScriptModulI, vbsProxyModuleC> {
 public:
  using mzComTearOffIfaceT::mzComTearOffIfaceT;

  uint32_t invokeByName(const mzComStringC& name, uint32_t flags, const mzComVariantArrayC& arguments,
                        mzComVariantC& result, mzComPtrT<mzIException>& exception) override;
  int32_t moduleOperation1(intptr_t a, intptr_t b) override { return m_owner->moduleOperation1(a, b); }
  int32_t moduleOperation2(intptr_t a, intptr_t b) override { return m_owner->moduleOperation2(a, b); }
  int32_t moduleOperation3(intptr_t a, intptr_t b) override { return m_owner->moduleOperation3(a, b); }
  int32_t getSymbolTable(mzComPtrT<mzScriptSymbolTableI>& out) override;
  int32_t getCodeObject(mzComPtrT<mzIUnknown>& out) override;
  int32_t reserved9() override { return 1; }
  int32_t reserved10() override { return 1; }
  int32_t reserved11() override { return 1; }
  int32_t reserved12() override { return 1; }
};

// The module's symbol table.
class tableTargetC : public mzComTearOffIfaceT<mzScriptSymbolTableI, vbsProxyModuleC> {
 public:
  using mzComTearOffIfaceT::mzComTearOffIfaceT;

  // One member name of the module as a callable object: calls by any name go to the member of the
  // symbol's own name, through the module's invokeByName.
  struct proxyTargetS : public mzComDispatchBaseC {
    proxyTargetS(const mzComStringC& symbolName, mzIDispatch* module) : name(symbolName), target(module) {}

    uint32_t invokeByName(const mzComStringC& called, uint32_t flags, const mzComVariantArrayC& arguments,
                          mzComVariantC& result, mzComPtrT<mzIException>& exception) override;

    mzComStringC name;
    mzComPtrT<mzIDispatch> target;
  };

  int32_t reserved3() override { return 1; }
  int32_t lookupSymbol(intptr_t reserved1, const mzComStringC& name, intptr_t reserved2,
                       mzComPtrT<mzIDispatch>& out) override;
  int32_t reserved5() override { return 1; }
  int32_t reserved6() override { return 1; }
  int32_t reserved7() override { return 1; }
};
