#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <glm/glm.hpp>

namespace PIDRagdoll {

/// The walker's optional development log: one text file in the game's data folder, every line
/// flushed at once so that a crash keeps what was written.
class WalkerFkPidLog {
public:
    /// Creates or overwrites `fileName` in the data folder and writes the opening line. Only a
    /// bare file name is accepted: the name comes from content, and a name with folders in it
    /// could write anywhere. False with `error` set when the name is refused or the file cannot
    /// be opened.
    bool Open(const std::string& fileName, std::string& error);
    bool IsOpen() const { return file.is_open(); }
    const std::filesystem::path& Path() const { return path; }
    /// Writes `text` and one line terminator, then flushes.
    void WriteLine(const std::string& text);
    /// Writes the closing line and closes the file; nothing when it is not open.
    void Close();

    /// Local wall-clock time as HH:mm:ss.
    static std::string LocalTimeText();
    /// printf-style formatting into a string.
    static std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
    /// "(x, y, z)" with `decimals` digits after the point.
    static std::string Vector(const glm::vec3& v, int decimals);

private:
    std::ofstream file;
    std::filesystem::path path;
};

}  // namespace PIDRagdoll
