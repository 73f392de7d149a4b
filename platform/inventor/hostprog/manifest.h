#pragma once
// The .addin manifest: which library holds an add-in, its ids, and the host versions it supports.
//
//   <Addin Type="Standard"> ClassId ClientId DisplayName Description Assembly LoadOnStartUp
//     UserUnloadable Hidden SupportedSoftwareVersionGreaterThan / LessThan / EqualTo ("25..")
//
// A relative Assembly is resolved against the manifest's folder and ".dll" becomes ".so".
#include <filesystem>
#include <optional>
#include <string>

struct addinManifestS {
  std::filesystem::path file;      // the manifest
  std::string classId, clientId, displayName, description;
  std::filesystem::path assembly;  // resolved library path
  bool loadOnStartUp = true, userUnloadable = true, hidden = false;
};

// Reads the manifest and checks it against the host's major version. None, with `reason`, for a
// missing or malformed file, a missing field or an unsupported version.
std::optional<addinManifestS> readAddinManifest(const std::filesystem::path& file, int hostMajor, std::string& reason);
