#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace StorageTest {

/// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path; }

private:
    std::filesystem::path path;
};

/// Collects the errors logged while it lives.
class ErrorCapture {
public:
    ErrorCapture();
    ~ErrorCapture();
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

    std::vector<std::string> errors;

private:
    int subscription = 0;
};

/// The long value the counter helper stores beside each counter value.
std::string CounterPayload(long long counter);

std::string ReadBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, const std::string& bytes);

/// This test binary started again as a helper process: `role` picks what it does (see the roles
/// in StorageTestSupport.cpp), `arguments` reach it through its environment. Its standard output
/// and input are pipes to us; a child still running at destruction is killed.
class ChildProcess {
public:
    ChildProcess(const std::string& role, const std::vector<std::pair<std::string, std::string>>& arguments);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid > 0; }
    /// The next line the child wrote, or none when it closed its output or the wait timed out.
    std::optional<std::string> ReadLine(int timeoutMs);
    /// Closes the child's standard input (the lock holder releases its lock on end of input).
    void CloseInput();
    void Kill();
    /// Waits for the end and returns the exit status, or -1 when it did not exit normally.
    int Wait();

private:
    int pid = -1;
    int input = -1;   ///< our end of the child's standard input
    int output = -1;  ///< our end of the child's standard output
    std::string pending;
    bool finished = false;
    int status = 0;
};

}  // namespace StorageTest
