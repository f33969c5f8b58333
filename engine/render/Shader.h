#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace Engine {

enum class RenderQueue : int { Background = 1000, Geometry = 2000, AlphaTest = 2450, Transparent = 3000, Overlay = 4000 };
enum class BlendMode { Off, Alpha, Premultiplied, Additive };
enum class CullMode { Off, Front, Back };

/// A named GLSL ES 3.00 program read from the shader folder: `<name>.vert` and `<name>.frag`
/// ("UI/Default" is UI/Default.vert and UI/Default.frag). The first comment lines of the
/// fragment file carry the render state and property defaults:
///
///   // Queue: Transparent        Geometry | AlphaTest | Transparent | Overlay | <number>
///   // Blend: Alpha              Off | Alpha | Premultiplied | Additive
///   // Cull: Back                Off | Front | Back
///   // ZWrite: Off               On | Off
///   // Property: _BaseColor 1 1 1 1
///   // Pass: Toon/OutlinePass    a further shader drawn after this one for the same renderer
///
/// Keywords a material enables become `#define`s in front of both stages. The GPU side
/// (compiling, reflecting uniforms) belongs to the renderer; this type holds the sources.
class Shader {
public:
    struct PropertyDefault {
        int id = 0;
        glm::vec4 value{0.0f};
    };

    /// The shader of that name, loaded once per run; nullptr (with one error naming it) when its
    /// files are missing.
    static std::shared_ptr<const Shader> Find(std::string_view name);
    /// Vertex stage that only places instanced geometry (the engine's built-in programs share it).
    static const char* const kPlaceOnlyVertexSource;
    /// Solid magenta: drawn for materials without a usable shader, so the fault is visible.
    static std::shared_ptr<const Shader> ErrorShader();
    /// Folders searched by Find, first match wins. Default: the resource root's Shaders folder.
    static void SetSearchPaths(std::vector<std::string> folders);
    static std::vector<std::string> SearchPaths();

    /// Stable small integer for a property name, so hot paths compare ints instead of strings.
    static int PropertyToID(std::string_view name);
    static const std::string& PropertyName(int id);

    /// Builds a shader from sources (tests, generated shaders).
    Shader(std::string name, std::string vertexSource, std::string fragmentSource);

    const std::string& name() const { return shaderName; }
    const std::string& vertexSource() const { return vertex; }
    const std::string& fragmentSource() const { return fragment; }
    std::uint64_t uid() const { return id; }

    RenderQueue queue = RenderQueue::Geometry;
    int renderQueue = static_cast<int>(RenderQueue::Geometry);
    BlendMode blend = BlendMode::Off;
    CullMode cull = CullMode::Back;
    bool zWrite = true;
    std::vector<PropertyDefault> defaults;
    std::vector<std::shared_ptr<const Shader>> extraPasses;

    /// The declared default of a property, if any.
    const glm::vec4* FindDefault(int propertyId) const;

private:
    void ParseTags();

    std::string shaderName;
    std::string vertex;
    std::string fragment;
    std::uint64_t id;
};

}  // namespace Engine
