/*
 * Takes the user's picks from the host in two ways. For a distance chain,
 * measureDistanceChainStart remembers the active document and the bounds, measureEnd measures that
 * document's selected items pairwise and lets walkMeasureChain turn the pairs into step lengths,
 * and measureAbort drops the selection; measureEnd needs a start before it. For placement,
 * invSelectInteractionS runs a host interaction whose select events reach CSelectEventHandler,
 * which fills two parallel lists that live until stop() destroys the sink.
 */
#include "libs/proxies/invmeasure.h"

#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/korvcadcommui.h"
#include "KorvCore/loader/mzlog.h"
#include "KorvCore/loader/mzvariant.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"

using namespace inventor;

namespace {

constexpr int32_t kEdgeProxyType = 67120288;
constexpr int32_t kFullCircle = 5124;
constexpr int32_t kInferNone = 24833;
constexpr int32_t kInferPoint = 24835;

mzComStringC tr(const char* key) {
  return KorvCadComm::translateResourceText(mzComStringC(key), KorvCadComm::getContextName());
}

}  // namespace

// Works on its own copy of the pairs and uses it up. Take three items with 1-2 = 2, 2-3 = 3 and
// 1-3 = 5: the longest pair sets start 1 and end 3, the step 2 leads to item 2, the step 3 leads
// to item 3, and the result is 20, 30.
bool walkMeasureChain(std::vector<measurePairS> pairs, int32_t n, std::vector<double>& result) {
  result.clear();
  // The chain's ends: the longest pair; the first one wins among equals.
  const measurePairS* best = nullptr;
  for (const measurePairS& p : pairs)
    if (p.distance > 0.0 && (!best || p.distance > best->distance)) best = &p;
  if (!best) return false;  // nothing to walk: no distance, no chain
  // Copied out before the walk, because erasing from pairs invalidates best.
  const int32_t end = best->second;
  const double longest = best->distance;
  int32_t current = best->first;
  bool fits = true;
  bool firstStep = true;
  while (!pairs.empty()) {
    double step = longest;
    // Stays in force when no pair here is shorter than the longest. With two items the only pair
    // is the longest itself, so the first step goes to item n = 2, which is the end.
    int32_t next = firstStep ? n : current;
    bool met = false;
    // Every pair at the current item is used up; the shortest one below the longest leads on.
    for (size_t i = 0; i < pairs.size();) {
      const measurePairS p = pairs[i];
      if (p.first != current && p.second != current) {
        ++i;
        continue;
      }
      met = true;
      if (p.distance < step) {
        step = p.distance;
        next = p.first == current ? p.second : p.first;
      }
      // No ++i after this: the following pair has moved into slot i. A round that met a pair has
      // erased at least one, so the loop must end.
      pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (!met) break;
    if (step < 0.0) fits = false;
    else result.push_back(step * 10.0);
    current = next;
    firstStep = false;
    if (current == end) break;
  }
  return fits;
}

mzComStringC measureElementText(int32_t kinds) {
  switch (kinds) {
    case 0:
      return tr("Msg_PartConn_001") + mzComStringC(",") + tr("Msg_PartConn_002");
    case 1:
      return tr("Msg_PartConn_003");
    case 2:
      return tr("Msg_PartConn_001");
    case 4:
      return tr("Msg_PartConn_002");
    default:
      return mzComStringC();
  }
}

// The bounds count distances, and k distances need k + 1 items: bounds 2 and 2 fill in 3, element,
// 2, while 2 and 4 fill in 3, 5, element, 2, 4.
mzComStringC measurePromptText(int32_t minimum, int32_t maximum, int32_t kinds) {
  const mzComStringC element = measureElementText(kinds);
  if (minimum == maximum && minimum == 1) return tr("Msg_PartConn_004").arg(element);
  if (minimum == maximum) return tr("Msg_PartConn_005").arg(minimum + 1).arg(element).arg(minimum);
  return tr("Msg_PartConn_006").arg(minimum + 1).arg(maximum + 1).arg(element).arg(minimum).arg(maximum);
}

// ---- the measure proxy ---------------------------------------------------------------------------

myMeasureProxyC::myMeasureProxyC(const ApplicationPtr& application) : m_application(application) {}

myMeasureProxyC::~myMeasureProxyC() = default;

unsigned myMeasureProxyC::measureDistanceChainStart(const mzComStringC& name, int minimum, int maximum, int kinds) {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "measureDistanceChainStart", mzLOG_TRACE);
  DocumentPtr document = m_application.ActiveDocument();
  if (!document) _com_issue_error(E_POINTER);
  // Kept so that measureEnd and measureAbort work on this document even if another one becomes
  // active meanwhile.
  m_chainDocument = document;
  m_chainDocument.putSelectionPriority(kMeasureSelectionPriority);
  m_maximum = maximum;
  m_minimum = minimum;
  m_chainName = name;
  const mzComStringC prompt = measurePromptText(minimum, maximum, kinds);
  m_progress = m_application.CreateProgressBar(true, 50, u"Partconnection", false, 0);
  m_progress.putMessage(prompt.toBstr());
  m_progress.UpdateProgress();
  return 0;
}

unsigned myMeasureProxyC::measureEnd(mzComVariantC& result) {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "measureEnd", mzLOG_TRACE);
  m_pairs.clear();
  if (!m_chainDocument) _com_issue_error(E_POINTER);
  m_selectSet = m_chainDocument.SelectSet();
  const int32_t n = m_selectSet.Count();
  // n items in a chain have n - 1 distances between them. A count outside the bounds skips the
  // host measuring, which takes n(n - 1)/2 calls: 6 for four items.
  bool fits = m_minimum <= n - 1 && n - 1 <= m_maximum;
  std::vector<double> distances;
  if (fits) {
    std::vector<hostPtrC> items;
    std::vector<int32_t> kinds;
    for (int32_t i = 1; i <= n; ++i) {
      hostPtrC item(m_selectSet.Item(i));
      int32_t kind = kInferNone;
      if (queryHostObjectType(item) == kEdgeProxyType && EdgeProxyPtr(item).CurveType() == kFullCircle)
        kind = kInferPoint;
      items.push_back(item);
      kinds.push_back(kind);
    }
    MeasureToolsPtr tools = m_application.MeasureTools();
    for (int32_t i = 1; i <= n; ++i)
      for (int32_t j = i + 1; j <= n; ++j)
        m_pairs.push_back({i, j,
                           tools.GetMinimumDistance(items[i - 1], items[j - 1], kinds[i - 1], kinds[j - 1],
                                                    hostMissing())});
    fits = walkMeasureChain(m_pairs, n, distances);
    m_pairs.clear();
  }
  m_valid = fits ? 1 : 0;
  // Done for both outcomes, so a refused selection is cleared too and the priority set at the
  // start does not stay on the document.
  m_selectSet.Clear();
  m_chainDocument.putSelectionPriority(kNormalSelectionPriority);
  if (!fits) {
    if (m_progress) {
      m_progress.putMessage(tr("Msg_PartConn_007").toBstr());
      m_progress.UpdateProgress();
    }
    // The caller's result is left untouched here; only a fitting chain writes it.
    return 1;
  }
  mzComVariantArrayC array;
  for (double d : distances) array.append(mzComVariantC(d));
  result = mzComVariantC(array);
  return 0;
}

unsigned myMeasureProxyC::measureAbort() {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "measureAbort", mzLOG_TRACE);
  // No chain was started, so there is no priority to restore.
  if (!m_chainDocument) return 0;
  m_selectSet = m_chainDocument.SelectSet();
  m_selectSet.Clear();
  m_chainDocument.putSelectionPriority(kNormalSelectionPriority);
  return 0;
}

// ---- the selection interaction -------------------------------------------------------------------

CSelectEventHandler::~CSelectEventHandler() = default;

// A _com_error is turned into its HRESULT, because a C++ exception must not cross the COM call
// from the host.
HRESULT STDMETHODCALLTYPE CSelectEventHandler::onSelect(IDispatch* justSelected, LONG, IDispatch* modelPosition) {
  try {
    ObjectCollectionPtr entities(justSelected);
    const int32_t count = justSelected ? entities.Count() : 0;
    if (count <= 0) return S_OK;  // a point without its entity would pair with another pick's entity
    selectedEntities.add(hostPtrC(entities.Item(count)));
    pickPoints.add(hostPtrC(modelPosition));
  } catch (const _com_error& e) {
    return e.Error();
  }
  return S_OK;
}

invSelectInteractionS::~invSelectInteractionS() {
  try {
    stop();
  } catch (...) {
    // The host is gone with its interaction; nothing is left to end.
  }
}

void invSelectInteractionS::start() {
  if (interaction) stop();  // one interaction, one connected sink
  // Created on the first start and reused by later ones.
  if (!buildRecord.application) buildRecord = invCreation3dS::createForLocal(120);
  CommandManagerPtr commands;
  try {
    commands = buildRecord.application.CommandManager();
  } catch (const _com_error&) {
    return;
  }
  // Without a command manager nothing is started and nothing is thrown; running() tells the
  // caller.
  if (!commands) return;
  interaction = commands.CreateInteractionEvents();
  interaction.Start();
  interaction.putSelectionActive(true);
  sink = std::make_unique<CSelectEventHandler>();
  selectEvents = interaction.SelectEvents();
  selectEvents.AddSelectionFilter(kPlacementSelectionFilter);
  const HRESULT hr = sink->DispEventAdvise(selectEvents.GetInterfacePtr());
  if (FAILED(hr)) {
    // Dropped before the error leaves, so that a later stop() does not disconnect a sink that was
    // never connected.
    sink.reset();
    _com_issue_error(hr);
  }
  selectEvents.ResetSelections();
}

void invSelectInteractionS::stop() {
  if (!interaction) return;
  InteractionEventsPtr running = interaction;
  SelectEventsPtr events = selectEvents;
  // The members are emptied before the host is called: running() is already false, and a nested
  // stop() returns at once.
  interaction = InteractionEventsPtr();
  selectEvents = SelectEventsPtr();
  // Disconnected before the sink is destroyed; otherwise the host could send an event to a freed
  // object.
  if (sink && events) sink->DispEventUnadvise(events.GetInterfacePtr());
  sink.reset();
  // The host may have ended the interaction itself (the user escaped): its objects may refuse.
  try {
    if (events) {
      events.ClearSelectionFilter();
      events.ResetSelections();
    }
    running.putSelectionActive(false);
    running.Stop();
  } catch (const _com_error&) {
  }
}

void invSelectInteractionS::resetSelections() {
  if (!interaction) return;
  selectEvents.ResetSelections();
  // Both lists are emptied together, otherwise entity i and point i would no longer come from the
  // same pick.
  if (sink) {
    sink->selectedEntities.truncate();
    sink->pickPoints.truncate();
  }
}
