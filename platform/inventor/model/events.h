#pragma once
// Event sources: objects with connection points for the host's event interfaces, and firing.
//
// Firing builds the arguments last-to-first and calls each sink's Invoke with the event's id; the
// HandlingCode argument is VT_BYREF|VT_I4 preset to kEventNotHandled. A sink's failure (or an
// injected "Event:Class.Member" fault) is recorded in the call log and does not stop the other sinks.
#include "com/connpoint.h"
#include "platform/inventor/core/hostobject.h"
#include "platform/inventor/include/inventor/events.h"

class hostEventSourceC : public hostObjectC {
 public:
  hostEventSourceC(const hostClassS& cls, hostApplicationC& app, std::initializer_list<IID> interfaces);
  ~hostEventSourceC() override;

  korvConnectionPointsC& points() noexcept { return m_points; }
  // Calls member `id` (named `member` in the log) of every sink of `sink`, with `args` (first
  // parameter first); `handlingIndex` names the HandlingCode parameter (-1: none). Returns the number
  // of sinks that answered S_OK.
  int fire(REFIID sink, const char* member, int32_t id, std::vector<_variant_t> args, int handlingIndex);

 protected:
  HRESULT queryExtra(REFIID riid, void** object) override;

 private:
  korvConnectionPointsC m_points;
};

class hostApplicationEventsC final : public hostEventSourceC {
 public:
  explicit hostApplicationEventsC(hostApplicationC& app);
};
