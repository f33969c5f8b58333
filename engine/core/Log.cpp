/*
 * Sends each message to stderr and then to the subscribers. The public logging calls all end in
 * `Write`, which applies the print level to stderr alone. `Error` and the `std::exception` form of
 * `Exception` capture the call stack first, while the other `Exception` passes on the trace it was
 * given. Subscribers, the print level and the re-entry flag live in one shared state.
 */
#include "engine/core/Log.h"

#include <cxxabi.h>
#if defined(__GLIBC__)
#include <execinfo.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <map>
#include <typeinfo>

#include "engine/core/GameObject.h"

namespace Engine {

namespace {

struct LogState {
    std::map<int, Log::Subscriber> subscribers;
    int nextId = 1;
    LogType printLevel = LogType::Log;
    bool dispatching = false;
};

// Built on first use, so logging from another file's static initialiser finds it ready.
LogState& State() {
    static LogState state;
    return state;
}

const char* Label(LogType type) {
    switch (type) {
        case LogType::Log: return "info";
        case LogType::Warning: return "warning";
        case LogType::Error: return "error";
        case LogType::Exception: return "exception";
    }
    return "log";
}

std::string ContextName(const Object* context) {
    if (!context) return {};
    if (auto* object = dynamic_cast<const GameObject*>(context)) return object->name;
    if (auto* component = dynamic_cast<const Component*>(context))
        return component->gameObject() ? component->gameObject()->name : std::string();
    return {};
}

std::string Demangle(const char* name) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = status == 0 && demangled ? demangled : name;
    // `__cxa_demangle` allocates its result with malloc; it is released only after the copy into
    // `result`.
    std::free(demangled);
    return result;
}

}  // namespace

void Log::Info(std::string_view message, const Object* context) { Write(LogType::Log, message, {}, context); }
void Log::Warning(std::string_view message, const Object* context) { Write(LogType::Warning, message, {}, context); }

void Log::Error(std::string_view message, const Object* context) {
    Write(LogType::Error, message, CaptureStackTrace(1), context);
}

void Log::Exception(const std::exception& exception, const Object* context) {
    // `typeid` on the reference yields the thrown object's dynamic type, not `std::exception`.
    std::string message = Demangle(typeid(exception).name()) + ": " + exception.what();
    Write(LogType::Exception, message, CaptureStackTrace(1), context);
}

void Log::Exception(std::string_view message, std::string_view stackTrace, const Object* context) {
    Write(LogType::Exception, message, stackTrace, context);
}

void Log::Write(LogType type, std::string_view message, std::string_view stackTrace, const Object* context) {
    LogState& state = State();
    // Relies on the enum's order: with the level at Warning (1), Log (0) is not printed while
    // Error (2) is.
    if (static_cast<int>(type) >= static_cast<int>(state.printLevel)) {
        std::string where = ContextName(context);
        std::fprintf(stderr, "[%s] %.*s%s%s%s\n", Label(type), static_cast<int>(message.size()), message.data(),
                     where.empty() ? "" : " (", where.c_str(), where.empty() ? "" : ")");
    }
    // A subscriber that logs must not recurse into the subscribers.
    if (state.dispatching) return;
    // Clears the flag on every way out of `Write`, an exception included; left set, it would
    // silence subscribers for good.
    struct Dispatching {
        bool& flag;
        explicit Dispatching(bool& f) : flag(f) { flag = true; }
        ~Dispatching() { flag = false; }
    } dispatching(state.dispatching);
    std::string text(message), trace(stackTrace);
    // Iterates over a copy so that a subscriber may subscribe or unsubscribe during the call. One
    // removed midway still receives this message, and one added waits for the next.
    auto subscribers = state.subscribers;
    // A failing subscriber must neither throw into the code that logged nor starve the others.
    for (auto& [id, subscriber] : subscribers) {
        try {
            subscriber(text, trace, type);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "[error] log subscriber %d threw: %s\n", id, e.what());
        } catch (...) {
            std::fprintf(stderr, "[error] log subscriber %d threw\n", id);
        }
    }
}

int Log::Subscribe(Subscriber subscriber) {
    LogState& state = State();
    int id = state.nextId++;
    state.subscribers.emplace(id, std::move(subscriber));
    return id;
}

void Log::Unsubscribe(int id) { State().subscribers.erase(id); }

void Log::SetPrintLevel(LogType minimum) { State().printLevel = minimum; }

#if defined(__GLIBC__)
std::string Log::CaptureStackTrace(int skipFrames) {
    void* frames[48];
    int count = backtrace(frames, 48);
    char** symbols = backtrace_symbols(frames, count);
    std::string text;
    // Frame 0 is this function. With `skipFrames` 1 the loop starts at 2 and also passes over the
    // logging function that called it.
    for (int i = 1 + skipFrames; i < count; ++i) {
        std::string line = symbols ? symbols[i] : "?";
        // "binary(mangled+0x12) [0xaddr]": show the demangled function where there is one.
        auto open = line.find('('), plus = line.find('+', open == std::string::npos ? 0 : open);
        // For "app(_Z3foov+0x12)", `open` is 3 and `plus` is 11, so the 7 characters between them
        // become "foo()". A frame with no name, such as "app(+0x12)", keeps its raw text.
        if (open != std::string::npos && plus != std::string::npos && plus > open + 1)
            line = Demangle(line.substr(open + 1, plus - open - 1).c_str());
        text += line;
        text += '\n';
    }
    // `backtrace_symbols` returns a single malloc block holding all the strings, so one free
    // releases everything.
    std::free(symbols);
    return text;
}
#else
// No portable way to walk the stack here (the browser build among them): the trace is left empty.
std::string Log::CaptureStackTrace(int) { return {}; }
#endif

}  // namespace Engine
