#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace Engine {

class Object;

enum class LogType { Log, Warning, Error, Exception };

/// The engine's log stream. Every message goes to stderr (unless muted) and to every subscriber
/// as (message, stack trace text, type). Errors and exceptions carry the call stack at the point
/// of logging, one frame per line. Main thread only.
class Log {
public:
    using Subscriber = std::function<void(const std::string& message, const std::string& stackTrace, LogType type)>;

    static void Info(std::string_view message, const Object* context = nullptr);
    static void Warning(std::string_view message, const Object* context = nullptr);
    static void Error(std::string_view message, const Object* context = nullptr);
    static void Exception(const std::exception& exception, const Object* context = nullptr);
    static void Exception(std::string_view message, std::string_view stackTrace, const Object* context = nullptr);
    /// Context first, matching how components usually log about themselves.
    static void Info(const Object* context, std::string_view message) { Info(message, context); }
    static void Warning(const Object* context, std::string_view message) { Warning(message, context); }
    static void Error(const Object* context, std::string_view message) { Error(message, context); }

    static void Write(LogType type, std::string_view message, std::string_view stackTrace, const Object* context);

    /// Returns an id for `Unsubscribe`.
    static int Subscribe(Subscriber subscriber);
    static void Unsubscribe(int id);

    /// Messages below `minimum` are not printed (subscribers still get them).
    static void SetPrintLevel(LogType minimum);

    /// The current call stack as text, one frame per line, innermost first.
    static std::string CaptureStackTrace(int skipFrames = 0);
};

}  // namespace Engine
