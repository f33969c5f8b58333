#pragma once

#include <cstdint>

namespace Engine {

/// Bounds on what a content file may hold, so hostile or broken content is refused with an error
/// instead of exhausting the stack or memory. docs/content-format.md lists them; each is many
/// times what the shipped content needs.
namespace ContentLimits {

/// Bytes in one JSON file.
inline constexpr std::uintmax_t maxFileBytes = 16u << 20;
/// Arrays and objects nested inside each other in one JSON document (the top object is 1).
inline constexpr int maxJsonDepth = 64;
/// Objects one template instance creates, placed templates included.
inline constexpr int maxTemplateObjects = 20000;
/// Levels of parent and child in one template instance, placed templates included (the root is 1).
inline constexpr int maxTemplateDepth = 64;
/// Templates placed inside templates inside templates, counting the outermost.
inline constexpr int maxTemplateNesting = 32;

}  // namespace ContentLimits
}  // namespace Engine
