#include "StorageTestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/storage/DataFolder.h"
#include "engine/storage/KeyValueStore.h"

extern char** environ;

namespace StorageTest {

namespace {

constexpr const char* roleVariable = "BRAKEFIN_STORAGE_TEST_ROLE";

std::string Argument(const char* name) {
    const char* value = std::getenv((std::string("BRAKEFIN_STORAGE_TEST_") + name).c_str());
    return value ? value : "";
}

void WriteLine(const std::string& line) {
    std::string text = line + "\n";
    // One write per line keeps lines whole in the pipe; a vanished reader ends us by SIGPIPE.
    if (write(STDOUT_FILENO, text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(3);
}

/// Holds an exclusive transaction on FILE in journal mode MODE until standard input ends.
int HoldExclusiveLock() {
    sqlite3* db = nullptr;
    if (sqlite3_open(Argument("FILE").c_str(), &db) != SQLITE_OK) return 2;
    std::string mode = "PRAGMA journal_mode=" + Argument("MODE");
    if (sqlite3_exec(db, mode.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return 2;
    if (sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) return 2;
    WriteLine("locked");
    char byte;
    while (read(STDIN_FILENO, &byte, 1) > 0) {
    }
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}

/// Saves an increasing counter in FOLDER as fast as it can, reporting each value once saved.
int WriteCounterForever() {
    Engine::KeyValueStore store(Argument("FOLDER"));
    if (!store.IsPersistent()) return 2;
    long long counter = std::stoll(store.GetString("counter", "0"));
    // Runs until killed; the limit only stops an orphan.
    for (int i = 0; i < 1000000; ++i) {
        ++counter;
        std::string value = std::to_string(counter);
        store.SetString("counter", value);
        store.SetString("payload", CounterPayload(counter));
        store.SetString("mirror", value);
        if (!store.Save()) return 4;
        WriteLine(value);
    }
    return 0;
}

/// Uses the shared store of data folder FOLDER and ends through the normal exit path.
int UseSharedStore() {
    Engine::DataFolder::Set(Argument("FOLDER"));
    Engine::KeyValueStore::Shared().SetString("saved", "yes");
    if (!Engine::KeyValueStore::Shared().Save()) return 2;
    // Left pending: the shared store's destructor at exit commits it.
    Engine::KeyValueStore::Shared().SetString("pending at exit", "committed");
    return 0;
}

/// Opens the store of FOLDER as a user who may not write there (root gives itself up for nobody
/// first, as the permissions do not bind root) and reports what it found.
int ReadAsAnotherUser() {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 2;
    std::string logged;
    Engine::Log::Subscribe([&](const std::string& message, const std::string&, Engine::LogType) { logged += message; });
    {
        Engine::KeyValueStore store(Argument("FOLDER"));
        WriteLine("value=" + store.GetString("progress"));
        WriteLine(std::string("persistent=") + (store.IsPersistent() ? "yes" : "no"));
        WriteLine(std::string("read-only=") + (store.IsReadOnly() ? "yes" : "no"));
        store.SetString("progress", "changed");
        WriteLine(std::string("saved=") + (store.Save() ? "yes" : "no"));
    }
    WriteLine("log=" + logged);
    return 0;
}

int RunRole(const std::string& role) {
    if (role == "lock") return HoldExclusiveLock();
    if (role == "counter") return WriteCounterForever();
    if (role == "shared") return UseSharedStore();
    if (role == "read-only") return ReadAsAnotherUser();
    return 100;
}

// A helper process is this binary started again with the role in its environment; the role runs
// before the test framework starts and never returns to it.
[[maybe_unused]] const bool childRoleChecked = [] {
    const char* role = std::getenv(roleVariable);
    if (!role) return false;
    std::exit(RunRole(role));
}();

}  // namespace

std::string CounterPayload(long long counter) {
    // Several pages long, so one save spans many pages of the file.
    std::string text;
    std::string unit = "値" + std::to_string(counter) + ";";
    while (text.size() < 20000) text += unit;
    return text;
}

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brakefin-storage-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

TempFolder::~TempFolder() {
    std::error_code error;
    std::filesystem::remove_all(path, error);
}

ErrorCapture::ErrorCapture() {
    subscription = Engine::Log::Subscribe([this](const std::string& message, const std::string&, Engine::LogType type) {
        if (type == Engine::LogType::Error) errors.push_back(message);
    });
}

ErrorCapture::~ErrorCapture() { Engine::Log::Unsubscribe(subscription); }

std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

ChildProcess::ChildProcess(const std::string& role, const std::vector<std::pair<std::string, std::string>>& arguments) {
    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0) return;
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        return;
    }
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) variables.emplace_back(*entry);
    variables.push_back(std::string(roleVariable) + "=" + role);
    for (auto& [name, value] : arguments) variables.push_back("BRAKEFIN_STORAGE_TEST_" + name + "=" + value);
    std::vector<char*> environment;
    for (std::string& variable : variables) environment.push_back(variable.data());
    environment.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    char* argv[] = {self.data(), nullptr};
    pid_t child = -1;
    if (posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environment.data()) == 0) pid = child;
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    input = toChild[1];
    output = fromChild[0];
}

ChildProcess::~ChildProcess() {
    CloseInput();
    if (pid > 0 && !finished) {
        kill(pid, SIGKILL);
        Wait();
    }
    if (output >= 0) close(output);
}

std::optional<std::string> ChildProcess::ReadLine(int timeoutMs) {
    while (true) {
        std::size_t end = pending.find('\n');
        if (end != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            return line;
        }
        if (output < 0) return std::nullopt;
        pollfd ready{output, POLLIN, 0};
        int polled = poll(&ready, 1, timeoutMs);
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return std::nullopt;
        char buffer[4096];
        ssize_t count = read(output, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            close(output);
            output = -1;
            return std::nullopt;
        }
        pending.append(buffer, static_cast<std::size_t>(count));
    }
}

void ChildProcess::CloseInput() {
    if (input >= 0) close(input);
    input = -1;
}

void ChildProcess::Kill() {
    if (pid > 0 && !finished) kill(pid, SIGKILL);
}

int ChildProcess::Wait() {
    if (pid <= 0) return -1;
    if (!finished) {
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        finished = true;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace StorageTest
