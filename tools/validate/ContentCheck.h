#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Validate {

/// The problems of one content file under `contentDir` ("file: place: message" each), empty when
/// it loads cleanly. The file is loaded from the current resource root by the path it has below
/// `contentDir`, as the type its top-level "$type" names, through the loaders the game uses.
std::vector<std::string> CheckFile(const std::filesystem::path& contentDir, const std::filesystem::path& file);

/// The "$type" names content files may declare, comma-separated.
std::string KnownTypes();

}  // namespace Validate
