/*
 * Keeps shader inputs in a vector sorted by property id, so lookups are binary searches and two
 * sheets can be compared entry by entry whatever order they were filled in. Writes go through
 * Slot, which finds or creates the entry. The property block's named overloads turn the name into
 * an id and forward to the id versions or the sheet.
 */
#include "engine/render/MaterialPropertyBlock.h"

#include <algorithm>

#include "engine/render/Shader.h"

namespace Engine {

// The returned reference lasts until the next insertion, which may move the entries. With ids 2
// and 7 stored, asking for 5 inserts before 7.
PropertySheet::Entry& PropertySheet::Slot(int id, Type type) {
    auto it = std::lower_bound(entries.begin(), entries.end(), id, [](const Entry& e, int key) { return e.id < key; });
    if (it == entries.end() || it->id != id) it = entries.insert(it, Entry{id, type, glm::vec4(0.0f), nullptr});
    it->type = type;
    return *it;
}

void PropertySheet::SetVector(int id, const glm::vec4& value) {
    Entry& e = Slot(id, Type::Vector);
    e.value = value;
    // Drops a texture left from an earlier use of this id, which would otherwise stay alive and
    // make equal vectors compare unequal.
    e.texture.reset();
}

void PropertySheet::SetFloat(int id, float value) {
    Entry& e = Slot(id, Type::Float);
    e.value = glm::vec4(value, 0.0f, 0.0f, 0.0f);
    e.texture.reset();
}

void PropertySheet::SetTexture(int id, std::shared_ptr<const Texture2D> texture) {
    Slot(id, Type::Texture).texture = std::move(texture);
}

const PropertySheet::Entry* PropertySheet::Find(int id) const {
    auto it = std::lower_bound(entries.begin(), entries.end(), id, [](const Entry& e, int key) { return e.id < key; });
    return it != entries.end() && it->id == id ? &*it : nullptr;
}

// Textures compare by pointer, not by content.
bool PropertySheet::operator==(const PropertySheet& other) const {
    if (entries.size() != other.entries.size()) return false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& a = entries[i];
        const Entry& b = other.entries[i];
        if (a.id != b.id || a.type != b.type || a.value != b.value || a.texture != b.texture) return false;
    }
    return true;
}

void MaterialPropertyBlock::SetColor(std::string_view name, const Color& value) { SetColor(Shader::PropertyToID(name), value); }
void MaterialPropertyBlock::SetVector(std::string_view name, const glm::vec4& value) { SetVector(Shader::PropertyToID(name), value); }
void MaterialPropertyBlock::SetFloat(std::string_view name, float value) { SetFloat(Shader::PropertyToID(name), value); }
void MaterialPropertyBlock::SetTexture(std::string_view name, std::shared_ptr<const Texture2D> texture) {
    sheet.SetTexture(Shader::PropertyToID(name), std::move(texture));
}

Color MaterialPropertyBlock::GetColor(std::string_view name) const { return GetColor(Shader::PropertyToID(name)); }
Color MaterialPropertyBlock::GetColor(int id) const { return Color(GetVector(id)); }
glm::vec4 MaterialPropertyBlock::GetVector(std::string_view name) const { return GetVector(Shader::PropertyToID(name)); }
// Shader defaults are not consulted here, so zero may mean the property is absent; HasProperty
// tells the two apart.
glm::vec4 MaterialPropertyBlock::GetVector(int id) const {
    const PropertySheet::Entry* e = sheet.Find(id);
    return e ? e->value : glm::vec4(0.0f);
}
float MaterialPropertyBlock::GetFloat(std::string_view name) const { return GetFloat(Shader::PropertyToID(name)); }
float MaterialPropertyBlock::GetFloat(int id) const { return GetVector(id).x; }
bool MaterialPropertyBlock::HasProperty(std::string_view name) const { return sheet.Has(Shader::PropertyToID(name)); }

}  // namespace Engine
