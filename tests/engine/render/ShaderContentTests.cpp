/*
 * Draws the engine's named shaders and its line renderer offscreen and checks what reaches the
 * image. A material is made from a shader found by name, property blocks or component fields set
 * its look, and RenderFrames followed by ReadScreen gives the pixels to probe. Several tests
 * change one value and render again, so the same world point is compared before and after. The
 * probe points are worked out from the size of the shape drawn and have to move with it.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/render/LineRenderer.h"
#include "tests/engine/render/OffscreenFixture.h"

namespace Engine::Testing {

class ShaderContent : public OffscreenFixture {};

TEST_F(ShaderContent, EveryShippedShaderBuildsWithAndWithoutItsKeywords) {
    int errors = 0;
    // Counts an error of any wording, and stays subscribed from the first lookup until the frames
    // are drawn, so a failure in loading or in building is caught either way.
    int subscription = Log::Subscribe([&](const std::string&, const std::string&, LogType type) {
        if (type == LogType::Error) ++errors;
    });
    AddCamera({0.0f, 0.0f, -4.0f}, {0.0f, 0.0f, 0.0f});
    AddSun({40.0f, 20.0f, 0.0f});
    const char* names[] = {"Lit", "Toon/Lit", "Toon/Outline", "Eye", "Unlit/Transparent", "Particles/Unlit", "UI/Default"};
    float x = -3.0f;
    for (const char* name : names) {
        auto shader = Shader::Find(name);
        ASSERT_TRUE(shader) << name;
        // Keywords are set per material, so each shader needs two materials to have both variants
        // drawn in the same frames.
        auto plain = std::make_shared<Material>(shader);
        auto emissive = std::make_shared<Material>(shader);
        emissive->EnableKeyword("_EMISSION");
        // Half-size spheres in two rows, plain above and emissive below, with one column per
        // shader from x -3 to 3.
        AddMesh(PrimitiveType::Sphere, plain, {x, 0.5f, 0.0f}, glm::vec3(0.5f));
        AddMesh(PrimitiveType::Sphere, emissive, {x, -0.5f, 0.0f}, glm::vec3(0.5f));
        x += 1.0f;
    }
    RenderFrames();
    Log::Unsubscribe(subscription);
    EXPECT_EQ(errors, 0);
}

TEST_F(ShaderContent, EyePupilFollowsItsDirectionAndRadius) {
    Camera* camera = AddCamera({0.0f, 0.0f, -3.0f}, {0.0f, 0.0f, 0.0f});
    // Shines along the view direction, so the side of the eye facing the camera is well lit and
    // its white reads as bright.
    AddSun({0.0f, 0.0f, 0.0f});
    MeshRenderer* eye = AddMesh(PrimitiveType::Sphere, std::make_shared<Material>(Shader::Find("Eye")), {0.0f, 0.0f, 0.0f});
    const glm::vec3 front{0.0f, 0.0f, -0.5f};     // the eye's surface facing the camera
    const glm::vec3 offCentre{0.0f, 0.28f, -0.42f};  // about 34 degrees up from it

    MaterialPropertyBlock block;
    block.SetVector("_PupilDirection", {0.0f, 0.0f, -1.0f, 0.0f});
    // Small enough to leave the off-centre point uncovered; 0.6 further down is large enough to
    // reach it.
    block.SetFloat("_PupilRadius", 0.25f);
    eye->SetPropertyBlock(block);
    RenderFrames();
    Texture2D image = renderer->ReadScreen();
    EXPECT_LT(Brightness(PixelAtWorld(image, *camera, front)), 0.2f) << "pupil looks at the camera";
    EXPECT_GT(Brightness(PixelAtWorld(image, *camera, offCentre)), 0.5f) << "a small pupil leaves white around it";

    // The block keeps the direction set earlier, so the radius is the one thing that changes. It
    // is handed to the renderer again after each edit.
    block.SetFloat("_PupilRadius", 0.6f);
    eye->SetPropertyBlock(block);
    RenderFrames();
    EXPECT_LT(Brightness(PixelAtWorld(renderer->ReadScreen(), *camera, offCentre)), 0.2f) << "a dilated pupil covers it";

    // The radius is still 0.6 here, so even a dilated pupil on the far side must not reach the
    // front.
    block.SetVector("_PupilDirection", {0.0f, 0.0f, 1.0f, 0.0f});
    eye->SetPropertyBlock(block);
    RenderFrames();
    EXPECT_GT(Brightness(PixelAtWorld(renderer->ReadScreen(), *camera, front)), 0.5f) << "looking away shows white";
}

TEST_F(ShaderContent, ToonOutlineRingsTheSilhouetteInTheOverrideColour) {
    Camera* camera = AddCamera({0.0f, 0.0f, -4.0f}, {0.0f, 0.0f, 0.0f});
    AddSun({20.0f, 0.0f, 0.0f});
    auto toon = std::make_shared<Material>(Shader::Find("Toon/Lit"));
    toon->SetColor("_BaseColor", Color::White());
    MeshRenderer* ball = AddMesh(PrimitiveType::Sphere, toon, {0.0f, 0.0f, 0.0f});
    MaterialPropertyBlock block;
    block.SetColor("_OutlineColor", Color::Red());
    block.SetFloat("_OutlineWidth", 0.15f);
    ball->SetPropertyBlock(block);
    RenderFrames();
    Texture2D image = renderer->ReadScreen();
    // The sphere's radius is 0.5, so this point lies 0.07 outside the body and within an outline
    // of width 0.15. It shows the ring and not the ball.
    Color ring = PixelAtWorld(image, *camera, {0.57f, 0.0f, 0.0f});
    EXPECT_GT(ring.r, 0.9f);
    EXPECT_LT(ring.g, 0.1f);
    Color body = PixelAtWorld(image, *camera, {0.0f, 0.0f, -0.5f});
    // Green tells the two apart: the white body has it and the red outline does not.
    EXPECT_GT(body.g, 0.5f) << "the body keeps its own colour";
    // The material was never given an outline colour, so it must still report its own black and
    // not the renderer's red.
    EXPECT_EQ(toon->GetColor("_OutlineColor"), Color::Black());
}

TEST_F(ShaderContent, LineRendererDrawsAStripFacingTheCamera) {
    Camera* camera = AddCamera({0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 0.0f});
    GameObject* object = world->CreateObject("String");
    auto* line = object->AddComponent<LineRenderer>();
    line->SetSharedMaterial(std::make_shared<Material>(Shader::Find("Particles/Unlit")));
    line->SetPositions({{-2.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}});
    // The strip reaches 0.1 to either side of the path, so the probe at y 0.4 below is well clear
    // of it.
    line->startWidth = line->endWidth = 0.2f;
    // No sun is added and the material is left as made, so the green that is read back comes from
    // these line colours.
    line->startColor = line->endColor = Color::Green();
    RenderFrames();
    Texture2D image = renderer->ReadScreen();
    EXPECT_GT(PixelAtWorld(image, *camera, {-1.0f, 0.0f, 0.0f}).g, 0.9f);
    EXPECT_LT(PixelAtWorld(image, *camera, {-1.0f, 0.4f, 0.0f}).g, 0.1f) << "the strip is only as wide as asked";

    // Cuts the list to its first point. A strip needs two ends, so the pixel that was green before
    // must now show the background.
    line->SetPositionCount(1);
    RenderFrames();
    EXPECT_LT(PixelAtWorld(renderer->ReadScreen(), *camera, {-1.0f, 0.0f, 0.0f}).g, 0.1f) << "one point draws nothing";
}

TEST_F(ShaderContent, DashedLineLeavesGapsAlongItsPath) {
    Camera* camera = AddCamera({0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 0.0f});
    auto* line = world->CreateObject("Guide")->AddComponent<LineRenderer>();
    line->SetSharedMaterial(std::make_shared<Material>(Shader::Find("Particles/Unlit")));
    // A corner inside the second dash: dashes follow the path across points.
    line->SetPositions({{-2.0f, 0.0f, 0.0f}, {-0.8f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}});
    line->startWidth = line->endWidth = 0.2f;
    line->startColor = line->endColor = Color::Green();
    // Dash and gap repeat every 1.0 along the path. From x -2 the dashes cover -2 to -1.4, -1 to
    // -0.4, 0 to 0.6 and 1 to 1.6.
    line->dashLength = 0.6f;
    line->gapLength = 0.4f;
    RenderFrames();
    Texture2D image = renderer->ReadScreen();
    struct Probe { float x; bool drawn; };
    // Probes sit in the middle of a dash or gap, away from soft edges. The path is straight, so
    // distance along it is x + 2: x 1.3 gives 3.3, which is 0.3 into its period and under 0.6, so
    // drawn; x 1.8 gives 0.8 and falls in a gap.
    for (Probe p : {Probe{-1.7f, true}, {-1.2f, false}, {-0.7f, true}, {-0.2f, false}, {0.3f, true}, {1.3f, true}, {1.8f, false}}) {
        const float green = PixelAtWorld(image, *camera, {p.x, 0.0f, 0.0f}).g;
        if (p.drawn) EXPECT_GT(green, 0.9f) << "x " << p.x << " lies on a dash";
        else EXPECT_LT(green, 0.1f) << "x " << p.x << " lies in a gap";
    }
}

}  // namespace Engine::Testing
