/*
 * Keeps the list of enabled renderers and works out what each one draws with: a material and
 * property overrides per slot, plus the mesh and matrix for mesh renderers. OnEnable and OnDisable
 * feed one static list, which Enabled() tidies and hands out. The setters store shared materials
 * and property blocks, and the Draw methods read the result at draw time, so per-slot merging is
 * paid for when a block changes and not on each draw. A MeshRenderer owns no geometry; it asks the
 * MeshFilter on its object.
 */
#include "engine/render/MeshRenderer.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/RenderAssets.h"
#include "engine/resources/Fields.h"

namespace Engine {

ENGINE_COMPONENT(MeshFilter);
ENGINE_COMPONENT(MeshRenderer);

// The function-local static is built on first use, so the list exists however early the first
// renderer is enabled.
OrderedSlotList<RendererComponent, RendererComponent::EnabledSlot>& RendererComponent::EnabledList() {
    static OrderedSlotList<RendererComponent, EnabledSlot> renderers;
    return renderers;
}

// Removal leaves holes, so the list is compacted before it is handed out. The result refers to the
// shared list itself, not a snapshot: enabling or disabling renderers while walking it changes
// what is being walked.
const std::vector<RendererComponent*>& RendererComponent::Enabled() {
    EnabledList().Compact();
    return EnabledList().entries();
}

void RendererComponent::OnEnable() { EnabledList().Add(this); }

void RendererComponent::OnDisable() { EnabledList().Remove(this); }

std::shared_ptr<const Material> RendererComponent::sharedMaterial() const {
    return sharedMaterials.empty() ? nullptr : sharedMaterials.front();
}

void RendererComponent::SetSharedMaterial(std::shared_ptr<const Material> material) {
    if (sharedMaterials.empty()) sharedMaterials.push_back(std::move(material));
    else sharedMaterials.front() = std::move(material);
    // DrawMaterial prefers an instance, so without this reset slot 0 would go on drawing the copy
    // of the old material. Pointers obtained earlier from GetMaterialInstance(0) are no longer
    // valid; instances of other slots stay.
    if (!instances.empty()) instances.front().reset();
}

void RendererComponent::SetSharedMaterials(std::vector<std::shared_ptr<const Material>> materials) {
    sharedMaterials = std::move(materials);
    // Drops the instances of all slots, along with the edits made to them.
    instances.clear();
}

Material* RendererComponent::GetMaterialInstance(int slot) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= sharedMaterials.size() || !sharedMaterials[slot]) return nullptr;
    // Growing this vector moves the shared pointers but not the materials they own, so pointers
    // handed out for other slots survive.
    if (instances.size() < sharedMaterials.size()) instances.resize(sharedMaterials.size());
    auto& instance = instances[static_cast<std::size_t>(slot)];
    if (!instance) {
        // The copy is a snapshot taken now. Replacing the slot's shared material through the
        // setters discards it, but writing to the public sharedMaterials does not.
        instance = std::make_shared<Material>(*sharedMaterials[static_cast<std::size_t>(slot)]);
        instance->name += " (Instance)";
    }
    return instance.get();
}

const Material* RendererComponent::DrawMaterial(int slot) const {
    if (slot < 0 || static_cast<std::size_t>(slot) >= sharedMaterials.size()) return nullptr;
    if (static_cast<std::size_t>(slot) < instances.size() && instances[static_cast<std::size_t>(slot)])
        return instances[static_cast<std::size_t>(slot)].get();
    return sharedMaterials[static_cast<std::size_t>(slot)].get();
}

void RendererComponent::SetPropertyBlock(const MaterialPropertyBlock& block) {
    rendererBlock = block;
    // The merged sheets contain a copy of the renderer-wide block, so each must be rebuilt when
    // that block changes.
    for (std::size_t i = 0; i < merged.size(); ++i) RebuildMerged(static_cast<int>(i));
}

void RendererComponent::SetPropertyBlock(const MaterialPropertyBlock& block, int materialIndex) {
    if (materialIndex < 0) {
        SetPropertyBlock(block);
        return;
    }
    auto index = static_cast<std::size_t>(materialIndex);
    if (slotBlocks.size() <= index) slotBlocks.resize(index + 1);
    if (merged.size() <= index) merged.resize(index + 1);
    slotBlocks[index] = block;
    hasSlotBlocks = true;
    RebuildMerged(materialIndex);
}

void RendererComponent::RebuildMerged(int slot) {
    auto index = static_cast<std::size_t>(slot);
    // Starts from the renderer-wide values and writes the slot's own over them, so the slot wins
    // where both set an id. With a renderer-wide float of 1 and a slot value of 3 for the same id,
    // the merged sheet holds 3.
    PropertySheet sheet = rendererBlock.Sheet();
    if (index < slotBlocks.size())
        for (const PropertySheet::Entry& e : slotBlocks[index].Sheet().Entries()) {
            if (e.type == PropertySheet::Type::Texture) sheet.SetTexture(e.id, e.texture);
            else if (e.type == PropertySheet::Type::Float) sheet.SetFloat(e.id, e.value.x);
            else sheet.SetVector(e.id, e.value);
        }
    merged[index] = std::move(sheet);
}

void RendererComponent::GetPropertyBlock(MaterialPropertyBlock& block) const { block = rendererBlock; }

void RendererComponent::GetPropertyBlock(MaterialPropertyBlock& block, int materialIndex) const {
    if (materialIndex < 0) {
        block = rendererBlock;
        return;
    }
    auto index = static_cast<std::size_t>(materialIndex);
    // Gives back the slot's own block without the renderer-wide values; a slot that never had one
    // yields an empty block.
    block = index < slotBlocks.size() ? slotBlocks[index] : MaterialPropertyBlock();
}

bool RendererComponent::HasPropertyBlock() const {
    if (!rendererBlock.isEmpty()) return true;
    return std::any_of(slotBlocks.begin(), slotBlocks.end(), [](const auto& b) { return !b.isEmpty(); });
}

const PropertySheet* RendererComponent::DrawOverrides(int slot) const {
    if (hasSlotBlocks && slot >= 0 && static_cast<std::size_t>(slot) < merged.size())
        return merged[static_cast<std::size_t>(slot)].empty() ? nullptr : &merged[static_cast<std::size_t>(slot)];
    return rendererBlock.isEmpty() ? nullptr : &rendererBlock.Sheet();
}

void RendererComponent::DescribeRenderer(Fields& f) {
    f("materials", sharedMaterials)("shadowCastingMode", shadowCastingMode)("receiveShadows", receiveShadows);
}

void MeshFilter::Describe(Fields& f) { f("mesh", sharedMesh)("primitive", primitive); }

const Mesh* MeshFilter::mesh() {
    if (sharedMesh || primitive.empty()) return sharedMesh.get();
    if (auto type = EnumFromName<PrimitiveType>(primitive)) return Mesh::Primitive(*type).get();
    // mesh() runs on each draw and bounds query, so the last bad name is remembered to log it
    // once. Changing to a different bad name logs again.
    if (reportedPrimitive != primitive) {
        reportedPrimitive = primitive;
        Log::Error(gameObject(), "MeshFilter on '" + gameObject()->name + "': unknown primitive '" + primitive +
                                     "' (Cube, Sphere, Capsule, Cylinder, Plane or Quad)");
    }
    return nullptr;
}

const Mesh* MeshRenderer::mesh() const {
    // The lookup is repeated while no filter is found, so one added later is picked up, and a
    // filter about to be destroyed is replaced.
    if (!cachedFilter || cachedFilter->IsMarkedForDestroy()) cachedFilter = gameObject()->GetComponent<MeshFilter>();
    return cachedFilter ? cachedFilter->mesh() : nullptr;
}

Bounds MeshRenderer::bounds() const {
    const Mesh* m = mesh();
    if (!m) return {transform()->position(), glm::vec3(0.0f)};
    return m->bounds().Transformed(transform()->localToWorldMatrix());
}

const Mesh* MeshRenderer::DrawMesh(const Camera*, glm::mat4& localToWorld) {
    const Mesh* m = mesh();
    // The matrix is left untouched when there is no mesh, so callers must test the result before
    // using it.
    if (m) localToWorld = transform()->localToWorldMatrix();
    return m;
}

void MeshRenderer::Describe(Fields& f) { DescribeRenderer(f); }

}  // namespace Engine
