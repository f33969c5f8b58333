/*
 * Resolves shader inputs by id: numeric reads try the material's own sheet, then the shader's
 * declared default, then zero, while textures come from the sheet alone. SetShader swaps a null
 * for the error shader, and the lookups use the shader without a null check. Keywords stay sorted
 * and free of duplicates, which the binary searches rely on.
 */
#include "engine/render/Material.h"

#include <algorithm>
#include <atomic>

namespace Engine {

std::uint64_t Material::NextId() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

Material::Material(std::shared_ptr<const Shader> shader) { SetShader(std::move(shader)); }

// The id is left out of this list, so its default initializer gives the copy a fresh one and
// caches keep the two materials apart.
Material::Material(const Material& other)
    : name(other.name), renderQueue(other.renderQueue), shaderInUse(other.shaderInUse),
      properties(other.properties), keywords(other.keywords) {}

void Material::SetShader(std::shared_ptr<const Shader> shader) {
    shaderInUse = shader ? std::move(shader) : Shader::ErrorShader();
}

void Material::SetTexture(std::string_view name, std::shared_ptr<const Texture2D> texture) {
    properties.SetTexture(Shader::PropertyToID(name), std::move(texture));
}

glm::vec4 Material::GetVector(int id) const {
    if (const PropertySheet::Entry* e = properties.Find(id)) return e->value;
    if (const glm::vec4* d = shaderInUse->FindDefault(id)) return *d;
    return glm::vec4(0.0f);
}

std::shared_ptr<const Texture2D> Material::GetTexture(std::string_view name) const {
    const PropertySheet::Entry* e = properties.Find(Shader::PropertyToID(name));
    return e ? e->texture : nullptr;
}

bool Material::HasProperty(int id) const { return properties.Has(id) || shaderInUse->FindDefault(id) != nullptr; }

void Material::EnableKeyword(std::string_view keyword) {
    auto it = std::lower_bound(keywords.begin(), keywords.end(), keyword);
    // Inserting at the lower bound keeps the order; enabling a keyword twice changes nothing.
    if (it == keywords.end() || *it != keyword) keywords.insert(it, std::string(keyword));
}

void Material::DisableKeyword(std::string_view keyword) {
    auto it = std::lower_bound(keywords.begin(), keywords.end(), keyword);
    if (it != keywords.end() && *it == keyword) keywords.erase(it);
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
    return std::binary_search(keywords.begin(), keywords.end(), keyword);
}

}  // namespace Engine
