/*
 * Draws small scenes into an offscreen target, reads the finished image back and checks colours at
 * pixels found from world positions. The order inside a test matters: objects, materials and
 * pipeline settings are put in place first, RenderFrames draws with them, and ReadScreen then
 * gives the image that PixelAtWorld samples through the same camera. A change to the scene shows
 * only after another RenderFrames and a fresh ReadScreen. Bounds are loose or relative, so they
 * pin down which colour or shadow appears, not the exact shading. Some tests also count draw calls
 * or logged errors.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "tests/engine/render/OffscreenFixture.h"

namespace Engine::Testing {

namespace {
/// A red cube floating over a grey floor, lit from above and to the side so its shadow falls on
/// open floor the camera can see.
struct CubeOverFloor {
    // Null until BuildCubeOverFloor fills them in. The struct never deletes what they point to.
    Camera* camera = nullptr;
    MeshRenderer* cube = nullptr;
    glm::vec3 cubeCentre{0.0f, 1.5f, 0.0f};
    // A pitch of 60 degrees makes the light drop 0.866 for every 0.5 it moves along +X, so from
    // height 1.5 it lands at x = 1.5 / 0.866 * 0.5 = 0.866. The unit cube's shadow spans about x
    // 0.08 to 1.66, which puts this point in its middle. Moving the cube or turning the sun means
    // working this out again.
    glm::vec3 shadowPoint{0.866f, 0.0f, 0.0f};  // where the line from the cube's centre along the light meets the floor
    // On the side the light comes from, well clear of the shadow's near edge at about x 0.08.
    glm::vec3 litFloorPoint{-2.5f, 0.0f, 0.0f};
};

// The camera stands at negative Z and looks towards +Z, so the cube face it sees is the one at z
// -0.5. The angles given to AddSun and the points stored in CubeOverFloor depend on each other and
// have to change together.
CubeOverFloor BuildCubeOverFloor(OffscreenFixture& f, std::shared_ptr<const Material> cubeMaterial) {
    CubeOverFloor scene;
    scene.camera = f.AddCamera({0.0f, 5.0f, -6.0f}, {0.0f, 0.5f, 0.0f});
    f.AddSun({60.0f, 90.0f, 0.0f});  // travels down and towards +X
    f.AddMesh(PrimitiveType::Plane, OffscreenFixture::LitMaterial({0.8f, 0.8f, 0.8f, 1.0f}), {0.0f, 0.0f, 0.0f});
    scene.cube = f.AddMesh(PrimitiveType::Cube, std::move(cubeMaterial), scene.cubeCentre);
    return scene;
}
}  // namespace

class RendererPixels : public OffscreenFixture {};

TEST_F(RendererPixels, RedCubeIsRedAndItsShadowDarkensTheFloorInEveryPipelineSetting) {
    struct Case {
        int msaa;
        float renderScale;
        int cascades;
    };
    // The first two cases differ in sample count alone. The other three mix multisampling, a
    // reduced render scale and two cascades, where a mistake in one resolve or scaling step could
    // spoil the result of another.
    const Case cases[] = {{1, 1.0f, 1}, {4, 1.0f, 1}, {2, 0.5f, 2}, {1, 0.75f, 2}, {4, 0.5f, 1}};
    // Built once and kept for all cases, so any difference between passes comes from the pipeline
    // asset and not from the scene.
    CubeOverFloor scene = BuildCubeOverFloor(*this, LitMaterial(Color::Red()));
    for (const Case& c : cases) {
        auto asset = std::make_shared<RenderPipelineAsset>();
        asset->msaaSampleCount = c.msaa;
        asset->renderScale = c.renderScale;
        asset->shadowCascadeCount = c.cascades;
        // The probed floor points lie about 8 units from the camera, well inside this distance, so
        // a missing shadow cannot be put down to range.
        asset->shadowDistance = 30.0f;
        GraphicsSettings::SetRenderPipelineAsset(asset);
        RenderFrames();
        Texture2D image = renderer->ReadScreen();
        // The image keeps the full screen size even at scale 0.5. These are assertions because the
        // pixel lookups below make no sense on an image of another size.
        ASSERT_EQ(image.width, kWidth);
        ASSERT_EQ(image.height, kHeight);
        std::string label = "msaa " + std::to_string(c.msaa) + ", scale " + std::to_string(c.renderScale) + ", cascades " +
                            std::to_string(c.cascades);

        // Half a unit towards the camera from the centre is the cube's front face. The sun's
        // direction has no Z part, so it runs along this face instead of striking it, and the
        // bound on red is set low to match.
        Color cube = PixelAtWorld(image, *scene.camera, scene.cubeCentre - glm::vec3(0.0f, 0.0f, 0.5f));
        EXPECT_GT(cube.r, 0.3f) << label;
        EXPECT_LT(cube.g, 0.1f) << label;
        EXPECT_LT(cube.b, 0.1f) << label;

        float shadow = Brightness(PixelAtWorld(image, *scene.camera, scene.shadowPoint));
        float lit = Brightness(PixelAtWorld(image, *scene.camera, scene.litFloorPoint));
        // A ratio holds whatever the overall brightness is: if the lit floor reads 0.6, the
        // shadowed floor must read below 0.42.
        EXPECT_LT(shadow, lit * 0.7f) << label << ": shadow " << shadow << " lit " << lit;
    }
}

TEST_F(RendererPixels, ShadowSwitchesTurnTheShadowOff) {
    CubeOverFloor scene = BuildCubeOverFloor(*this, LitMaterial(Color::Red()));
    RenderFrames();
    // Has to be measured before the cube's mode changes, since the same pixel is compared across
    // two renders at the end.
    float withShadow = Brightness(PixelAtWorld(renderer->ReadScreen(), *scene.camera, scene.shadowPoint));

    // Set on the live component without rebuilding the scene, so the next RenderFrames must pick
    // the new mode up by itself.
    scene.cube->shadowCastingMode = ShadowCastingMode::Off;
    RenderFrames();
    Texture2D image = renderer->ReadScreen();
    float caster = Brightness(PixelAtWorld(image, *scene.camera, scene.shadowPoint));
    float lit = Brightness(PixelAtWorld(image, *scene.camera, scene.litFloorPoint));
    // Compares two floor points within one image, while the next check compares one point between
    // two images. Together they show that the shadow was there and is now gone.
    EXPECT_NEAR(caster, lit, 0.05f) << "a cube that casts no shadow leaves the floor lit";
    EXPECT_LT(withShadow, caster * 0.7f);
}

TEST_F(RendererPixels, MissingShaderDrawsMagentaAndReportsOnce) {
    int errorsNamingIt = 0;
    // Subscribed before the first Find, so an error logged at lookup counts as much as one logged
    // while drawing. The callback holds a reference to the local counter and must be removed
    // before the test returns.
    int subscription = Log::Subscribe([&](const std::string& message, const std::string&, LogType type) {
        if (type == LogType::Error && message.find("Does/Not/Exist") != std::string::npos) ++errorsNamingIt;
    });
    auto material = std::make_shared<Material>(Shader::Find("Does/Not/Exist"));
    // A second lookup of the same missing name, which must not add a second error.
    auto again = std::make_shared<Material>(Shader::Find("Does/Not/Exist"));
    EXPECT_TRUE(material->usesErrorShader());
    CubeOverFloor scene = BuildCubeOverFloor(*this, material);
    RenderFrames(3);
    Log::Unsubscribe(subscription);

    Color cube = PixelAtWorld(renderer->ReadScreen(), *scene.camera, scene.cubeCentre - glm::vec3(0.0f, 0.0f, 0.5f));
    // Strong red and blue with almost no green is magenta. The sun runs along this face, so values
    // above 0.9 also show that the error colour does not depend on the light.
    EXPECT_GT(cube.r, 0.9f);
    EXPECT_LT(cube.g, 0.1f);
    EXPECT_GT(cube.b, 0.9f);
    // Zero would mean the failure went unnoticed; more than one would mean it is repeated per
    // lookup, per material or per frame.
    EXPECT_EQ(errorsNamingIt, 1);
}

TEST_F(RendererPixels, ShaderThatDoesNotCompileDrawsMagenta) {
    // The vertex stage uses an identifier that is never declared, which GLSL rejects, while the
    // fragment stage is valid. One failing stage is therefore enough to bring up the error colour.
    auto broken = std::make_shared<const Shader>("Test/Broken", "#version 300 es\nvoid main() { gl_Position = vec4(undefined); }\n",
                                                 "#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");
    // Keeps the expected compile error out of the printed log. The level is set back to Log
    // afterwards, not to a remembered value.
    Log::SetPrintLevel(LogType::Exception);
    CubeOverFloor scene = BuildCubeOverFloor(*this, std::make_shared<Material>(broken));
    RenderFrames();
    Log::SetPrintLevel(LogType::Log);
    Color cube = PixelAtWorld(renderer->ReadScreen(), *scene.camera, scene.cubeCentre - glm::vec3(0.0f, 0.0f, 0.5f));
    EXPECT_GT(cube.r, 0.9f);
    EXPECT_LT(cube.g, 0.1f);
    EXPECT_GT(cube.b, 0.9f);
}

TEST_F(RendererPixels, PropertyBlockColoursOneRendererAndLeavesTheSharedMaterialAlone) {
    Camera* camera = AddCamera({0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 0.0f});
    // Pitched down by 30 degrees and travelling towards +Z, so it strikes the faces turned to the
    // camera at a cosine of about 0.87.
    AddSun({30.0f, 0.0f, 0.0f});
    auto shared = LitMaterial(Color::White());
    // Unit cubes centred 2.4 apart leave a gap of 1.4 between them, so neither covers the other's
    // probe point.
    MeshRenderer* left = AddMesh(PrimitiveType::Cube, shared, {-1.2f, 0.0f, 0.0f});
    MeshRenderer* right = AddMesh(PrimitiveType::Cube, shared, {1.2f, 0.0f, 0.0f});
    MaterialPropertyBlock block;
    block.SetColor("_BaseColor", Color::Green());
    left->SetPropertyBlock(block);
    RenderFrames();

    Texture2D image = renderer->ReadScreen();
    Color leftPixel = PixelAtWorld(image, *camera, {-1.2f, 0.0f, -0.5f});
    Color rightPixel = PixelAtWorld(image, *camera, {1.2f, 0.0f, -0.5f});
    EXPECT_GT(leftPixel.g, 0.3f);
    EXPECT_LT(leftPixel.r, 0.1f);
    EXPECT_LT(leftPixel.b, 0.1f);
    EXPECT_GT(rightPixel.r, 0.3f);
    // Nearly equal channels mean a neutral grey or white, so none of the left cube's green has
    // reached this one.
    EXPECT_NEAR(rightPixel.r, rightPixel.g, 0.02f);
    EXPECT_NEAR(rightPixel.g, rightPixel.b, 0.02f);
    // The override must stay with the renderer: neither the material both cubes share nor the
    // other renderer's block may change.
    EXPECT_EQ(shared->GetColor("_BaseColor"), Color::White());
    MaterialPropertyBlock read;
    right->GetPropertyBlock(read);
    EXPECT_TRUE(read.isEmpty());
    // Both cubes still share one instanced draw: the colour rides in the instance records.
    EXPECT_EQ(renderer->Stats().drawCalls - renderer->Stats().shadowDrawCalls, 1);
}

TEST_F(RendererPixels, SlotPropertyBlockColoursOnlyThatSubMesh) {
    Camera* camera = AddCamera({0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 0.0f});
    AddSun({0.0f, 0.0f, 0.0f});  // straight into the quads' faces
    // Two quads side by side, one sub-mesh each.
    auto mesh = std::make_shared<Mesh>();
    // Four vertices per unit quad, the first at x -2 to -1 and the second at x 1 to 2. The index
    // order 0, 1, 2 goes up and then across towards +X, which makes the triangles face -Z like the
    // normals and the camera.
    mesh->SetVertices({{-2, -0.5f, 0}, {-2, 0.5f, 0}, {-1, 0.5f, 0}, {-1, -0.5f, 0},
                       {1, -0.5f, 0}, {1, 0.5f, 0}, {2, 0.5f, 0}, {2, -0.5f, 0}});
    mesh->SetNormals(std::vector<glm::vec3>(8, glm::vec3(0, 0, -1)));
    // Comes before SetTriangles so that sub-mesh 1 exists when its indices arrive. Both sub-meshes
    // index the one vertex array, which is why the second starts at 4.
    mesh->SetSubMeshCount(2);
    mesh->SetTriangles({0, 1, 2, 0, 2, 3}, 0);
    mesh->SetTriangles({4, 5, 6, 4, 6, 7}, 1);
    GameObject* object = world->CreateObject("Quads");
    object->AddComponent<MeshFilter>()->SetMesh(mesh);
    auto* quads = object->AddComponent<MeshRenderer>();
    auto white = LitMaterial(Color::White());
    // The same material in both slots, so a difference in colour can come only from the block.
    quads->SetSharedMaterials({white, white});
    MaterialPropertyBlock block;
    block.SetColor("_BaseColor", Color::Blue());
    // The second argument is the material slot, which matches the sub-mesh index.
    quads->SetPropertyBlock(block, 1);
    RenderFrames();

    Texture2D image = renderer->ReadScreen();
    Color first = PixelAtWorld(image, *camera, {-1.5f, 0.0f, 0.0f});
    Color second = PixelAtWorld(image, *camera, {1.5f, 0.0f, 0.0f});
    EXPECT_GT(first.r, 0.5f);
    EXPECT_GT(first.g, 0.5f);
    EXPECT_GT(second.b, 0.5f);
    EXPECT_LT(second.r, 0.1f);
    MaterialPropertyBlock wholeRenderer;
    // Read without a slot, this gives the block for the renderer as a whole, which a slot's block
    // must not fill.
    quads->GetPropertyBlock(wholeRenderer);
    EXPECT_TRUE(wholeRenderer.isEmpty());
}

TEST_F(RendererPixels, TwoThousandCubesOfOneMaterialTakeAtMostFourDrawCalls) {
    AddCamera({0.0f, 30.0f, -40.0f}, {0.0f, 0.0f, 0.0f});
    AddSun({50.0f, -30.0f, 0.0f});
    auto material = LitMaterial({0.6f, 0.6f, 0.6f, 1.0f});
    // Fills a grid of 50 columns and 40 rows using the remainder and the integer quotient. The
    // last cube, i = 1999, lands at x 49 - 25 = 24 and z 39 - 20 = 19. At scale 0.8 on a spacing
    // of 1, neighbours stay 0.2 apart.
    for (int i = 0; i < 2000; ++i)
        AddMesh(PrimitiveType::Cube, material, {static_cast<float>(i % 50) - 25.0f, 0.5f, static_cast<float>(i / 50) - 20.0f},
                glm::vec3(0.8f));
    auto asset = std::make_shared<RenderPipelineAsset>();
    asset->shadowCascadeCount = 2;
    // The farthest cubes are about 71 units from the camera, so the whole grid is within shadow
    // range.
    asset->shadowDistance = 100.0f;
    GraphicsSettings::SetRenderPipelineAsset(asset);
    RenderFrames();
    EXPECT_LE(renderer->DrawCalls(), 4);
    // Checked along with the draw count, since few draws would prove nothing if the cubes had been
    // dropped.
    EXPECT_GE(renderer->Stats().instances, 2000);
}

TEST_F(RendererPixels, MeshFilterDrawsANamedPrimitiveAndReportsAnUnknownOne) {
    Camera* camera = AddCamera({0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 0.0f});
    AddSun({0.0f, 0.0f, 0.0f});
    GameObject* known = world->CreateObject("Known");
    // The mesh is chosen by name through the field, without a call to SetMesh, so it has to be
    // resolved by the time the frame is drawn.
    known->AddComponent<MeshFilter>()->primitive = "Cube";
    known->AddComponent<MeshRenderer>()->SetSharedMaterial(LitMaterial(Color::Red()));
    GameObject* unknown = world->CreateObject("Unknown");
    unknown->AddComponent<MeshFilter>()->primitive = "Teapot";
    unknown->AddComponent<MeshRenderer>()->SetSharedMaterial(LitMaterial(Color::Red()));
    int errors = 0;
    int subscription = Log::Subscribe([&](const std::string& message, const std::string&, LogType type) {
        if (type == LogType::Error && message.find("Teapot") != std::string::npos) ++errors;
    });
    // Affects printing only: the subscriber above still receives the error, as the expected count
    // of 1 shows.
    Log::SetPrintLevel(LogType::Exception);
    // Three frames give a failed lookup the chance to be repeated, and it must still be reported
    // once.
    RenderFrames(3);
    Log::SetPrintLevel(LogType::Log);
    Log::Unsubscribe(subscription);
    EXPECT_GT(PixelAtWorld(renderer->ReadScreen(), *camera, {0.0f, 0.0f, -0.5f}).r, 0.5f);
    EXPECT_EQ(errors, 1);
}

TEST_F(RendererPixels, EmissionKeywordLightsAnUnlitFace) {
    Camera* camera = AddCamera({0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 0.0f});
    // Shines from behind the cube and at zero intensity. With a black base colour as well, any
    // green on the front face has to come from emission.
    AddSun({0.0f, 180.0f, 0.0f})->intensity = 0.0f;
    auto material = LitMaterial(Color::Black());
    material->SetColor("_EmissionColor", {0.0f, 0.8f, 0.0f, 1.0f});
    AddMesh(PrimitiveType::Cube, material, {0.0f, 0.0f, 0.0f});
    RenderFrames();
    EXPECT_LT(PixelAtWorld(renderer->ReadScreen(), *camera, {0.0f, 0.0f, -0.5f}).g, 0.05f) << "emission is off without the keyword";
    // Enabled on a material that has already been drawn, so the renderer must switch to the
    // emissive variant between frames.
    material->EnableKeyword("_EMISSION");
    RenderFrames();
    EXPECT_GT(PixelAtWorld(renderer->ReadScreen(), *camera, {0.0f, 0.0f, -0.5f}).g, 0.7f);
}

// A renderer's emission above 1 adds on top of the lit colour: a coloured, lit face turns white,
// while its neighbour on the same material keeps its own colour.
TEST_F(RendererPixels, BrightEmissionOverrideWhitensALitFace) {
    Camera* camera = AddCamera({0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 0.0f});
    AddSun({30.0f, 0.0f, 0.0f});
    auto material = LitMaterial({0.86f, 0.36f, 0.30f, 1.0f});
    // The keyword belongs to the shared material, so both cubes run the emissive variant and
    // differ only in the emission colour they are given.
    material->EnableKeyword("_EMISSION");
    MeshRenderer* struck = AddMesh(PrimitiveType::Cube, material, {-1.2f, 0.0f, 0.0f});
    AddMesh(PrimitiveType::Cube, material, {1.2f, 0.0f, 0.0f});
    MaterialPropertyBlock block;
    // Even the smallest channel, 2.55, is far above 1, so all three reach full brightness on
    // screen whatever the base colour adds.
    block.SetColor("_EmissionColor", {3.0f, 2.85f, 2.55f, 1.0f});
    struck->SetPropertyBlock(block);
    RenderFrames();

    Texture2D image = renderer->ReadScreen();
    const Color lit = PixelAtWorld(image, *camera, {-1.2f, 0.0f, -0.5f});
    const Color plain = PixelAtWorld(image, *camera, {1.2f, 0.0f, -0.5f});
    EXPECT_GT(std::min({lit.r, lit.g, lit.b}), 0.97f);
    // The base colour's red exceeds its blue by 0.56, so a gap of 0.2 leaves room for shading.
    // Emission leaking over from the other cube would wash the gap out.
    EXPECT_GT(plain.r, plain.b + 0.2f) << "the other renderer keeps the material's colour";
}

}  // namespace Engine::Testing
