#pragma once
// The catalogue side of a conversion, as the host program plays it: the engine library of the
// build's BRELLIX folder (the same library instance the add-in binds), the add-in's object in the
// engine's object table and its "ConvertFile" call by name with a "scripting.dictionary" request.
#include <filesystem>
#include <functional>
#include <string>

#include "KorvCore/loader/mzexception.h"

struct hostConversionRequestS {
  std::string command = "META3DV2";  // "command"
  std::filesystem::path source;      // "source": the meta file (made absolute)
  std::filesystem::path target;      // "target": the folder of the built documents (made absolute)
  std::string mode = "offline";      // "mode"
  int batched = 0;                   // "batched"
  bool watchdog = true;              // "watchdog": an object that counts the pings it gets
  std::function<void(int pings)> onPing;  // told of each ping as it comes (the build's steps)
};

struct hostConversionResultS {
  bool ok = false;
  std::string failure;       // why the conversion failed; empty when it succeeded
  bool called = false;       // ConvertFile was reached
  int result = 0;            // ConvertFile's answer (1 success)
  std::string targetFileName, errorMessage;  // "targetfilename", "errormessage"
  std::string warningMessage;                // "warningmessage": what a success should tell the user
  bool adjustedMetaDocument = false;         // "adjustedmetadocument" holds an object
  int pings = 0;                             // of the watchdog, during the call
};

// The text of the exception a failed call left: source and description; empty for none.
std::string hostExceptionText(const mzComPtrT<mzIException>& exception);

// The folder the engine is bound from: BRELLIX when the environment sets it, else the build's
// install tree, which is then set as BRELLIX so that the add-in's loader binds the same library.
std::filesystem::path hostUseEngineFolder();

// Looks the object up by name in the engine's object table (found only, never created) and calls
// its "ConvertFile" with the request. Never throws: every failure is in the result.
hostConversionResultS hostConvert(const std::string& objectName, const hostConversionRequestS& request);
