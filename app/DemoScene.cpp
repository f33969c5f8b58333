/*
 * Fills a world with a fixed scene: camera, light, floor, eight cubes under a turning parent, a
 * capsule with a sphere above it, and a title on a canvas. Two helpers make the materials and the
 * mesh objects; BuildDemoScene then poses what they return. Parents are created before their
 * children, since a child is given its parent's transform at creation. After the build, the motion
 * defined here comes from the DemoSpin components alone.
 */
#include "app/DemoScene.h"

#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace Brakefin {

namespace {
using namespace Engine;

/// Turns its object about the vertical axis.
class DemoSpin final : public Component {
public:
    float degreesPerSecond = 45.0f;
    // Scaled by frame time so that the speed does not depend on the frame rate: at 45 degrees per
    // second, a 0.02 s frame turns 0.9 degrees.
    void Update() override { transform()->Rotate({0.0f, degreesPerSecond * Time::deltaTime(), 0.0f}, true); }
};

// Each call makes a new material; to share one, keep the returned pointer and pass it on, as the
// cubes do.
std::shared_ptr<Material> LitMaterial(const char* name, Color color) {
    auto material = std::make_shared<Material>(Shader::Find("Lit"));
    material->name = name;
    material->SetColor("_BaseColor", color);
    return material;
}

GameObject* AddMeshObject(World& world, const char* name, PrimitiveType shape, std::shared_ptr<const Material> material,
                          Transform* parent = nullptr) {
    GameObject* object = world.CreateObject(name, parent);
    object->AddComponent<MeshFilter>()->SetMesh(Mesh::Primitive(shape));
    object->AddComponent<MeshRenderer>()->SetSharedMaterial(std::move(material));
    return object;
}
}  // namespace

void BuildDemoScene(World& world) {
    GameObject* cameraObject = world.CreateObject("Main Camera");
    auto* camera = cameraObject->AddComponent<Camera>();
    camera->clearFlags = CameraClearFlags::SolidColor;
    camera->backgroundColor = {0.52f, 0.68f, 0.86f, 1.0f};
    // Set before LookAt, because the view direction depends on where the camera stands. From here
    // the view drops 5.5 over a distance of 11, about 27 degrees.
    cameraObject->transform()->SetPosition({0.0f, 6.0f, -11.0f});
    cameraObject->transform()->LookAt({0.0f, 0.5f, 0.0f});

    GameObject* lightObject = world.CreateObject("Sun");
    lightObject->AddComponent<Light>()->intensity = 1.1f;
    lightObject->transform()->SetRotation(Math::Euler(50.0f, -30.0f, 0.0f));

    GameObject* floor = AddMeshObject(world, "Floor", PrimitiveType::Plane, LitMaterial("Floor", {0.75f, 0.75f, 0.7f, 1.0f}));
    floor->transform()->SetLocalScale({6.0f, 1.0f, 6.0f});
    floor->GetComponent<MeshRenderer>()->shadowCastingMode = ShadowCastingMode::Off;

    GameObject* ring = world.CreateObject("Cubes");
    // The cubes are children, so this turn adds to their own: cube 0 turns at 20 + 60 = 80 degrees
    // per second, cube 7 at 150.
    ring->AddComponent<DemoSpin>()->degreesPerSecond = 20.0f;
    auto cubeMaterial = LitMaterial("Cube", {0.85f, 0.25f, 0.2f, 1.0f});
    for (int i = 0; i < 8; ++i) {
        float angle = static_cast<float>(i) / 8.0f * 2.0f * 3.14159265f;
        GameObject* cube = AddMeshObject(world, "Cube", PrimitiveType::Cube, cubeMaterial, ring->transform());
        // Relative to the ring, so its spin carries the cubes around the centre. Cube 2 has an
        // angle of 90 degrees and so sits at x near 0, y 1.0, z 3.5.
        cube->transform()->SetLocalPosition({std::cos(angle) * 3.5f, 0.5f + 0.25f * (i % 3), std::sin(angle) * 3.5f});
        cube->AddComponent<DemoSpin>()->degreesPerSecond = 60.0f + 10.0f * static_cast<float>(i);
        if (i % 2 == 1) {
            // Every other cube gets its own colour through an override; the material stays shared.
            MaterialPropertyBlock block;
            // Must be the property LitMaterial sets, or the shared red would stay.
            block.SetColor("_BaseColor", {0.2f, 0.45f, 0.85f, 1.0f});
            cube->GetComponent<MeshRenderer>()->SetPropertyBlock(block);
        }
    }
    GameObject* figure = AddMeshObject(world, "Figure", PrimitiveType::Capsule, LitMaterial("Figure", {0.95f, 0.8f, 0.3f, 1.0f}));
    figure->transform()->SetPosition({0.0f, 1.0f, 0.0f});
    AddMeshObject(world, "Head", PrimitiveType::Sphere, LitMaterial("Head", {0.95f, 0.95f, 0.95f, 1.0f}), figure->transform())
        ->transform()->SetLocalPosition({0.0f, 1.35f, 0.0f});

    GameObject* canvasObject = world.CreateObject("Canvas");
    canvasObject->AddComponent<Canvas>();
    GameObject* labelObject = world.CreateObject("Title", canvasObject->transform());
    auto* rect = labelObject->AddComponent<RectTransform>();
    // The anchors span the canvas's top edge, so a width delta of 0 means full width. With the
    // pivot on its own top edge, the box reaches from 40 to 160 below the canvas top.
    rect->anchorMin = {0.0f, 1.0f};
    rect->anchorMax = {1.0f, 1.0f};
    rect->pivot = {0.5f, 1.0f};
    rect->sizeDelta = {0.0f, 120.0f};
    rect->anchoredPosition = {0.0f, -40.0f};
    auto* label = labelObject->AddComponent<Text>();
    label->text = "Brakefin";
    label->fontSize = 64;
    label->alignment = TextAnchor::UpperCenter;
    label->color = {0.1f, 0.1f, 0.15f, 1.0f};
}

}  // namespace Brakefin
