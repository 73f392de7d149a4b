#pragma once
// The client of the catalogue's place-manager dialog. It configures the dialog, registers and
// unregisters strategies, locks, unlocks and closes the dialog, reports the end of a placement,
// reads the dialog's state and the documents of the current placement, asks the user the two
// placement choices, and answers the dialog's "OnDialogClosed" callback.
//
// The manager reaches the dialog only through named commands of the scripting root's command
// manager: the command by name, named parameters, execute, named results. A failed step of that
// conversation throws (the pending error of the failed call, else "DSP Exception"); results that
// are missing or of another type are no error (counts 0, flags false, names empty, proxies null).
//
// The negative-part questions and the connection offset work on the placed part's meta document.
#include <cstdint>

#include "KorvCadXchg/cadplacement.h"
#include "KorvCadXchg/cadplacementstrategy.h"
#include "KorvCore/loader/mzmathtypes.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/metaread/pagemem.h"
#include "KorvMetaApi/model3d/m3dpart.h"
#include "KorvMetaApi/modelexchange/mshell.h"
#include "ifaces/libs/KorvCadProxies/cadscriptingroot.h"

namespace KorvCadXchg {

class cadPlacementManager2C : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadPlacementManager2C)

 public:
  cadPlacementManager2C() = default;
  ~cadPlacementManager2C() override;

  // Called by "OnDialogClosed"; a non-zero status fails the callback. Here: 0.
  virtual uint32_t InternalOnDialogClosed();

  // ---- dialog configuration and strategies --------------------------------------------------------
  uint32_t InternalInitialize(ProxyPtrT<KorvCadProxies::cadScriptingRootC> pScriptingRoot, int iAutoRepeatMode,
                              int iNegativePartsMode);
  // Unregisters every strategy the dialog reports (last first), resets the configuration, drops the
  // root.
  uint32_t InternalDeinitialize();
  uint32_t RegisterStrategy(mzComObjPtrT<cadPlacementStrategyC> strategy);
  uint32_t UnregisterStrategy(mzComObjPtrT<cadPlacementStrategyC> strategy);
  uint32_t LockUI();
  uint32_t UnlockUI();
  uint32_t EndPlace();
  uint32_t NotifyPlacementFinished(int succeeded);
  bool IsPlaceManagerOpen();
  bool IsPlaceManagerLocked();

  // ---- documents of the current placement ---------------------------------------------------------
  ProxyPtrT<KorvCadProxies::cadDocumentC> GetCadPlacedDocument();
  mzComStringC GetCadPlacedDocumentFileName();
  // "CadModelDefinition", else the root model definition of "CadDocument".
  ProxyPtrT<KorvCadProxies::cadModelDefinitionC> GetCadPlacedModelDefinition();
  mzComStringC GetCadPlacedModelDefinitionName();
  // "CadModelRepresentation", else the default representation of the placed model definition.
  ProxyPtrT<KorvCadProxies::cadModelRepresentationC> GetCadPlacedModelRepresentation();
  mzComStringC GetCadPlacedModelRepresentationName();
  ProxyPtrT<KorvCadProxies::cadDocumentC> GetCadTargetAssemblyDocument();
  ProxyPtrT<KorvCadProxies::cadModelDefinitionC> GetCadTargetAssemblyModelDefinition();
  ProxyPtrT<KorvCadProxies::cadModelRepresentationC> GetCadTargetAssemblyModelRepresentation();
  // Views of the placed part's meta document; without a node when the dialog gives none.
  m3dDocumentC GetM3dDocument();
  pShellDocBaseC GetShellDocument();

  // Script member: InternalOnDialogClosed, then 1.
  int OnDialogClosed();

  // ---- negative parts and the connection offset ---------------------------------------------------
  // Statuses: 0 success, 1 a nested step failed.
  bool IsNegativeObjectPlacement();
  uint32_t HasModelNegativeParts(bool& pResult);
  // Depth first; stops at the first negative part.
  uint32_t InternalHasModelNegativeParts(m3dDocumentC document, bool& pResult);
  // Appends the negative parts of the placed document (the list is never cleared).
  uint32_t GetModelNegativeParts(pageMemC<m3dPartC>& results);
  uint32_t InternalGetModelNegativeParts(m3dDocumentC document, pageMemC<m3dPartC>& pResults);
  // How far along the connection direction the placed part moves so that its connection point sits
  // against the outermost extent of its negative parts, in the target's unit.
  uint32_t CalculatePartConnectionPlacementOffset(cadPlacementC placement, double targetUnitFactor,
                                                  double& pOutResult);

  // ---- choice dialogs -----------------------------------------------------------------------------
  // answer: 1 the first option, 0 the second, -1 none; status 1 when there is no usable answer.
  uint32_t DisplayCreateHolesChoiceDialog(int& answer);
  uint32_t DisplayFillPatternChoiceDialog(int& answer);

 protected:
  const ProxyPtrT<KorvCadProxies::cadScriptingRootC>& scriptingRoot() const { return m_scriptingRoot; }

 private:
  struct ChoiceTextsS;
  uint32_t displayChoiceDialog(const ChoiceTextsS& texts, int& answer);
  metaTreePtrT placedMetaNode();

  ProxyPtrT<KorvCadProxies::cadScriptingRootC> m_scriptingRoot;
};

// The connection offset's arithmetic on already read values: m the connection point's world
// matrix (column-major), direction "X", "Y" or "Z", extents the projected extents of the negative
// parts along the chosen axis, in list order.
double placementConnectionOffset(const matrixC4x4<double>& m, const mzComStringC& direction,
                                 const pageMemC<double>& extents, bool directionNegative, double unitBase,
                                 double targetUnitFactor);

}  // namespace KorvCadXchg
