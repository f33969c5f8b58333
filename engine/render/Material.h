#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/Shader.h"
#include "engine/resources/Resources.h"

namespace Engine {

class Texture2D;

/// A shader with values for its named inputs and a set of enabled keywords. Renderers share
/// materials; per-renderer changes go through MaterialPropertyBlock. A material without a
/// usable shader draws magenta.
class Material {
public:
    /// A null shader (Shader::Find found nothing) gives the magenta error shader.
    explicit Material(std::shared_ptr<const Shader> shader);
    /// A copy with the same shader, values and keywords ("material instance").
    Material(const Material& other);
    Material& operator=(const Material&) = delete;

    std::string name;

    const std::shared_ptr<const Shader>& shader() const { return shaderInUse; }
    void SetShader(std::shared_ptr<const Shader> shader);
    /// True when the shader asked for was missing and the error shader stands in.
    bool usesErrorShader() const { return shaderInUse == Shader::ErrorShader(); }

    /// Overrides the shader's queue; -1 uses it.
    int renderQueue = -1;
    int EffectiveRenderQueue() const { return renderQueue >= 0 ? renderQueue : shaderInUse->renderQueue; }

    void SetColor(std::string_view name, const Color& value) { SetColor(Shader::PropertyToID(name), value); }
    void SetColor(int id, const Color& value) { properties.SetVector(id, value.ToVec4()); }
    void SetVector(std::string_view name, const glm::vec4& value) { SetVector(Shader::PropertyToID(name), value); }
    void SetVector(int id, const glm::vec4& value) { properties.SetVector(id, value); }
    void SetFloat(std::string_view name, float value) { SetFloat(Shader::PropertyToID(name), value); }
    void SetFloat(int id, float value) { properties.SetFloat(id, value); }
    void SetTexture(std::string_view name, std::shared_ptr<const Texture2D> texture);

    /// The material's value, else the shader's declared default, else zero.
    Color GetColor(std::string_view name) const { return GetColor(Shader::PropertyToID(name)); }
    Color GetColor(int id) const { return Color(GetVector(id)); }
    glm::vec4 GetVector(std::string_view name) const { return GetVector(Shader::PropertyToID(name)); }
    glm::vec4 GetVector(int id) const;
    float GetFloat(std::string_view name) const { return GetVector(name).x; }
    float GetFloat(int id) const { return GetVector(id).x; }
    std::shared_ptr<const Texture2D> GetTexture(std::string_view name) const;
    /// Declared by the shader or set on this material.
    bool HasProperty(std::string_view name) const { return HasProperty(Shader::PropertyToID(name)); }
    bool HasProperty(int id) const;

    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;
    /// Sorted, so equal sets compare equal.
    const std::vector<std::string>& shaderKeywords() const { return keywords; }

    const PropertySheet& Properties() const { return properties; }
    /// Identifies this material for batching and caches; never reused within a run.
    std::uint64_t uid() const { return id; }

private:
    static std::uint64_t NextId();
    std::shared_ptr<const Shader> shaderInUse;
    PropertySheet properties;
    std::vector<std::string> keywords;
    std::uint64_t id = NextId();
};

/// Materials as JSON:
///   {"$type": "Material", "shader": "Lit", "properties": {"_BaseColor": [1, 0, 0, 1], "_Smoothness": 0.5,
///    "_EmissionColor": "#FF8000", "_BaseMap": "Textures/Bricks"}, "keywords": ["_EMISSION"], "renderQueue": -1}
/// A property is a number, 3 or 4 numbers, a "#RRGGBB[AA]" colour or a texture's resource path.
/// A missing shader or texture is reported and replaced by the magenta fallback, so the
/// material still loads and shows the fault on screen.
template <>
struct ResourceLoader<Material> {
    static std::vector<std::string> Extensions() { return {".json"}; }
    static std::shared_ptr<Material> Load(const ResourceFile& source, std::vector<FieldError>& errors);
};

}  // namespace Engine
