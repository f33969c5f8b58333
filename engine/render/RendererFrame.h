#pragma once

// The renderer's per-frame state, shared by the files that make up Engine::Renderer
// (Renderer.cpp: frame and passes, RendererBatching.cpp: sorting and merging draws,
// RendererUi.cpp: the UI pass). Not for use outside engine/render.

#include <array>
#include <cstddef>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/GpuBackend.h"
#include "engine/render/MeshMerger.h"
#include "engine/render/Renderer.h"

namespace Engine {

class Light;
class Material;
class Mesh;
class PropertySheet;
class Shader;

/// What one frame collects; kept between frames so its buffers are reused.
struct Renderer::FrameState {
    struct Item;
    /// An instance input's value for one item: its override, else its material's.
    static glm::vec4 InstanceValue(const Item& item, int propertyId);
    struct Item {
        const Mesh* mesh = nullptr;
        int submesh = 0;
        const Material* material = nullptr;
        const Shader* shader = nullptr;
        const GpuProgram* program = nullptr;
        const PropertySheet* overrides = nullptr;
        int uniformGroup = 0;  ///< materials of one program whose uniforms and textures are equal share a group
        bool oneOff = false;   ///< an opaque small mesh no other item draws
        glm::vec4 screenRect{0.0f};  ///< transparent items: clip-space x/y box (min, max) that holds the draw
        bool overridesUniforms = false;  ///< overrides that cannot ride in instance records
        bool receiveShadows = true;
        bool twoSided = false;
        int queue = 2000;
        int pass = 0;
        float distance = 0.0f;
        glm::mat4 model{1.0f};
    };
    std::vector<Item> items;
    std::vector<Item> mergedItems;
    std::vector<float> uiModes;
    std::unordered_map<const Mesh*, int> meshUses;
    std::vector<MeshMerger::Part> mergeParts;
    MeshMerger merger;
    /// Per program, one material of each uniform group seen this frame (its index is the group).
    std::unordered_map<const GpuProgram*, std::vector<const Material*>> uniformGroups;
    std::vector<float> instanceData;
    std::vector<std::size_t> batchStarts;
    std::vector<std::size_t> batchOffsets;  ///< floats into instanceData where each batch starts, and its end

    // Per camera
    glm::mat4 viewProj{1.0f};
    glm::vec3 cameraPosition{0.0f}, cameraForward{0.0f, 0.0f, 1.0f};
    const Light* light = nullptr;

    // Shadows of the current camera
    bool shadowsOn = false;
    int cascadeCount = 1;
    std::array<glm::mat4, 2> shadowMatrices{glm::mat4(1.0f), glm::mat4(1.0f)};
    glm::vec2 cascadeSplits{0.0f};
    glm::vec4 shadowParams{0.0f};
    const GpuProgram* lastProgram = nullptr;
};

/// Sets one uniform of the bound program from a property's value.
void SetUniform(const GpuProgram::Uniform& u, const glm::vec4& v);

}  // namespace Engine
