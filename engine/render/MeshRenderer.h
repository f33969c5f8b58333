#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Enum.h"
#include "engine/core/OrderedSlotList.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/Mesh.h"

namespace Engine {

class Camera;

enum class ShadowCastingMode { Off, On, TwoSided, ShadowsOnly };

/// What every renderer shares (mesh, line and particle renderers): materials per slot,
/// per-renderer and per-slot property overrides, and the shadow switches.
class RendererComponent : public Component {
public:
    // Settings
    std::vector<std::shared_ptr<const Material>> sharedMaterials;
    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    bool receiveShadows = true;

    /// Slot 0, or null.
    std::shared_ptr<const Material> sharedMaterial() const;
    void SetSharedMaterial(std::shared_ptr<const Material> material);
    void SetSharedMaterials(std::vector<std::shared_ptr<const Material>> materials);

    /// This renderer's own copy of a slot's material, made on first use and used from then on
    /// instead of the shared one; it dies with the renderer. Null for an empty slot.
    Material* material() { return GetMaterialInstance(0); }
    Material* GetMaterialInstance(int slot);

    /// Overrides for every slot. The renderer keeps a copy.
    void SetPropertyBlock(const MaterialPropertyBlock& block);
    /// Overrides for one slot, on top of the renderer-wide ones.
    void SetPropertyBlock(const MaterialPropertyBlock& block, int materialIndex);
    void GetPropertyBlock(MaterialPropertyBlock& block) const;
    void GetPropertyBlock(MaterialPropertyBlock& block, int materialIndex) const;
    bool HasPropertyBlock() const;

    /// Draw-time view: the material of a slot (instance, else shared) and its merged overrides.
    const Material* DrawMaterial(int slot) const;
    const PropertySheet* DrawOverrides(int slot) const;

    bool castsShadows() const { return shadowCastingMode != ShadowCastingMode::Off; }

    /// The geometry to draw for `camera` (null for the shadow pass) and its local-to-world
    /// matrix; null when there is nothing to draw. Line and particle renderers build camera-facing
    /// geometry here.
    virtual const Mesh* DrawMesh(const Camera* camera, glm::mat4& localToWorld) = 0;
    /// World-space box used to skip renderers outside the view.
    virtual Bounds bounds() const = 0;

    void OnEnable() override;
    void OnDisable() override;
    /// Enabled renderers of the current world, in the order they were enabled.
    static const std::vector<RendererComponent*>& Enabled();

protected:
    void DescribeRenderer(Fields& fields);

private:
    struct EnabledSlot {
        int& operator()(RendererComponent* renderer) const { return renderer->enabledSlot; }
    };
    /// Enabling and disabling (debris coming and going among thousands of renderers) take
    /// constant time; the holes are closed before anyone walks the list.
    static OrderedSlotList<RendererComponent, EnabledSlot>& EnabledList();

    void RebuildMerged(int slot);

    std::vector<std::shared_ptr<Material>> instances;
    MaterialPropertyBlock rendererBlock;
    std::vector<MaterialPropertyBlock> slotBlocks;
    std::vector<PropertySheet> merged;  ///< rendererBlock overlaid with each slot's block
    bool hasSlotBlocks = false;
    int enabledSlot = -1;  ///< index in the list of enabled renderers, -1 when not in it
};

/// Holds the mesh a MeshRenderer on the same object draws.
class MeshFilter final : public Component {
public:
    std::shared_ptr<const Mesh> sharedMesh;
    /// A built-in shape ("Cube", "Sphere", "Capsule", "Cylinder", "Plane", "Quad") used while
    /// `sharedMesh` is empty, so templates can name one without a mesh file.
    std::string primitive;

    /// `sharedMesh`, else the named primitive, else null (an unknown name is reported once).
    const Mesh* mesh();

    /// Replaces the mesh (code that builds meshes keeps its own non-const handle to edit it).
    void SetMesh(std::shared_ptr<const Mesh> mesh) { sharedMesh = std::move(mesh); }

    void Describe(Fields& fields) override;

private:
    std::string reportedPrimitive;
};

/// Draws its object's MeshFilter mesh: sub-mesh i with material slot i (the last slot repeats
/// for extra sub-meshes). A missing mesh draws nothing; a missing material draws magenta.
class MeshRenderer final : public RendererComponent {
public:
    /// The world-space box of the mesh, or an empty box at the object without one.
    Bounds bounds() const override;
    const Mesh* mesh() const;
    const Mesh* DrawMesh(const Camera* camera, glm::mat4& localToWorld) override;

    void Describe(Fields& fields) override;

private:
    mutable Ref<MeshFilter> cachedFilter;
};

}  // namespace Engine

ENGINE_ENUM(Engine::ShadowCastingMode, {Engine::ShadowCastingMode::Off, "Off"}, {Engine::ShadowCastingMode::On, "On"},
            {Engine::ShadowCastingMode::TwoSided, "TwoSided"}, {Engine::ShadowCastingMode::ShadowsOnly, "ShadowsOnly"});
