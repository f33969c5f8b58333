// Scenario benchmark of one frame of a level-like scene rendered offscreen: a 50 x 40 wall of
// 2,000 voxels (one material, per-voxel colour and texture offset overrides), 10 capsule figures
// with toon bodies and eyes, and a HUD of labels and images. Prints the CPU time spent building
// and submitting a frame (World::Frame: collection, batching, uploads, GL calls) and the draw
// calls it took, and the mesh uploads and attribute pointer calls of the frames after the first.
// Targets: at most 20 draw calls; nothing uploaded or laid out again while the scene stands still.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <GLES3/gl3.h>
#include <time.h>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/platform/App.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderPipelineAsset.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

using namespace Engine;

namespace {
/// CPU time of this thread only: llvmpipe rasterises on worker threads, which this leaves out.
double ThreadMilliseconds() {
    // This clock advances only while the calling thread runs, so time spent blocked is left out as
    // well. A reading means something only as the difference of two taken on the same thread.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // Seconds and nanoseconds are both brought to milliseconds: 2 s and 500,000 ns give 2000.5.
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

MeshRenderer* AddMesh(World& world, PrimitiveType shape, std::shared_ptr<const Material> material, glm::vec3 position,
                      glm::vec3 scale, Transform* parent = nullptr) {
    GameObject* object = world.CreateObject("Mesh", parent);
    object->AddComponent<MeshFilter>()->SetMesh(Mesh::Primitive(shape));
    auto* renderer = object->AddComponent<MeshRenderer>();
    // Callers pass the same shared pointer for many objects, so those objects share one material,
    // and differences between them have to go into a property block.
    renderer->SetSharedMaterial(std::move(material));
    // The position is an offset from the parent when there is one and a world position otherwise.
    // The scale is local in both cases, so parts attached to a figure are given in the figure's
    // own, already scaled space.
    if (parent) object->transform()->SetLocalPosition(position);
    else object->transform()->SetPosition(position);
    object->transform()->SetLocalScale(scale);
    return renderer;
}

void BuildScene(World& world) {
    GameObject* cameraObject = world.CreateObject("Camera");
    cameraObject->AddComponent<Camera>()->clearFlags = CameraClearFlags::SolidColor;
    cameraObject->transform()->SetPosition({0.0f, 8.0f, -30.0f});
    cameraObject->transform()->LookAt({0.0f, 6.0f, 10.0f});
    world.CreateObject("Sun")->AddComponent<Light>();
    // The light's object is not kept in a variable; it is found again as the last root. No other
    // root object may be created between these two lines, or the rotation would go to that one.
    world.Roots().back()->transform()->SetRotation(Math::Euler(50.0f, -30.0f, 0.0f));

    // Each call creates a new material, so call it once per look and pass the result around.
    // Calling it inside the voxel loop would give 2,000 materials instead of the one that the wall
    // is meant to share.
    auto lit = [](Color c) {
        auto m = std::make_shared<Material>(Shader::Find("Lit"));
        m->SetColor("_BaseColor", c);
        return m;
    };
    AddMesh(world, PrimitiveType::Plane, lit({0.7f, 0.7f, 0.7f, 1.0f}), {0, 0, 0}, {8, 1, 8});

    auto voxel = lit(Color::White());
    for (int i = 0; i < 2000; ++i) {
        // The index runs along a row of 50 before moving up one: voxel 1234 is column 34, row 24,
        // placed at x = 34 * 0.4 - 10 = 3.6 and y = 24 * 0.4 + 0.2 = 9.8. The scale of 0.38 is
        // slightly less than the 0.4 spacing.
        int x = i % 50, y = i / 50;
        MeshRenderer* r = AddMesh(world, PrimitiveType::Cube, voxel, {x * 0.4f - 10.0f, y * 0.4f + 0.2f, 10.0f}, glm::vec3(0.38f));
        MaterialPropertyBlock block;
        // Red follows the column, from 0.5 to 0.99, and blue the row, from 0.3 to 0.69, so no two
        // voxels have the same colour.
        block.SetColor("_BaseColor", {0.5f + 0.01f * (x % 50), 0.4f, 0.3f + 0.01f * y, 1.0f});
        // The first two numbers are the scale and the last two the offset. The offset repeats
        // every four columns and rows, which gives 16 different ones: column 34, row 24 gets (0.5,
        // 0).
        block.SetVector("_BaseMap_ST", {0.25f, 0.25f, 0.25f * (x % 4), 0.25f * (y % 4)});
        r->SetPropertyBlock(block);
    }

    // The ten figures share these three materials, made once outside the loop.
    auto body = std::make_shared<Material>(Shader::Find("Toon/Lit"));
    body->SetColor("_BaseColor", {0.3f, 0.6f, 0.9f, 1.0f});
    auto head = std::make_shared<Material>(Shader::Find("Toon/Lit"));
    auto eye = std::make_shared<Material>(Shader::Find("Eye"));
    for (int i = 0; i < 10; ++i) {
        MeshRenderer* figure = AddMesh(world, PrimitiveType::Capsule, body, {i * 2.0f - 9.0f, 1.0f, 2.0f}, glm::vec3(0.6f));
        Transform* root = figure->transform();
        AddMesh(world, PrimitiveType::Sphere, head, {0.0f, 1.4f, 0.0f}, glm::vec3(0.9f), root);
        for (float side : {-0.18f, 0.18f}) {
            // The eyes hang from the body, not from the head sphere, so moving the head alone
            // would leave them behind. Their negative z puts them on the side that faces the
            // camera at z = -30.
            MeshRenderer* e = AddMesh(world, PrimitiveType::Sphere, eye, {side, 1.5f, -0.4f}, glm::vec3(0.25f), root);
            MaterialPropertyBlock block;
            block.SetVector("_PupilDirection", {0.0f, 0.0f, -1.0f, 0.0f});
            // The radius grows from 0.25 on the first figure to 0.52 on the last, so the eyes need
            // different property blocks from figure to figure while both eyes of one figure match.
            block.SetFloat("_PupilRadius", 0.25f + 0.03f * i);
            e->SetPropertyBlock(block);
        }
    }

    GameObject* canvas = world.CreateObject("HUD");
    canvas->AddComponent<Canvas>();
    const char* labels[] = {"LEVEL 12", "Score 12345", "TAP TO SHOOT"};
    for (int i = 0; i < 3; ++i) {
        GameObject* label = world.CreateObject("Label", canvas->transform());
        auto* rect = label->AddComponent<RectTransform>();
        // The three rows sit at y = 400, 100 and -200; each icon below repeats its label's height,
        // 300 to the left.
        rect->anchoredPosition = {0.0f, 400.0f - 300.0f * i};
        rect->sizeDelta = {600.0f, 100.0f};
        auto* text = label->AddComponent<Text>();
        text->text = labels[i];
        text->fontSize = 48;
        GameObject* icon = world.CreateObject("Icon", canvas->transform());
        auto* iconRect = icon->AddComponent<RectTransform>();
        iconRect->anchoredPosition = {-300.0f, 400.0f - 300.0f * i};
        icon->AddComponent<Image>()->color = {1.0f, 0.8f, 0.2f, 0.8f};
    }
}
}  // namespace

int main() {
    App app;
    AppSettings settings;
    settings.mode = AppMode::Offscreen;
    settings.width = 720;
    settings.height = 1280;
    settings.pace = false;
    std::string error;
    // The GL context has to exist before the renderer and the scene are set up, so a failed start
    // ends the program here with exit code 1.
    if (!app.Start(settings, error)) {
        std::fprintf(stderr, "RenderBench: no offscreen GL context: %s\n", error.c_str());
        return 1;
    }
    World world;
    world.headless = false;
    Renderer& renderer = world.AddSystem<Renderer>();
    BuildScene(world);
    // The counts of voxels, figures and cascades are written into this line by hand. Change them
    // together with the loops in BuildScene and the cascade count set below.
    std::printf("RenderBench: %d voxels, 10 figures, HUD at %dx%d, 2 shadow cascades\n", 2000, Screen::width(), Screen::height());
    // llvmpipe rasterises on the CPU inside the GL calls, so the second run shrinks the pixels
    // (render scale 0.1, 256 shadow map) to show what building and submitting costs by itself.
    struct Run {
        const char* name;
        float renderScale;
        int shadowResolution;
    };
    // Both runs draw the same world with the same renderer; only the pipeline asset is replaced,
    // so differences come from the render scale and the shadow map size.
    for (Run run : {Run{"full resolution", 1.0f, 2048}, Run{"pixels shrunk", 0.1f, 256}}) {
        auto asset = std::make_shared<RenderPipelineAsset>();
        asset->shadowCascadeCount = 2;
        asset->shadowDistance = 60.0f;
        asset->renderScale = run.renderScale;
        asset->mainLightShadowmapResolution = run.shadowResolution;
        GraphicsSettings::SetRenderPipelineAsset(asset);
        // Warm-up: shaders compile and meshes upload on first use.
        for (int i = 0; i < 5; ++i) app.Frame(world, 1.0f / 60.0f);

        constexpr int kFrames = 60;
        std::vector<double> submit, total, thread;
        for (int i = 0; i < kFrames; ++i) {
            auto start = std::chrono::steady_clock::now();
            double threadStart = ThreadMilliseconds();
            // The measured loop calls the world directly instead of going through the app as the
            // warm-up does, so that the clocks can be read between submitting the frame and
            // finishing it.
            world.Frame(1.0f / 60.0f);
            thread.push_back(ThreadMilliseconds() - threadStart);
            auto submitted = std::chrono::steady_clock::now();
            renderer.FinishFrame();
            // glFinish blocks until the GL work is done, so the second wall time includes
            // rasterising. It has to stay after the "submitted" reading, or the submit figure
            // would include that wait too.
            glFinish();
            auto finished = std::chrono::steady_clock::now();
            submit.push_back(std::chrono::duration<double, std::milli>(submitted - start).count());
            total.push_back(std::chrono::duration<double, std::milli>(finished - start).count());
        }
        // Sorting puts the minimum first, the maximum last and the median in the middle. Each list
        // is sorted by itself, so the same index no longer means the same frame across the three.
        // With 60 samples the median is taken at index 30, the upper of the two middle values.
        std::sort(submit.begin(), submit.end());
        std::sort(total.begin(), total.end());
        std::sort(thread.begin(), thread.end());
        // Read once after the loop, so the numbers taken from it are not medians over the 60
        // frames, unlike the times above.
        const RenderStats& stats = renderer.Stats();
        std::printf("  %s: build + submit one frame: main-thread CPU median %.2f ms; wall median %.2f ms (min %.2f, max %.2f); "
                    "with GPU finish %.2f ms\n",
                    run.name, thread[kFrames / 2], submit[kFrames / 2], submit.front(), submit.back(), total[kFrames / 2]);
        std::printf("    renderer's own preparation (collect, cull, sort, pack; no GL) %.2f ms\n", stats.prepareMilliseconds);
        std::printf("    draw calls %d (shadow %d, ui %d), instances %d, triangles %d; target <= 20: %s\n", stats.drawCalls,
                    stats.shadowDrawCalls, stats.uiDrawCalls, stats.instances, stats.triangles,
                    stats.drawCalls <= 20 ? "met" : "MISSED");
        // Both maxima must be 0 for the target to count as met; one upload or one attribute call
        // in a counted frame is enough to miss it.
        std::printf("    per frame after the first: mesh uploads %d, attribute pointer calls %d; target 0 for a static scene: %s\n",
                    renderer.RunStats().maxMeshUploads, renderer.RunStats().maxAttributePointers,
                    renderer.RunStats().maxMeshUploads == 0 && renderer.RunStats().maxAttributePointers == 0 ? "met" : "MISSED");
        std::printf("    draw calls max %d over %d frames\n", renderer.RunStats().maxDrawCalls, renderer.RunStats().frames);
    }
    // A missed target is only printed. The exit code stays 0, so a script has to read the output
    // to notice it.
    return 0;
}
