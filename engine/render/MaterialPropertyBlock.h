#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Color.h"

namespace Engine {

class Texture2D;

/// Named shader inputs and their values, kept sorted by property id. Materials hold one for
/// their own values; property blocks hold one for per-renderer overrides.
class PropertySheet {
public:
    enum class Type { Float, Vector, Texture };
    struct Entry {
        int id = 0;
        Type type = Type::Vector;
        glm::vec4 value{0.0f};                  ///< floats live in x
        std::shared_ptr<const Texture2D> texture;
    };

    void SetVector(int id, const glm::vec4& value);
    void SetFloat(int id, float value);
    void SetTexture(int id, std::shared_ptr<const Texture2D> texture);
    const Entry* Find(int id) const;
    bool Has(int id) const { return Find(id) != nullptr; }
    void Clear() { entries.clear(); }
    bool empty() const { return entries.empty(); }
    const std::vector<Entry>& Entries() const { return entries; }
    bool operator==(const PropertySheet& other) const;

private:
    Entry& Slot(int id, Type type);
    std::vector<Entry> entries;
};

/// Per-renderer overrides of material inputs ("_BaseColor", "_EmissionColor" ...), so a colour
/// change touches one renderer and never copies or edits the shared material. A renderer keeps
/// a copy of the block it is given: edit, then `SetPropertyBlock` again.
class MaterialPropertyBlock {
public:
    void SetColor(std::string_view name, const Color& value);
    void SetColor(int id, const Color& value) { sheet.SetVector(id, value.ToVec4()); }
    void SetVector(std::string_view name, const glm::vec4& value);
    void SetVector(int id, const glm::vec4& value) { sheet.SetVector(id, value); }
    void SetFloat(std::string_view name, float value);
    void SetFloat(int id, float value) { sheet.SetFloat(id, value); }
    void SetTexture(std::string_view name, std::shared_ptr<const Texture2D> texture);

    /// Zero (or black) when the block does not hold the property.
    Color GetColor(std::string_view name) const;
    Color GetColor(int id) const;
    glm::vec4 GetVector(std::string_view name) const;
    glm::vec4 GetVector(int id) const;
    float GetFloat(std::string_view name) const;
    float GetFloat(int id) const;
    bool HasProperty(std::string_view name) const;
    bool HasProperty(int id) const { return sheet.Has(id); }

    void Clear() { sheet.Clear(); }
    bool isEmpty() const { return sheet.empty(); }
    const PropertySheet& Sheet() const { return sheet; }

private:
    PropertySheet sheet;
};

}  // namespace Engine
