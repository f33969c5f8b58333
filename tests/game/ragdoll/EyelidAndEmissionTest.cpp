/*
 * Checks an eyelid mesh and an emission pulse in worlds stepped by hand, then a shipped template
 * that wires eyelids and pupils together. The eyelid tests set an opening angle and read back the
 * shell built for it: a unit sphere of rings and columns about the x axis, with a wedge cut out
 * around +z. Asking the component for its mesh matters, since in a headless world that is when a
 * postponed rebuild takes place. The emission tests follow a sine wave that blends a material's
 * colour, and check that the shared material stays as it was.
 */
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/render/Material.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/ragdoll/EyePupilOrbit.h"
#include "game/ragdoll/EyelidMeshGenerator.h"
#include "game/ragdoll/MaterialEmissionPulse.h"
#include "tests/game/ragdoll/EyesTestSupport.h"

namespace {

using EyesTest::kFrame;
using Game::EyelidMeshGenerator;
using Game::MaterialEmissionPulse;

class EyelidFixture : public EyesTest::EyeWorld {
protected:
    EyelidFixture() {
        Engine::GameObject* object = world->CreateObject("Eyelid");
        // Added before the generator, which builds its mesh on being enabled and hands it to this
        // filter without waiting for a frame.
        filter = object->AddComponent<Engine::MeshFilter>();
        object->AddComponent<Engine::MeshRenderer>();
        lid = object->AddComponent<EyelidMeshGenerator>();
    }
    const Engine::Mesh& mesh() const { return *lid->mesh(); }

    Engine::MeshFilter* filter;
    EyelidMeshGenerator* lid;
};

TEST_F(EyelidFixture, BuiltWhenEnabledAndHandedToTheMeshFilter) {
    ASSERT_NE(lid->mesh(), nullptr);
    EXPECT_EQ(mesh().name, "Procedural Eyelid Mesh");
    EXPECT_EQ(filter->sharedMesh.get(), lid->mesh());
    // 16 by 32 segments need one more vertex than segments in both directions: 17 rings of 33, or
    // 561. The 512 cells hold two triangles apiece, which makes 3072 indices.
    EXPECT_EQ(mesh().vertexCount(), 17 * 33);
    EXPECT_EQ(mesh().GetTriangles().size(), 6u * 16u * 32u);
}

TEST_F(EyelidFixture, ShellLeavesTheWedgeAroundForwardUncoveredAndFacesOutward) {
    for (float opening : {0.0f, 60.0f, 180.0f, 300.0f}) {
        lid->SetOpeningAngle(opening);
        const float half = glm::radians(opening) * 0.5f;
        const auto& vertices = mesh().vertices();
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            const glm::vec3 p = vertices[i];
            ASSERT_NEAR(glm::length(p), 1.0f, 1e-5f) << "opening " << opening;
            ASSERT_EQ(mesh().normals()[i], p);
            const float off = std::hypot(p.y, p.z);
            if (off < 1e-3f) continue;  // poles on the x axis
            // Angle about x from +z, towards +y: every vertex lies outside the open wedge.
            const float fromForward = std::abs(std::atan2(p.y, p.z));
            // With an opening of 60, half is 30 degrees, so vertices must lie at least 30 degrees
            // from +z on either side; with 300 they start at 150.
            EXPECT_GE(fromForward, half - 1e-4f) << "opening " << opening << " vertex " << i;
        }
        const auto& tris = mesh().GetTriangles();
        for (std::size_t t = 0; t < tris.size(); t += 3) {
            const glm::vec3 a = vertices[tris[t]], b = vertices[tris[t + 1]], c = vertices[tris[t + 2]];
            // The sum a + b + c is three times the triangle's centre and points away from the
            // origin, so a positive dot product with the normal means the winding faces outward.
            const glm::vec3 n = glm::cross(b - a, c - a);
            if (glm::length(n) < 1e-7f) continue;  // triangles at the poles collapse
            EXPECT_GT(glm::dot(n, a + b + c), 0.0f) << "opening " << opening << " triangle " << t / 3;
        }
    }
}

TEST_F(EyelidFixture, ZeroOpeningClosesTheShellAndFullOpeningEmptiesIt) {
    lid->SetOpeningAngle(0.0f);
    const auto& v = mesh().vertices();
    for (int ring = 0; ring <= 16; ++ring)  // the seam: first and last column meet
        EXPECT_NEAR(glm::distance(v[static_cast<std::size_t>(ring * 33)], v[static_cast<std::size_t>(ring * 33 + 32)]), 0.0f, 1e-5f);
    EXPECT_NEAR(mesh().bounds().max().z, 1.0f, 1e-5f);
    EXPECT_NEAR(mesh().bounds().min().z, -1.0f, 1e-5f);

    // The angle is clamped to 360 and written back to openingAngle. No shell is left, so vertices
    // and triangles are both dropped, and the next smaller opening has to create the triangles and
    // texture coordinates again.
    lid->SetOpeningAngle(400.0f);
    EXPECT_FLOAT_EQ(lid->openingAngle, 360.0f);
    EXPECT_EQ(mesh().vertexCount(), 0);
    EXPECT_TRUE(mesh().GetTriangles().empty());

    lid->SetOpeningAngle(60.0f);  // closing again after an empty mesh rebuilds everything
    EXPECT_EQ(mesh().vertexCount(), 17 * 33);
    EXPECT_EQ(mesh().GetTriangles().size(), 6u * 16u * 32u);
    EXPECT_EQ(mesh().uv().size(), 17u * 33u);
}

TEST_F(EyelidFixture, BoundsFollowTheOpening) {
    lid->SetOpeningAngle(300.0f);  // only a 60 degree strip around -z stays
    // The strip runs from 150 to 210 degrees about x, so z on the equator stays below -0.86. The
    // maximum of 0 comes from the poles on the x axis, and the largest y is sin 150 = 0.5.
    EXPECT_NEAR(mesh().bounds().max().z, 0.0f, 1e-5f);
    EXPECT_NEAR(mesh().bounds().min().z, -1.0f, 1e-5f);
    EXPECT_NEAR(mesh().bounds().max().y, std::sin(glm::radians(30.0f)), 1e-4f);
}

TEST_F(EyelidFixture, HeadlessOpeningsWaitUntilTheMeshIsAskedFor) {
    ASSERT_TRUE(world->headless);
    // Read through the filter, because lid->mesh() would carry out the very rebuild that is
    // expected to wait.
    const unsigned built = filter->sharedMesh->version();
    for (float opening : {70.0f, 200.0f, 300.0f}) lid->SetOpeningAngle(opening);
    EXPECT_EQ(filter->sharedMesh->version(), built) << "nothing draws it, so nothing is rebuilt";
    EXPECT_NEAR(mesh().bounds().max().y, std::sin(glm::radians(30.0f)), 1e-4f) << "asked for, it shows the last opening";
    EXPECT_NE(filter->sharedMesh->version(), built);
}

TEST_F(EyelidFixture, ReopeningKeepsTrianglesAndTextureCoordinates) {
    // Copies, not references: a reference into a mesh that is refilled in place would compare the
    // new data with itself.
    const std::vector<std::uint32_t> triangles = mesh().GetTriangles();
    const std::vector<glm::vec2> uvs = mesh().uv();
    const glm::vec3 before = mesh().vertices()[40];
    lid->SetOpeningAngle(120.0f);
    EXPECT_EQ(mesh().GetTriangles(), triangles);
    EXPECT_EQ(mesh().uv(), uvs);
    EXPECT_NE(mesh().vertices()[40], before);
    // Index 34 is ring 1, column 1: u advances with the 32 azimuth segments and v with the 16
    // polar ones.
    EXPECT_EQ(mesh().uv()[33 + 1], glm::vec2(1.0f / 32.0f, 1.0f / 16.0f));
}

TEST_F(EyelidFixture, AnInvisibleChangeKeepsTheMeshButTheEndsAreExact) {
    lid->SetOpeningAngle(60.0f);
    const glm::vec3 built = mesh().vertices()[40];
    lid->SetOpeningAngle(60.1f);
    EXPECT_EQ(mesh().vertices()[40], built) << "a tenth of a degree is not rebuilt";
    lid->SetOpeningAngle(60.3f);
    EXPECT_NE(mesh().vertices()[40], built) << "drifting past the visible step rebuilds";
    lid->SetOpeningAngle(0.1f);
    lid->SetOpeningAngle(0.0f);
    const auto& seam = mesh().vertices();  // at the equator the first and last column meet
    // Ring 8 of 16 is where a gap would be widest. A shell left at 0.1 degrees would be about
    // 0.0017 apart here, far above the tolerance.
    EXPECT_NEAR(glm::distance(seam[8 * 33], seam[8 * 33 + 32]), 0.0f, 1e-5f) << "fully closed is built exactly";
    lid->SetOpeningAngle(359.9f);
    lid->SetOpeningAngle(360.0f);
    EXPECT_EQ(mesh().vertexCount(), 0) << "fully open is built exactly";
}

TEST_F(EyelidFixture, TooFewSegmentsUseTwo) {
    lid->polarSegments = 1;
    lid->azimuthSegments = -4;
    lid->Rebuild();
    EXPECT_EQ(mesh().vertexCount(), 3 * 3);
    EXPECT_EQ(mesh().GetTriangles().size(), 6u * 2u * 2u);
}

// --- emission pulse --------------------------------------------------------------------------

class EmissionFixture : public EyesTest::EyeWorld {
protected:
    EmissionFixture() : shared(std::make_shared<Engine::Material>(nullptr)) {
        shared->SetColor("_EmissionColor", Engine::Color(0.5f, 0.5f, 0.5f, 1.0f));
    }
    /// A renderer with the shared material; the pulse is added disabled so tests set it first.
    MaterialEmissionPulse* AddPulse(float period = 1.0f) {
        Engine::GameObject* object = world->CreateObject("Glow");
        renderer = object->AddComponent<Engine::MeshRenderer>();
        // The material goes on before the pulse is added, since the pulse takes its own instance
        // of it as soon as it is enabled.
        renderer->SetSharedMaterial(shared);
        auto* pulse = object->AddComponent<MaterialEmissionPulse>();
        // Disabling resets the phase, so enabling again starts the wave from -pi/2 with the chosen
        // period.
        pulse->SetEnabled(false);
        pulse->period = period;
        pulse->SetEnabled(true);
        return pulse;
    }
    Engine::Color Emission() const { return renderer->material()->GetColor("_EmissionColor"); }

    std::shared_ptr<Engine::Material> shared;
    Engine::MeshRenderer* renderer = nullptr;
};

void ExpectColor(const Engine::Color& actual, const Engine::Color& expected, const std::string& what) {
    EXPECT_NEAR(actual.r, expected.r, 1e-4f) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-4f) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-4f) << what;
    EXPECT_NEAR(actual.a, expected.a, 1e-4f) << what;
}

TEST_F(EmissionFixture, PulsesBetweenTheColoursOnItsOwnMaterialInstance) {
    MaterialEmissionPulse* pulse = AddPulse();
    ASSERT_NE(pulse->AnimatedMaterial(), nullptr);
    EXPECT_EQ(pulse->AnimatedMaterial(), renderer->material());
    EXPECT_TRUE(renderer->material()->IsKeywordEnabled("_EMISSION"));
    EXPECT_FALSE(shared->IsKeywordEnabled("_EMISSION"));
    ExpectColor(Emission(), Engine::Color(0, 0, 0, 1), "on enable");

    struct Sample { int frames; Engine::Color color; };
    // Period 1 s at 64 frames a second: a quarter period is 16 frames.
    for (Sample s : {Sample{16, {1.5f, 1.5f, 1.5f, 2.0f}}, {16, {3, 3, 3, 3}}, {16, {1.5f, 1.5f, 1.5f, 2.0f}},
                     {16, {0, 0, 0, 1}}, {8, {0.4393f, 0.4393f, 0.4393f, 1.2929f}}}) {
        Frames(s.frames);
        // The blend factor is sin(phase) / 2 + 1/2, from (0, 0, 0, 1) to (3, 3, 3, 3). Eight
        // frames into the second period the phase is -pi/4 and the factor about 0.1464, which
        // gives 0.4393 with alpha 1.2929.
        ExpectColor(Emission(), s.color, "after " + std::to_string(s.frames) + " more frames");
        EXPECT_GE(pulse->Phase(), -glm::half_pi<float>() - 1e-5f);
        EXPECT_LT(pulse->Phase(), 3.0f * glm::half_pi<float>());
    }
    ExpectColor(shared->GetColor("_EmissionColor"), Engine::Color(0.5f, 0.5f, 0.5f, 1.0f), "shared material untouched");
}

TEST_F(EmissionFixture, KeepsPulsingWhileGameTimeIsPaused) {
    AddPulse();
    world->clock.timeScale = 0.0f;
    Frames(32);
    ExpectColor(Emission(), Engine::Color(3, 3, 3, 3), "half a period of unscaled time");
}

TEST_F(EmissionFixture, ZeroPeriodRunsAsOneHundredthOfASecond) {
    AddPulse(0.0f);
    Frames(3);
    float phase = -glm::half_pi<float>();
    for (int i = 0; i < 3; ++i) {
        // With a period of 0.01 s, one frame of 1/64 s is 1.5625 turns, so more than one turn may
        // have to come off. In degrees, the second frame goes from 112.5 to 675 and needs two
        // subtractions to reach -45.
        phase += kFrame * glm::two_pi<float>() / 0.01f;
        while (phase >= 3.0f * glm::half_pi<float>()) phase -= glm::two_pi<float>();
    }
    const float x = std::sin(phase) * 0.5f + 0.5f;
    ExpectColor(Emission(), Engine::Color(3 * x, 3 * x, 3 * x, 1 + 2 * x), "period 0");
}

TEST_F(EmissionFixture, DisablingReturnsToColorA) {
    MaterialEmissionPulse* pulse = AddPulse();
    Frames(20);
    // Colour and phase are checked with no frame in between, so the reset has to happen within
    // this call.
    pulse->SetEnabled(false);
    ExpectColor(Emission(), Engine::Color(0, 0, 0, 1), "disabled");
    EXPECT_FLOAT_EQ(pulse->Phase(), -glm::half_pi<float>());
}

TEST_F(EmissionFixture, TargetRendererElsewhereIsTheOneAnimated) {
    Engine::MeshRenderer* other = AddRenderer("Other");
    other->SetSharedMaterial(shared);
    Engine::GameObject* driver = world->CreateObject("Driver");
    driver->SetActive(false);  // so the pulse first wakes with its target set
    auto* pulse = driver->AddComponent<MaterialEmissionPulse>();
    pulse->targetRenderer = other;
    driver->SetActive(true);
    Frames(32);
    ExpectColor(other->material()->GetColor("_EmissionColor"), Engine::Color(3, 3, 3, 3), "target renderer");
    EXPECT_EQ(pulse->AnimatedMaterial(), other->material());

    // A lost renderer stops the pulse quietly: nothing is said, the phase stands still and no other
    // material takes the animation over.
    EyesTest::LogCapture warnings(Engine::LogType::Warning), errors(Engine::LogType::Error);
    world->DestroyImmediate(other->gameObject());
    Frames(1);
    EXPECT_EQ(pulse->AnimatedMaterial(), nullptr);
    const float phase = pulse->Phase();
    Frames(2);
    EXPECT_EQ(pulse->Phase(), phase);
    pulse->SetEnabled(false);
    // The streamed front() is evaluated just when the check fails, so it is not called on an empty
    // list.
    EXPECT_TRUE(warnings.messages.empty()) << warnings.messages.front();
    EXPECT_TRUE(errors.messages.empty()) << errors.messages.front();
    ExpectColor(shared->GetColor("_EmissionColor"), Engine::Color(0.5f, 0.5f, 0.5f, 1.0f), "shared material untouched");
}

TEST_F(EmissionFixture, MissingRendererWarnsAndDoesNothing) {
    // In place before the component is added, so a warning raised during creation counts too. One
    // message after five frames means it is not repeated per frame.
    EyesTest::LogCapture warnings(Engine::LogType::Warning);
    auto* pulse = world->CreateObject("Bare")->AddComponent<MaterialEmissionPulse>();
    Frames(5);
    ASSERT_EQ(warnings.messages.size(), 1u);
    EXPECT_EQ(warnings.messages[0], "[MaterialEmissionPulse] Renderer が見つかりません。");
    EXPECT_EQ(pulse->AnimatedMaterial(), nullptr);
}

// --- shipped template ------------------------------------------------------------------------

TEST(EyeTemplate, PlacesWiredEyesThatSpinWhenHit) {
    Engine::Resources::SetRoot(BRAKEFIN_RESOURCE_DIR);
    Engine::World world;
    auto eyes = Engine::Resources::Load<Engine::Template>("Templates/Enemies/Eye");
    ASSERT_NE(eyes, nullptr);
    Engine::GameObject* root = Engine::Instantiate(eyes);
    auto* eye = root->GetComponent<Game::EyePupilOrbit>();
    ASSERT_NE(eye, nullptr);
    ASSERT_EQ(eye->targetRenderers.size(), 2u);
    ASSERT_EQ(eye->eyelids.size(), 2u);
    for (const auto& renderer : eye->targetRenderers) ASSERT_TRUE(renderer);
    // Checked before the first frame: the eyelid meshes must exist straight after instantiation,
    // and a reference that was not resolved would show up here as null.
    for (const auto& lid : eye->eyelids) {
        ASSERT_TRUE(lid);
        ASSERT_NE(lid->mesh(), nullptr);
        EXPECT_EQ(lid->GetComponent<Engine::MeshFilter>()->sharedMesh.get(), lid->mesh());
    }
    world.Frame(kFrame);
    eye->TriggerSpin();
    // With a half-second pulse and a one-second spin, 16 frames reach the eyelids' peak and a
    // quarter of the spin, so both are well away from rest. The checks that follow use lower
    // bounds for radius and opening.
    for (int i = 0; i < 16; ++i) world.Frame(kFrame);
    EXPECT_TRUE(eye->IsSpinning());
    Engine::MaterialPropertyBlock block;
    eye->targetRenderers[0]->GetPropertyBlock(block);
    EXPECT_NEAR(glm::length(glm::vec3(block.GetVector("_PupilDirection"))), 1.0f, 1e-5f);
    EXPECT_GT(block.GetFloat("_PupilRadius"), 0.25f);
    EXPECT_GT(eye->eyelids[0]->openingAngle, 100.0f);
}

}  // namespace
