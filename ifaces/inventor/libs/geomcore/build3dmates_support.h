#pragma once
// Small routines the document builders share: the colour appearance of a part document, the
// translation of builder messages in the add-in's context, the leave-call trace line of results
// without a text form, and the creation-option settings paired with the host application.
#include <cstdint>

#include "KorvCore/loader/mzmathtypes.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/modelexchange/mcreaopts.h"
#include "inventor/wrappers.h"

// The part document's appearance asset of the colour (components 0 to 255) and transparency:
// the document's asset named after the colour, else a new generic appearance of that colour.
// A missing part document: E_POINTER; host errors pass to the caller.
inventor::AssetPtr getPartColorAsset(const vectorC3d<double>& colour, double transparency,
                                     const inventor::PartDocumentPtr& partDocument);

// The text translated with the add-in build's name ("hostbridge2021_64" for the 2021 64-bit build)
// as the translation context.
mzComStringC translateForModule(const char* text);

// "Leave Call " + callText + " -> unknown" at `level`, when the module's log admits that level.
void traceLeaveCallNoText(const void* result, const char* file, const char* signature, int line, const char* callText,
                          int level);

// The creation-option settings of a document together with the running host.
struct creationSettingsHolderS {
  creationSettingsHolderS(inventor::ApplicationPtr app, const mDocumentCreationOptionSettingsC& creationSettings);
  mDocumentCreationOptionSettingsC settings;
  inventor::ApplicationPtr application;
};
