/*
 * Renders small scenes offscreen and checks how few draw calls and uploads they take, using the
 * renderer's statistics. Several tests then read pixels back, because merging must not move or
 * recolour anything. Two of the tests that go through a table of cases build a new world and
 * renderer for each case, so no object from one is drawn in the next. The test of the run
 * statistics is plain counting and renders nothing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/render/LineRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/engine/render/OffscreenFixture.h"

namespace Engine::Testing {

class RendererBatching : public OffscreenFixture {
public:
    /// Main-pass draws of the last frame: everything but the shadow and UI passes.
    int SceneDrawCalls() const {
        const RenderStats& stats = renderer->Stats();
        return stats.drawCalls - stats.shadowDrawCalls - stats.uiDrawCalls;
    }

    /// A cube of its own (not the shared primitive), as game code builds one-off meshes.
    MeshRenderer* AddOwnCube(std::shared_ptr<const Material> material, glm::vec3 position, glm::vec3 eulerDegrees) {
        MeshRenderer* r = AddMesh(PrimitiveType::Cube, std::move(material), position, glm::vec3(0.8f));
        // Replaces the shared cube that AddMesh put in. Cubes made here look alike but are
        // separate Mesh objects, so they cannot be grouped by having the same mesh.
        r->GetComponent<MeshFilter>()->SetMesh(Mesh::CreatePrimitive(PrimitiveType::Cube));
        r->transform()->SetEulerAngles(eulerDegrees);
        return r;
    }
};

TEST_F(RendererBatching, AStaticSceneUploadsNothingAndSetsNoLayoutAfterTheFirstFrame) {
    AddCamera({0.0f, 3.0f, -8.0f}, {0.0f, 0.0f, 0.0f});
    AddSun({50.0f, -30.0f, 0.0f});
    AddMesh(PrimitiveType::Plane, LitMaterial({0.7f, 0.7f, 0.7f, 1.0f}), {0.0f, 0.0f, 0.0f});
    // Each LitMaterial call makes a new material, so the spheres share a mesh and a colour but not
    // a material object.
    for (int i = 0; i < 4; ++i) AddMesh(PrimitiveType::Sphere, LitMaterial(Color::Red()), {i - 1.5f, 1.0f, 0.0f}, glm::vec3(0.5f));
    auto* procedural = AddOwnCube(LitMaterial(Color::Green()), {0.0f, 2.0f, 1.0f}, {0.0f, 30.0f, 0.0f});
    AddOwnCube(LitMaterial(Color::Green()), {1.5f, 2.0f, 1.0f}, {0.0f, 60.0f, 0.0f});
    auto* line = world->CreateObject("Line")->AddComponent<LineRenderer>();
    line->SetSharedMaterial(std::make_shared<Material>(Shader::Find("Particles/Unlit")));
    line->SetPositionCount(2);
    line->SetPosition(0, {-2.0f, 0.5f, -1.0f});
    line->SetPosition(1, {2.0f, 0.5f, -1.0f});

    RenderFrames();
    // The first frame must upload something; otherwise the zeros below would prove nothing about
    // the counters.
    EXPECT_GT(renderer->Stats().meshUploads, 0);
    EXPECT_GT(renderer->Stats().attributePointers, 0);
    for (int frame = 2; frame <= 4; ++frame) {
        RenderFrames();
        EXPECT_EQ(renderer->Stats().meshUploads, 0) << "frame " << frame;
        EXPECT_EQ(renderer->Stats().attributePointers, 0) << "frame " << frame;
    }
    // The first frame did upload, so a maximum of 0 over the run means that frame is left out of
    // it.
    EXPECT_EQ(renderer->RunStats().maxMeshUploads, 0);
    EXPECT_EQ(renderer->RunStats().maxAttributePointers, 0);

    // What changes goes up again, and only that.
    line->SetPosition(1, {2.0f, 1.0f, -1.0f});
    RenderFrames();
    EXPECT_EQ(renderer->Stats().meshUploads, 1) << "the moved line";
    procedural->transform()->SetPosition({0.0f, 2.5f, 1.0f});
    RenderFrames();
    // Moving one of the two green cubes changes the mesh they are merged into, which goes up once
    // as a whole.
    EXPECT_EQ(renderer->Stats().meshUploads, 1) << "the merged one-off cubes";
    RenderFrames();
    // A change costs one frame; the next is back to no uploads.
    EXPECT_EQ(renderer->Stats().meshUploads, 0);
}

TEST(RenderRunStats, MedianAndFramesOverTheBudgetComeFromTheDrawCallCounts) {
    struct Case {
        std::vector<int> framesByDrawCalls;  // [n]: frames with n draw calls
        int median, overTwenty;
    };
    // The fourth case has entries up to 21 draws but no frames, so both results must be 0. The
    // last has three frames of 12 draws and one each of 21 and 22: in order 12, 12, 12, 21, 22, so
    // the median is 12 and two frames are over 20.
    const Case cases[] = {
        {{}, 0, 0},
        {{0, 0, 0, 1}, 3, 0},
        {{0, 2, 0, 1}, 1, 0},                                    // 1, 1, 3
        {std::vector<int>(22, 0), 0, 0},                         // no frame counted
        {[] { std::vector<int> v(23, 0); v[12] = 3; v[21] = 1; v[22] = 1; return v; }(), 12, 2},
    };
    for (const Case& c : cases) {
        RenderRunStats run;
        run.framesByDrawCalls = c.framesByDrawCalls;
        // The total is a field of its own and must agree with the counts, so it is summed from
        // them here.
        for (int n : c.framesByDrawCalls) run.frames += n;
        EXPECT_EQ(run.MedianDrawCalls(), c.median) << run.frames << " frames";
        EXPECT_EQ(run.FramesOverDrawCalls(20), c.overTwenty) << run.frames << " frames";
    }
}

TEST_F(RendererBatching, MaterialsSplitBatchesOnlyWhereTheirUniformsDiffer) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Material>(int i)> material;  // for cube i of three
        std::function<void(MeshRenderer&)> dress;
        int sceneDraws;
    };
    auto checker = std::make_shared<Texture2D>(2, 2);
    const Color colors[3] = {Color::Red(), Color::Green(), Color::Blue()};
    // Three cubes that differ in base colour alone need one draw. A texture on the third splits it
    // off, which makes two. An override of a value that the program does not read must not split
    // anything, so that case is back to one.
    const Case cases[] = {
        {"base colours differ (an instance input)", [&](int i) { return LitMaterial(colors[i]); }, nullptr, 1},
        {"one material has a texture of its own",
         [&](int i) {
             auto m = LitMaterial(colors[i]);
             if (i == 2) m->SetTexture("_BaseMap", checker);
             return m;
         },
         nullptr, 2},
        {"an override the program does not read",
         [&](int i) { return LitMaterial(colors[i]); },
         [](MeshRenderer& r) {
             MaterialPropertyBlock block;
             block.SetColor("_EmissionColor", Color::White());
             r.SetPropertyBlock(block);
         },
         1},
    };
    for (const Case& c : cases) {
        // The old world is destroyed before the next is made, and `renderer` is fetched again
        // because it pointed into the old one. The camera is new for each case too.
        world.reset();
        world = std::make_unique<World>();
        world->headless = false;
        renderer = &world->AddSystem<Renderer>();
        Camera* camera = AddCamera({0.0f, 0.0f, -6.0f}, {0.0f, 0.0f, 0.0f});
        AddSun({0.0f, 0.0f, 0.0f});
        for (int i = 0; i < 3; ++i) {
            MeshRenderer* r = AddMesh(PrimitiveType::Cube, c.material(i), {(i - 1) * 1.5f, 0.0f, 0.0f});
            // `dress` is null in the cases without an override, and calling an empty std::function
            // throws.
            if (c.dress) c.dress(*r);
        }
        RenderFrames();
        EXPECT_EQ(SceneDrawCalls(), c.sceneDraws) << c.name;
        // Each cube still shows its own colour.
        const Texture2D image = renderer->ReadScreen();
        // The cubes are one unit wide, so z = -0.5 is the middle of the face towards the camera.
        // The pixels read belong to the cubes at x = -1.5 and x = 0, not to the one that may carry
        // the texture.
        const Color left = PixelAtWorld(image, *camera, {-1.5f, 0.0f, -0.5f});
        const Color middle = PixelAtWorld(image, *camera, {0.0f, 0.0f, -0.5f});
        // The limits are wide because lighting scales the colour; they tell which cube is which,
        // not the exact shade.
        EXPECT_GT(left.r, 0.5f) << c.name;
        EXPECT_LT(left.g, 0.2f) << c.name;
        EXPECT_GT(middle.g, 0.5f) << c.name;
        EXPECT_LT(middle.r, 0.2f) << c.name;
    }
}

TEST_F(RendererBatching, OneOffSmallMeshesOfOneMaterialDrawInOneCallWhereTheyStand) {
    Camera* camera = AddCamera({0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f});
    AddSun({0.0f, 0.0f, 0.0f});
    auto red = LitMaterial(Color::Red());
    // Every cube has its own place and turn, from 0 to 70 degrees, so a merge that mixed up
    // transforms would move cubes off the points sampled below. They stand 1.2 apart and are 0.8
    // wide.
    for (int i = 0; i < 8; ++i) AddOwnCube(red, {(i - 3.5f) * 1.2f, (i % 2) * 1.5f, 0.0f}, {0.0f, 10.0f * i, 0.0f});
    AddOwnCube(LitMaterial(Color::Green()), {0.0f, -2.5f, 0.0f}, {0.0f, 0.0f, 0.0f});
    RenderFrames();
    EXPECT_EQ(SceneDrawCalls(), 2) << "eight red cubes merged, the green one alone";
    const Texture2D image = renderer->ReadScreen();
    for (int i = 0; i < 8; ++i) {
        // The cube reaches at least 0.4 from its centre at any turn about the vertical axis, so z
        // = -0.3 lies just inside its front whatever its angle.
        const Color c = PixelAtWorld(image, *camera, {(i - 3.5f) * 1.2f, (i % 2) * 1.5f, -0.3f});
        EXPECT_GT(c.r, 0.5f) << "cube " << i;
        EXPECT_LT(c.g, 0.2f) << "cube " << i;
    }
    EXPECT_GT(PixelAtWorld(image, *camera, {0.0f, -2.5f, -0.3f}).g, 0.5f);
    // The upper row ends at 1.5 + 0.4 = 1.9, so y = 3 should show the background, whose brightness
    // as set is 0.2 / 3, about 0.07.
    EXPECT_LT(Brightness(PixelAtWorld(image, *camera, {0.0f, 3.0f, 0.0f})), 0.3f) << "nothing drawn between the rows";
}

TEST_F(RendererBatching, ATransparentDrawJoinsAnEarlierOneOnlyPastDrawsThatShareNoPixelWithIt) {
    struct Case {
        const char* name;
        glm::vec3 between;  // where the quad of the other material stands
        int sceneDraws;
    };
    // The near quad spans x from 1.5 to 2.5 at distance 5, or 0.3 to 0.5 per unit of distance. In
    // the second case the other quad spans 1.1 to 2.1 at distance 6, or 0.18 to 0.35. They
    // overlap, so the near glow must be drawn after it, in a third call. In the first case the
    // other quad is above, and the two glows can share a draw.
    const Case cases[] = {
        {"the other quad is apart on screen", {0.0f, 1.5f, 1.0f}, 2},
        {"the other quad covers the nearer one", {1.6f, 0.0f, 1.0f}, 3},
    };
    auto glow = std::make_shared<Material>(Shader::Find("Particles/Unlit"));
    auto other = std::make_shared<Material>(Shader::Find("Particles/Unlit"));
    // The texture is what keeps this material from sharing a draw with `glow`; both use the same
    // shader.
    other->SetTexture("_BaseMap", std::make_shared<Texture2D>(2, 2));
    for (const Case& c : cases) {
        world.reset();
        world = std::make_unique<World>();
        world->headless = false;
        renderer = &world->AddSystem<Renderer>();
        AddCamera({0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 0.0f});
        // Back to front: far glow, the other quad, near glow.
        AddMesh(PrimitiveType::Quad, glow, {-2.0f, 0.0f, 2.0f});
        AddMesh(PrimitiveType::Quad, other, c.between);
        // Shares its material with the far quad, but the other quad comes between them in depth
        // order.
        AddMesh(PrimitiveType::Quad, glow, {2.0f, 0.0f, 0.0f});
        RenderFrames();
        EXPECT_EQ(SceneDrawCalls(), c.sceneDraws) << c.name;
    }
}

TEST_F(RendererBatching, TextAndUntexturedImagesOfOneMaterialShareADrawAndKeepTheirLook) {
    AddCamera({0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 0.0f});
    GameObject* canvas = world->CreateObject("HUD");
    canvas->AddComponent<Canvas>();
    auto place = [&](const char* name, glm::vec2 position, glm::vec2 size) {
        GameObject* object = world->CreateObject(name, canvas->transform());
        auto* rect = object->AddComponent<RectTransform>();
        rect->anchoredPosition = position;
        rect->sizeDelta = size;
        return object;
    };
    // Image, text, image, text: each text breaks the untextured run the images make.
    place("Red", {-50.0f, 0.0f}, {20.0f, 20.0f})->AddComponent<Image>()->color = Color::Red();
    place("Label", {0.0f, 40.0f}, {120.0f, 30.0f})->AddComponent<Text>()->text = "AB";
    place("Green", {50.0f, 0.0f}, {20.0f, 20.0f})->AddComponent<Image>()->color = Color::Green();
    place("Other", {0.0f, -40.0f}, {120.0f, 30.0f})->AddComponent<Text>()->text = "CD";
    RenderFrames();
    // One draw for four elements of two kinds, although they alternate in order.
    EXPECT_EQ(renderer->Stats().uiDrawCalls, 1);
    const Texture2D image = renderer->ReadScreen();
    // Positions count from the middle of the canvas: 80 - 50 = 30, so the point is (30, 60), the
    // centre of a square 20 pixels wide.
    const Color red = PixelAt(image, {kWidth / 2.0f - 50.0f, kHeight / 2.0f});
    const Color green = PixelAt(image, {kWidth / 2.0f + 50.0f, kHeight / 2.0f});
    // Stricter than the 0.5 used for lit cubes: an image's colour should reach the screen almost
    // unchanged.
    EXPECT_GT(red.r, 0.9f);
    EXPECT_LT(red.g, 0.1f);
    EXPECT_GT(green.g, 0.9f);
    EXPECT_LT(green.r, 0.1f);
}

}  // namespace Engine::Testing
