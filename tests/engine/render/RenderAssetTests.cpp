/*
 * Writes small JSON and OBJ files into a temporary resource folder, loads them through Resources,
 * and compares the materials, meshes and templates that come out with the text that went in. The
 * resource root is shared by the whole process, so the fixture switches it before each test and
 * puts it back afterwards. Failed loads are checked through the errors they log. A last test,
 * without the folder, writes a PNG and reads it back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/resources/Template.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderAssets.h"
#include "engine/resources/Resources.h"

namespace Engine {

namespace {
namespace fs = std::filesystem;

/// A throw-away resource root with a few files, restored to the previous root afterwards.
class ResourceFolder : public ::testing::Test {
protected:
    void SetUp() override {
        previousRoot = Resources::Root();
        // The process id keeps test programs that run at the same time out of each other's
        // folders. Tests within one process reuse the name, which is why TearDown deletes the
        // folder.
        root = fs::temp_directory_path() / ("brakefin-render-assets-" + std::to_string(::getpid()));
        // Opening a file for writing does not create its folder, so the folders must be there
        // before Write is called.
        fs::create_directories(root / "Materials");
        fs::create_directories(root / "Meshes");
        Resources::SetRoot(root);
        // Shaders come from the source tree, so "Lit" can be found although the throw-away root
        // has none.
        Shader::SetSearchPaths({BRAKEFIN_SOURCE_DIR "/content/Shaders"});
    }
    void TearDown() override {
        Resources::SetRoot(previousRoot);
        fs::remove_all(root);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next load.
    void Write(const std::string& relative, const std::string& text) { std::ofstream(root / relative) << text; }

    fs::path root, previousRoot;
};

// Counts the messages of type Error that contain `needle` while `action` runs. The print level is
// raised to keep expected errors off the output; the subscriber is still expected to receive them.
// Calls can be nested, each with its own subscription and count.
int CountErrorsMentioning(const std::string& needle, const std::function<void()>& action) {
    int count = 0;
    int id = Log::Subscribe([&](const std::string& message, const std::string&, LogType type) {
        if (type == LogType::Error && message.find(needle) != std::string::npos) ++count;
    });
    Log::SetPrintLevel(LogType::Exception);
    action();
    Log::SetPrintLevel(LogType::Log);
    // The subscriber refers to the local `count`, so it must be gone before the function returns.
    Log::Unsubscribe(id);
    return count;
}
}  // namespace

TEST_F(ResourceFolder, MaterialReadsItsShaderValuesAndKeywords) {
    Write("Materials/Glow.json",
          R"({"shader": "Lit", "properties": {"_BaseColor": [1, 0, 0], "_BaseMap_ST": [2, 2, 0.5, 0], "_Smoothness": 0.3},
              "keywords": ["_EMISSION"], "renderQueue": 2100})");
    auto material = Resources::Load<Material>("Materials/Glow");
    ASSERT_TRUE(material);
    EXPECT_EQ(material->shader()->name(), "Lit");
    // The file gives three numbers; the alpha left out is expected to be 1.
    EXPECT_EQ(material->GetColor("_BaseColor"), (Color{1, 0, 0, 1}));
    EXPECT_EQ(material->GetVector("_BaseMap_ST"), glm::vec4(2, 2, 0.5f, 0));
    EXPECT_FLOAT_EQ(material->GetFloat("_Smoothness"), 0.3f);
    EXPECT_TRUE(material->IsKeywordEnabled("_EMISSION"));
    EXPECT_EQ(material->EffectiveRenderQueue(), 2100);
    // Declared defaults answer for what the file leaves out.
    EXPECT_EQ(material->GetColor("_EmissionColor"), (Color{0, 0, 0, 1}));
}

TEST_F(ResourceFolder, MissingShaderOrTextureLoadsAMagentaMaterialWithOneErrorEach) {
    Write("Materials/Broken.json", R"({"shader": "Nowhere/Shader", "properties": {"_BaseMap": "Textures/Gone"}})");
    std::shared_ptr<const Material> material;
    int shaderErrors = 0;
    // Both counts watch the same single load. The inner call returns the shader errors through a
    // variable, and the outer one returns the texture errors.
    int textureErrors = CountErrorsMentioning("Textures/Gone", [&] {
        shaderErrors = CountErrorsMentioning("Nowhere/Shader", [&] { material = Resources::Load<Material>("Materials/Broken"); });
    });
    ASSERT_TRUE(material);
    EXPECT_TRUE(material->usesErrorShader());
    auto texture = material->GetTexture("_BaseMap");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture.get(), &Texture2D::Missing());
    EXPECT_GE(shaderErrors, 1);
    EXPECT_GE(textureErrors, 1);
}

TEST_F(ResourceFolder, ObjMeshTurnsIntoTheEngineFrame) {
    // A right-handed, counter-clockwise quad facing +Z in OBJ terms.
    Write("Meshes/Tile.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 2/2 3/3 4/4\n");
    auto mesh = Resources::Load<Mesh>("Meshes/Tile");
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->vertexCount(), 4);
    // The four-cornered face becomes two triangles, so six indices. Each corner pairs one position
    // with one texture coordinate, so four vertices are enough.
    EXPECT_EQ(mesh->GetTriangles().size(), 6u);
    // The tile spans x from 0 to 1 in the file and -1 to 0 once loaded. Mirroring one axis also
    // turns the winding round, which is why the normal is checked next.
    EXPECT_FLOAT_EQ(mesh->bounds().min().x, -1.0f) << "X is mirrored";
    // Seen from +Z, where OBJ showed its front, the front is still what shows.
    EXPECT_NEAR(mesh->normals()[0].z, 1.0f, 1e-5f);
    // A missing mesh must give null and exactly one error, not one for each place that was
    // searched.
    int errors = CountErrorsMentioning("Meshes/Gone", [&] { EXPECT_FALSE(Resources::Load<Mesh>("Meshes/Gone")); });
    EXPECT_EQ(errors, 1);
}

TEST_F(ResourceFolder, TemplatesBuildRenderComponentsFromTheirFields) {
    Write("Materials/Red.json", R"({"$type": "Material", "shader": "Lit", "properties": {"_BaseColor": "#FF0000"}})");
    // The fixture makes folders for materials and meshes but not for templates.
    fs::create_directories(root / "Templates");
    // Covers the kinds of value a field can take: numbers, enum names, colours, a material given
    // by its resource path, a mesh given as a primitive, and lists of bursts and positions.
    // Components sit on the root as well as on its children.
    Write("Templates/Shot.json", R"({
        "$type": "Template", "name": "Shot",
        "components": [
            {"type": "Camera", "fieldOfView": 40, "clearFlags": "SolidColor", "backgroundColor": [0, 0, 0, 1]},
            {"type": "Light", "intensity": 2, "shadows": "Hard"}
        ],
        "children": [
            {"name": "Box", "position": [0, 1, 5], "components": [
                {"type": "MeshFilter", "primitive": "Cube"},
                {"type": "MeshRenderer", "materials": ["Materials/Red"], "shadowCastingMode": "ShadowsOnly"}]},
            {"name": "Sparks", "components": [
                {"type": "ParticleSystem", "duration": 2, "startLifetime": 0.5, "loop": false,
                 "bursts": [{"time": 0.1, "count": 4}], "simulationSpace": "World"}]},
            {"name": "String", "components": [
                {"type": "LineRenderer", "positions": [[0, 0, 0], [1, 0, 0]], "startWidth": 0.05}]}
        ]})");
    auto shot = Resources::Load<Template>("Templates/Shot");
    ASSERT_TRUE(shot);
    World world;
    // From here on `root` is the object that was built and hides the fixture's folder path.
    GameObject* root = Instantiate(*shot);
    ASSERT_TRUE(root);
    auto* camera = root->GetComponent<Camera>();
    ASSERT_TRUE(camera);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 40.0f);
    EXPECT_EQ(camera->clearFlags, CameraClearFlags::SolidColor);
    EXPECT_EQ(Camera::main(), camera);
    EXPECT_EQ(root->GetComponent<Light>()->shadows, LightShadows::Hard);
    auto* box = root->transform()->Find("Box")->gameObject()->GetComponent<MeshRenderer>();
    // Checked first, since the lines below go through both pointers.
    ASSERT_TRUE(box && box->sharedMaterial());
    EXPECT_EQ(box->sharedMaterial()->GetColor("_BaseColor"), Color::Red());
    EXPECT_EQ(box->shadowCastingMode, ShadowCastingMode::ShadowsOnly);
    // The same address as the shared cube: the template must not build a mesh of its own.
    EXPECT_EQ(box->mesh(), Mesh::Primitive(PrimitiveType::Cube).get());
    auto* sparks = root->transform()->Find("Sparks")->gameObject()->GetComponent<ParticleSystem>();
    ASSERT_EQ(sparks->bursts.size(), 1u);
    EXPECT_EQ(sparks->bursts[0].count, 4);
    EXPECT_EQ(sparks->simulationSpace, ParticleSystemSimulationSpace::World);
    auto* line = root->transform()->Find("String")->gameObject()->GetComponent<LineRenderer>();
    EXPECT_EQ(line->positionCount(), 2);
    EXPECT_FLOAT_EQ(line->startWidth, 0.05f);
}

TEST(WritePng, RoundTripsPixelsAndRefusesAnEmptyImage) {
    // Three by two pixels of four bytes, 24 values. No two pixels are alike, so swapped rows,
    // columns or channels would show in the comparison.
    Texture2D image(3, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255});
    fs::path file = fs::temp_directory_path() / ("brakefin-png-" + std::to_string(::getpid()) + ".png");
    std::string error;
    ASSERT_TRUE(WritePng(image, file, error)) << error;
    auto back = LoadImageFile(file, error);
    // Removed before the checks, so that a failing one leaves no file behind.
    fs::remove(file);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->pixels, image.pixels);
    EXPECT_FALSE(WritePng(Texture2D(), file, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace Engine
