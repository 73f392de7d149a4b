#pragma once
// The user's picks in the host: the measure proxy that the catalogue reaches as "iface.measure"
// (a chain of distances between selected items, in millimetres), and the selection interaction
// through which the placement strategies collect picked entities and pick points.
#include <cstdint>
#include <memory>
#include <vector>

#include "KorvCadXchg/measureproxy.h"
#include "KorvMetaApi/metaread/pagemem.h"
#include "atl/atlcom.h"
#include "ifaces/inventor/libs/geomcore/build3d.h"
#include "inventor/events.h"
#include "inventor/wrappers.h"

// Selection priorities of a document: while a distance chain is measured, and normal.
inline constexpr int32_t kMeasureSelectionPriority = 67586;
inline constexpr int32_t kNormalSelectionPriority = 67590;
// The selection filter of the placement interaction.
inline constexpr int32_t kPlacementSelectionFilter = 15878;

// One measured pair of selected items (1-based positions in the select set), in host units.
struct measurePairS {
  int32_t first = 0;
  int32_t second = 0;
  double distance = 0.0;
};

// The chain walk over the pairwise distances of n items: from one end of the longest pair, each
// step goes along the shortest pair left at the current item. `result` receives the step lengths
// times 10 (millimetres from centimetres). False when the items span no chain (no pair longer than
// 0) or a step is negative: the selection does not fit.
bool walkMeasureChain(std::vector<measurePairS> pairs, int32_t n, std::vector<double>& result);

// The prompt of a chain start: the element text of the kinds, then the key by the bounds.
mzComStringC measureElementText(int32_t kinds);
mzComStringC measurePromptText(int32_t minimum, int32_t maximum, int32_t kinds);

class myMeasureProxyC : public KorvCadXchg::cadMeasureProxyC {
 public:
  // The proxy measures in the given host application.
  explicit myMeasureProxyC(const inventor::ApplicationPtr& application);
  ~myMeasureProxyC() override;

  unsigned measureDistanceChainStart(const mzComStringC& name, int minimum, int maximum, int kinds) override;
  unsigned measureEnd(mzComVariantC& result) override;
  unsigned measureAbort() override;

  // What the last end found: 1 fitted, 0 not.
  int32_t valid() const { return m_valid; }
  const inventor::ProgressBarPtr& progressIndicator() const { return m_progress; }

 private:
  inventor::ApplicationPtr m_application;
  inventor::DocumentPtr m_chainDocument;
  inventor::SelectSetPtr m_selectSet;
  int32_t m_maximum = 0;
  int32_t m_minimum = 0;
  mzComStringC m_chainName;
  int32_t m_valid = 0;
  inventor::ProgressBarPtr m_progress;
  std::vector<measurePairS> m_pairs;
};

// The sink of the placement interaction's select events: for every pick the last just-selected
// entity and the model position. A pick that brings no entity records nothing, so that entity i
// and point i always belong to the same pick.
class CSelectEventHandler : public IDispEventSimpleImpl<0, CSelectEventHandler, &IID_hostSelectEventsSink> {
 public:
  CSelectEventHandler() = default;
  ~CSelectEventHandler();

  HRESULT STDMETHODCALLTYPE onSelect(IDispatch* justSelected, LONG device, IDispatch* modelPosition);

  pageMemC<inventor::hostPtrC> selectedEntities;
  pageMemC<inventor::hostPtrC> pickPoints;

  BEGIN_SINK_MAP(CSelectEventHandler)
  SINK_ENTRY_EX(0, IID_hostSelectEventsSink, hostid::SelectEvents_OnSelect, &CSelectEventHandler::onSelect)
  END_SINK_MAP()
};

// The host selection interaction the placement manager owns.
struct invSelectInteractionS {
  invCreation3dS buildRecord;
  inventor::SelectEventsPtr selectEvents;
  inventor::InteractionEventsPtr interaction;
  std::unique_ptr<CSelectEventHandler> sink;

  invSelectInteractionS() = default;
  ~invSelectInteractionS();
  invSelectInteractionS(const invSelectInteractionS&) = delete;
  invSelectInteractionS& operator=(const invSelectInteractionS&) = delete;

  // Starts a new interaction collecting picks; a running one is stopped first. A sink that cannot
  // be connected raises the connection's error.
  void start();
  // Ends the interaction and drops the sink with its lists; nothing when none runs.
  void stop();
  // Resets the host's selection and empties both lists while an interaction runs.
  void resetSelections();
  bool running() const { return static_cast<bool>(interaction); }
};
