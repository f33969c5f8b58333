#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/resources/Resources.h"

namespace Engine::Testing {

/// A resource root of real files in a fresh temporary folder, in use while it lives.
class TempResources {
public:
    TempResources() {
        std::random_device seed;
        root = std::filesystem::temp_directory_path() / ("brakefin-resources-" + std::to_string(seed()));
        std::filesystem::create_directories(root);
        Resources::SetRoot(root);
    }
    ~TempResources() {
        Resources::SetRoot(BRAKEFIN_RESOURCE_DIR);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    /// Writes `text` to `relativeFile` (with extension) under the root.
    void Write(const std::string& relativeFile, const std::string& text) const {
        std::filesystem::path file = root / relativeFile;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    std::filesystem::path root;
};

/// Collects the error messages logged while it lives.
class LoggedErrors {
public:
    LoggedErrors() {
        id = Log::Subscribe([this](const std::string& message, const std::string&, LogType type) {
            if (type == LogType::Error || type == LogType::Exception) messages.push_back(message);
        });
        Log::SetPrintLevel(LogType::Exception);
    }
    ~LoggedErrors() {
        Log::Unsubscribe(id);
        Log::SetPrintLevel(LogType::Log);
    }
    std::string Joined() const {
        std::string all;
        for (const auto& m : messages) all += m + "\n";
        return all;
    }

    std::vector<std::string> messages;

private:
    int id = 0;
};

}  // namespace Engine::Testing
