#pragma once
// The catalogue's English texts for the add-in's message keys, and its translation service
// "iface.menuservice" answering from them, so that a user never reads a bare key.
#include <string_view>

#include "korvcore/scriptable.h"

// The English text of a message key; null for a key the table does not hold.
const char* hostCatalogueText(std::string_view key);

// Makes the engine's "iface.menuservice" the catalogue's: "TranslateResourceText" answers from the
// table (a key it does not hold stays as it is), "GetMenu" is the engine's own service's. Once per
// process, before the add-in first asks for the service.
void hostInstallCatalogueTexts(const korvScriptableApiS& script);
