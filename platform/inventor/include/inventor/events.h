#pragma once
// The host's event interfaces (what an add-in's sink implements) and the codes events carry.
// Member ids are in dispids.h (hostid::ApplicationEvents_OnReady, ...).
#include "com/guid.h"

inline constexpr IID IID_hostApplicationEventsSink = korvGuid("{CD4C47ED-C403-4F42-B3BF-0A90F3E89D81}");
inline constexpr IID IID_hostDocumentEventsSink = korvGuid("{851B66FA-B31A-453D-8628-2DE2A5768C59}");
inline constexpr IID IID_hostAssemblyEventsSink = korvGuid("{124B76C3-CB79-4414-9CB9-DDA2F8C5C90A}");
inline constexpr IID IID_hostUserInputEventsSink = korvGuid("{711F30CD-A00B-4015-93A8-397EC8F5A284}");
inline constexpr IID IID_hostUserInterfaceEventsSink = korvGuid("{9BC9A7EC-A0AD-433B-BB3C-9AC30C9030E4}");
inline constexpr IID IID_hostButtonDefinitionEventsSink = korvGuid("{9B5D2EC6-A4BD-4B3A-8A34-069EE52B009D}");
// The add-in site: what Activate receives; its Application is the host.
inline constexpr IID IID_hostApplicationAddInSite = korvGuid("{E3571299-DB40-11D2-B783-0060B0F159EF}");

// Timing of an event (BeforeOrAfter).
inline constexpr int32_t kEventBefore = 4097;
inline constexpr int32_t kEventAfter = 4098;
// HandlingCode as the host presets it: the sink did not handle the event.
inline constexpr int32_t kEventNotHandled = 0;

// ---- document, assembly, user-input and interaction events ----
inline constexpr IID IID_hostSelectEventsSink = korvGuid("{2E19A8EE-1E70-4AE4-8C1E-06DAE3BBABB2}");
inline constexpr IID IID_hostInteractionEventsSink = korvGuid("{4B4F5256-7E64-0400-8000-496E74657261}");

// What an OnChange's reasons say changed (a sum of these).
inline constexpr int32_t kChangeShape = 1;       // the model's shape: features, sketches, dimensions
inline constexpr int32_t kChangeAssembly = 2;    // occurrences, their places and constraints
inline constexpr int32_t kChangeProperties = 4;  // document properties and settings
inline constexpr int32_t kChangeDisplay = 16;    // names, appearance, visibility and what is only recorded
inline constexpr int32_t kChangeComposite = kChangeShape | kChangeDisplay;  // a composite change (17)

// The device a selection or context menu came from.
inline constexpr int32_t kSelectionDeviceGraphics = 1;
inline constexpr int32_t kSelectionDeviceBrowser = 2;

// Selection priorities a document accepts (SelectionPriority); normal is what a document starts with.
inline constexpr int32_t kSelectionPriorityFirst = 67585;
inline constexpr int32_t kSelectionPriorityLast = 67592;
inline constexpr int32_t kSelectionPriorityNormal = 67590;
