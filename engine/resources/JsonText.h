#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/resources/Fields.h"

namespace Engine {

/// Why a JSON text did not parse: the message and the byte offset it refers to.
struct JsonTextError {
    std::size_t offset = 0;
    std::string message;
};

/// Parses JSON text as content and saves are read: a syntax error, a number too large for a
/// double or nesting deeper than `ContentLimits::maxJsonDepth` is an error, never an exception,
/// and a too-deep value is refused before it is built.
bool ParseJsonText(std::string_view text, Json& out, JsonTextError& error);

}  // namespace Engine
