#include "tools/validate/ContentCheck.h"

#include "engine/resources/AssetTypes.h"
#include "engine/resources/Resources.h"

namespace fs = std::filesystem;

namespace Validate {

std::string KnownTypes() {
    std::string names;
    for (const Engine::AssetTypes::Entry* entry : Engine::AssetTypes::All())
        names += (names.empty() ? "" : ", ") + entry->name;
    return names;
}

std::vector<std::string> CheckFile(const fs::path& contentDir, const fs::path& file) {
    std::string relative = fs::relative(file, contentDir).generic_string();
    std::string resourcePath = relative.substr(0, relative.size() - file.extension().string().size());
    Engine::ResourceFile source{resourcePath, file, relative};

    Engine::Json document;
    std::vector<Engine::FieldError> problems;
    if (!Engine::ReadJsonFile(source, document, problems)) return {relative + ": " + problems.front().ToString()};
    auto declared = document.find("$type");
    if (declared == document.end() || !declared->is_string())
        return {relative + ": /$type: every content JSON file names its type in \"$type\" (one of: " + KnownTypes() + ")"};
    const Engine::AssetTypes::Entry* type = Engine::AssetTypes::Find(declared->get<std::string>());
    if (!type)
        return {relative + ": /$type: unknown type '" + declared->get<std::string>() + "' (known: " + KnownTypes() + ")"};

    std::vector<std::string> errors;
    if (!type->check(resourcePath, errors) && errors.empty()) errors.push_back(relative + ": could not be loaded");
    return errors;
}

}  // namespace Validate
