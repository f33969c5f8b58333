#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/storage/DataFolder.h"

namespace RagdollTest {

/// A fresh, empty persistent data folder for one test; the default folder comes back afterwards.
/// Also installs the project's physics settings, whose layer names the reports print.
class TempDataFolder {
public:
    TempDataFolder() {
        static std::atomic<int> counter{0};
        path = std::filesystem::temp_directory_path() /
               ("brakefin-ragdoll-diag-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        Engine::DataFolder::Set(path);
        Engine::PhysicsSettings settings;
        Engine::PhysicsSettings::LoadFile(BRAKEFIN_SOURCE_DIR "/content/Settings/Physics.json", settings);
        Engine::PhysicsWorld::SetProjectSettings(settings);
    }
    ~TempDataFolder() {
        Engine::DataFolder::Set({});
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempDataFolder(const TempDataFolder&) = delete;
    TempDataFolder& operator=(const TempDataFolder&) = delete;

    const std::filesystem::path& Path() const { return path; }

    /// Every file in the folder.
    std::vector<std::filesystem::path> Files() const {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(path)) files.push_back(entry.path());
        return files;
    }

private:
    std::filesystem::path path;
};

/// Log messages of one type while alive.
class LogLines {
public:
    explicit LogLines(Engine::LogType type) {
        id = Engine::Log::Subscribe([this, type](const std::string& message, const std::string&, Engine::LogType t) {
            if (t == type) messages.push_back(message);
        });
    }
    ~LogLines() { Engine::Log::Unsubscribe(id); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    int Count(const std::string& part) const {
        int n = 0;
        for (const auto& m : messages) n += m.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    std::vector<std::string> messages;

private:
    int id = 0;
};

inline std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Records of a CSV text read the way spreadsheet programs read it: fields split at commas, a
/// field in double quotes may hold commas, line breaks and doubled quotes.
inline std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') field += text[++i];
            else if (c == '"') quoted = false;
            else field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            record.push_back(field);
            field.clear();
        } else if (c == '\n') {
            record.push_back(field);
            records.push_back(record);
            record.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty() || !record.empty()) {
        record.push_back(field);
        records.push_back(record);
    }
    return records;
}

/// One row of the blow-away CSV.
struct CsvRow {
    std::string time, type, bone, value, detail;
};

/// The rows (header left out) of a blow-away CSV file; fails the test on a record that does not
/// have exactly five fields.
inline std::vector<CsvRow> ReadBlowawayRows(const std::filesystem::path& file) {
    std::vector<CsvRow> rows;
    auto records = ParseCsv(ReadText(file));
    for (std::size_t i = 1; i < records.size(); ++i) {
        const auto& r = records[i];
        EXPECT_EQ(r.size(), 5u) << "record " << i << " of " << file;
        if (r.size() == 5) rows.push_back({r[0], r[1], r[2], r[3], r[4]});
    }
    return rows;
}

}  // namespace RagdollTest
