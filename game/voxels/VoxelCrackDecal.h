#pragma once

#include <memory>

#include <glm/glm.hpp>

namespace Engine {
class BoxCollider;
class GameObject;
class MaterialPropertyBlock;
class Template;
class Transform;
}  // namespace Engine

namespace Game {

/// Places a crack decal flat on the struck face of a voxel, clipped to the face's edges, with its
/// texture cropped to the part of the full decal square that lies on the face.
class VoxelCrackDecal {
public:
    /// The shader property the crop writes ("_BaseMap_ST").
    static int BaseMapStId();

    /// Makes a copy of `decalTemplate` under `voxel` on the face that `hitDir` struck at
    /// `hitPoint`, `surfaceOffset` metres off the face and of a world size drawn in
    /// `worldSizeRange`. Returns the decal, or null when something is missing or the part on the
    /// face is too thin to show.
    static Engine::GameObject* Spawn(const std::shared_ptr<const Engine::Template>& decalTemplate, Engine::Transform* voxel,
                                     const Engine::BoxCollider* box, const glm::vec3& hitPoint, const glm::vec3& hitDir,
                                     float surfaceOffset, const glm::vec2& worldSizeRange);

    /// 0 (x) when |x| is the largest component, else 1 (y) when |y| ≥ |z|, else 2 (z).
    static int DominantAxis(const glm::vec3& d);

private:
    static Engine::MaterialPropertyBlock& TempMpb();
};

}  // namespace Game
