// The companions on a real arrow in flight: the arrow's contact handling hands over to them and
// finishes what they start (lifting a reflected arrow clear, resting a tip on an obstacle).

#include "ArrowCompanionsTestSupport.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/resources/Template.h"
#include "game/arrows/Arrow.h"
#include "game/arrows/ArrowAudio.h"
#include "game/arrows/ArrowChargeEmission.h"
#include "game/arrows/ArrowObstacleImpact.h"
#include "game/arrows/ArrowReflector.h"

namespace {

using namespace ArrowCompanionsTest;
using Game::Arrow;

constexpr int kArrowLayer = 7;
constexpr int kWallLayer = 17;
constexpr float kThreshold = 0.85f;

/// Ticks the arrow from the engine's hooks the way the bow does.
class BowStandIn final : public Engine::Component {
public:
    Engine::Ref<Arrow> arrow;
    void FixedUpdate() override {
        if (arrow && !arrow->IsStuck() && !arrow->IsExpired()) arrow->ManualFixedUpdate(world()->clock.fixedDeltaTime);
    }
    void Update() override {
        if (arrow && !arrow->IsStuck() && !arrow->IsExpired()) arrow->ManualUpdate(world()->clock.deltaTime);
    }
};

class ArrowCompanionsFlightTest : public CompanionWorld {
protected:
    ArrowCompanionsFlightTest() {
        bow = world->CreateObject("Bow")->AddComponent<BowStandIn>();
        levelRoot = world->CreateObject("Level")->transform();
    }

    /// A tipless arrow flying straight (no gravity) along +Z, with the given companions set up by
    /// `configure` before `Setup` finds them.
    Arrow* MakeArrow(const std::function<void(Engine::GameObject&)>& configure) {
        Engine::GameObject* object = world->CreateObject("Arrow");
        object->SetLayer(kArrowLayer);
        auto* capsule = object->AddComponent<Engine::CapsuleCollider>();
        capsule->SetRadius(0.03f);
        capsule->SetHeight(0.6f);
        // Axis 2 is Z, which lays the capsule along the direction of flight.
        capsule->SetDirection(2);
        object->AddComponent<Engine::RigidBody>()->SetMass(0.1f);
        auto* arrow = object->AddComponent<Arrow>();
        arrow->gravityScale = 0.0f;
        // By default the arrow sticks to nothing, leaving contacts to the companions. A test that
        // wants sticking sets the mask in `configure`.
        arrow->hitLayerMask = 0;
        configure(*object);
        arrow->Setup();
        arrow->SetLevelRoot(levelRoot);
        bow->arrow = arrow;
        return arrow;
    }
    // Nocking comes before activation, as with a real shot. The quaternion takes w first, so (1,
    // 0, 0, 0) is the identity and the arrow faces +Z. The default charge of 0 is below the
    // threshold, giving an uncharged shot.
    void Fire(Arrow* arrow, float speed, float chargeT = 0.0f) {
        arrow->Nock({0, 1, 0}, glm::quat(1, 0, 0, 0));
        arrow->Activate({0, 1, 0}, glm::quat(1, 0, 0, 0), {0, 0, speed}, chargeT, kThreshold);
    }
    // `scale` is the share of speed kept after the bounce: 1 sends the arrow back as fast as it
    // came.
    Game::ArrowReflector* AddReflector(Engine::GameObject& object, float scale) {
        auto* reflector = object.AddComponent<Game::ArrowReflector>();
        reflector->reflectLayerMask = Engine::LayerMask::Of(kWallLayer);
        reflector->reflectVelocityScale = scale;
        reflector->reflectClips = {reflectClip};
        return reflector;
    }

    BowStandIn* bow = nullptr;
    Engine::Transform* levelRoot = nullptr;
    std::shared_ptr<const Engine::AudioClip> reflectClip = Engine::Resources::Load<Engine::AudioClip>("Sounds/ArrowReflect");
    std::shared_ptr<const Engine::AudioClip> hitClip = Engine::Resources::Load<Engine::AudioClip>("Sounds/ArrowObstacleHit");
    std::shared_ptr<const Engine::AudioClip> stickClip = Engine::Resources::Load<Engine::AudioClip>("Sounds/ArrowStick");
};

TEST_F(ArrowCompanionsFlightTest, ReflectedArrowTurnsBackAtHalfSpeedLiftedClearAndFliesWithoutContacts) {
    // The shipped reflective wall, 0.3 thick: its face is at z = 3.85.
    Engine::GameObject* wall =
        Engine::Instantiate(Engine::Resources::Load<Engine::Template>("Templates/Obstacles/ReflectiveWall"), levelRoot);
    wall->transform()->SetPosition({0, 1, 4});
    Game::ArrowReflector* reflector = nullptr;
    Arrow* arrow = MakeArrow([&](Engine::GameObject& o) {
        reflector = AddReflector(o, 0.5f);
        // The template decides this wall's layer, so the mask is looked up by layer name and
        // replaces the one set by `AddReflector`.
        reflector->reflectLayerMask = Engine::LayerMask::GetMask({"Reflect"});
    });
    Engine::ContactPoint contact;
    // The probe records the physics contact independently of the arrow, giving the test a point
    // and normal to compare the lifted position with.
    arrow->gameObject()->AddComponent<ContactProbe>()->onEnter = [&](const Engine::Collision& c) {
        contact = c.GetContact(0);
    };
    Fire(arrow, 20.0f);
    // At 20 m/s the arrow needs a little under 0.2 s to reach the wall, so the limit of 1 s only
    // ends a failed run.
    ASSERT_TRUE(RunUntil([&] { return reflector->HasReflected(); }, 1.0f));

    EXPECT_NEAR(glm::distance(arrow->Body()->velocity(), glm::vec3(0, 0, -10)), 0.0f, 1e-3f);
    EXPECT_NEAR(arrow->transform()->forward().z, -1.0f, 1e-4f);
    EXPECT_NEAR(contact.point.z, 3.85f, 0.15f) << "struck the wall face";
    // The normal points back along -Z, so the arrow ends up around z = 3.85 - 1.5 = 2.35, facing
    // away from the wall.
    EXPECT_NEAR(glm::distance(arrow->transform()->position(), contact.point + 1.5f * contact.normal), 0.0f, 1e-4f)
        << "lifted 1.5 off the contact along its normal";
    // The collider is switched off by the reflection, so the arrow cannot touch the wall again on
    // its way out.
    EXPECT_FALSE(arrow->MainCollider()->enabled());
    EXPECT_FALSE(arrow->IsStuck());
    EXPECT_EQ(OneShotsOf(reflectClip).size(), 1u);

    Run(0.2f);
    EXPECT_NEAR(arrow->Body()->velocity().z, -10.0f, 1e-3f) << "flies on untouched";
}

// A shot reflects once. A later contact on a reflecting layer must restore the flight velocity and
// switch the collider off again, instead of bouncing or stopping the arrow.
TEST_F(ArrowCompanionsFlightTest, ASecondReflectLayerContactIsPassedThrough) {
    MakeWall({0, 1, 4}, {3, 3, 0.4f}, kWallLayer);
    Game::ArrowReflector* reflector = nullptr;
    Arrow* arrow = MakeArrow([&](Engine::GameObject& o) { reflector = AddReflector(o, 1.0f); });
    Fire(arrow, 20.0f);
    ASSERT_TRUE(RunUntil([&] { return reflector->HasReflected(); }, 1.0f));

    // Something switched the collider back on and a second reflective wall stands in the way.
    MakeWall({0, 1, 0}, {3, 3, 0.4f}, kWallLayer);
    arrow->MainCollider()->SetEnabled(true);
    float startZ = arrow->transform()->position().z;
    Run(0.3f);
    // From about z = 2.3 the arrow covers 20 x 0.3 = 6 units and should end near -3.7, so -1 is a
    // loose bound that still lies behind the wall.
    EXPECT_LT(arrow->transform()->position().z, -1.0f) << "went through from z " << startZ;
    EXPECT_NEAR(glm::distance(arrow->Body()->velocity(), glm::vec3(0, 0, -20)), 0.0f, 1e-2f);
    EXPECT_FALSE(arrow->MainCollider()->enabled());
    EXPECT_EQ(OneShotsOf(reflectClip).size(), 1u) << "no second reflection";
}

TEST_F(ArrowCompanionsFlightTest, ReflectionTakesBackThePushOnADynamicWallWhenAsked) {
    // Runs one full shot against a movable box and returns the box's speed. Arrow and box are both
    // destroyed at the end, so that the second shot meets the same starting conditions.
    auto wallSpeedAfterReflection = [&](bool cancel) {
        Engine::GameObject* wall = MakeWall({0, 1, 4}, {1, 1, 0.4f}, kWallLayer, 0.3f);
        Game::ArrowReflector* reflector = nullptr;
        Arrow* arrow = MakeArrow([&](Engine::GameObject& o) { reflector = AddReflector(o, 1.0f); });
        arrow->cancelReflectRecoil = cancel;
        Fire(arrow, 30.0f);
        // A fatal assertion cannot be used in a lambda that returns a value, so a missed
        // reflection is recorded and the shot carries on.
        EXPECT_TRUE(RunUntil([&] { return reflector->HasReflected(); }, 1.0f));
        world->Frame(kFrame);
        float speed = glm::length(wall->GetComponent<Engine::RigidBody>()->velocity());
        Engine::DestroyImmediate(arrow->gameObject());
        Engine::DestroyImmediate(wall);
        return speed;
    };
    float pushed = wallSpeedAfterReflection(false);
    float cancelled = wallSpeedAfterReflection(true);
    // The arrow carries 0.1 x 30 = 3 units of momentum. Stopping it dead would alone give the box
    // 3 / 0.3 = 10 m/s, so 1 is a low bar. The second check is relative, allowing 5% of the
    // measured push to remain.
    EXPECT_GT(pushed, 1.0f) << "a 0.1 kg arrow at 30 m/s shoves a 0.3 kg box";
    EXPECT_LT(cancelled, 0.05f * pushed);
}

TEST_F(ArrowCompanionsFlightTest, ObstacleImpactRestsTheArrowOnTheSurfaceOrRemovesIt) {
    for (bool destroyOnImpact : {false, true}) {
        Engine::GameObject* wall = MakeWall({0, 1, 4}, {3, 3, 0.4f}, kWallLayer);
        Game::ArrowObstacleImpact* impact = nullptr;
        Arrow* arrow = MakeArrow([&](Engine::GameObject& o) {
            impact = o.AddComponent<Game::ArrowObstacleImpact>();
            impact->obstacleLayerMask = Engine::LayerMask::Of(kWallLayer);
            impact->hitClips = {hitClip};
            impact->hitEffectTemplate = Engine::Resources::Load<Engine::Template>("Templates/Arrows/Effects/ArrowObstacleHit");
            impact->destroyArrowOnImpact = destroyOnImpact;
        });
        // On the second pass the impact destroys the arrow, after which the raw pointers `arrow`
        // and `impact` are invalid. Everything after firing goes through this reference.
        Engine::Ref<Arrow> alive(arrow);
        Fire(arrow, 20.0f);
        // `alive` has to be tested first, since the impact component goes away together with the
        // arrow.
        ASSERT_TRUE(RunUntil([&] { return !alive || impact->HasImpacted(); }, 1.0f)) << destroyOnImpact;
        world->Frame(kFrame);
        // Sound and particles are expected on both passes, so neither may belong to the arrow
        // object, which is gone on the second.
        EXPECT_EQ(OneShotsOf(hitClip).size(), 1u) << destroyOnImpact;
        EXPECT_EQ(world->FindObjectsOfType<Engine::ParticleSystem>().size(), 1u) << destroyOnImpact;
        if (destroyOnImpact) {
            EXPECT_FALSE(alive);
        } else {
            ASSERT_TRUE(alive);
            EXPECT_FALSE(alive->IsExpired());
            EXPECT_FALSE(alive->IsStuck());
            // The arrow rests on the surface but is neither stuck nor expired, and its body stays
            // under the control of physics.
            EXPECT_FALSE(alive->Body()->isKinematic());
            // The wall is 0.4 thick around z = 4, so its near face is at 3.8. Without a tip, the
            // arrow's own position serves as the tip point.
            EXPECT_NEAR(alive->transform()->position().z, 3.8f, 0.05f) << "tip point rests on the face";
            Run(0.3f);
            EXPECT_EQ(OneShotsOf(hitClip).size(), 1u) << "one impact per shot";
            Engine::DestroyImmediate(alive->gameObject());
        }
        Engine::DestroyImmediate(wall);
        // Leftover sources and effects would break the counts of exactly one on the next pass.
        for (auto* s : world->FindObjectsOfType<Engine::AudioSource>()) Engine::DestroyImmediate(s->gameObject());
        for (auto* p : world->FindObjectsOfType<Engine::ParticleSystem>()) Engine::DestroyImmediate(p->gameObject());
    }
}

TEST_F(ArrowCompanionsFlightTest, ChargedShotGlowsRunsItsEffectsAndStickingPlaysTheStickSoundAndStopsThem) {
    MakeWall({0, 1, 4}, {3, 3, 0.4f}, kWallLayer);
    Game::ArrowChargeEmission* emission = nullptr;
    Engine::ParticleSystem* trail = nullptr;
    Arrow* arrow = MakeArrow([&](Engine::GameObject& o) {
        // Set here rather than after `MakeArrow` so that the mask is in place when `Setup` runs.
        // It overrides the empty mask given just before.
        o.GetComponent<Arrow>()->hitLayerMask = Engine::LayerMask::Of(kWallLayer);
        auto* audio = o.AddComponent<Game::ArrowAudio>();
        audio->stickClips = {stickClip};
        emission = o.AddComponent<Game::ArrowChargeEmission>();
        emission->targetRenderer = o.AddComponent<Engine::MeshRenderer>();
        trail = world->CreateObject("ChargedTrail", o.transform())->AddComponent<Engine::ParticleSystem>();
        trail->playOnAwake = false;
        trail->rateOverTime = 200.0f;
        emission->chargedShotFx = trail;
    });
    // `Fire` is not used because the charge has to be shown between nocking and release, while the
    // arrow is still on the bow.
    arrow->Nock({0, 1, 0}, glm::quat(1, 0, 0, 0));
    arrow->SetChargeVisual(1.0f, kThreshold);
    Engine::MaterialPropertyBlock block;
    emission->targetRenderer->GetPropertyBlock(block);
    EXPECT_EQ(block.GetColor("_EmissionColor"), emission->fullChargeColor);

    // A charge of 1 is above the threshold of 0.85, so launching starts the trail.
    arrow->Activate({0, 1, 0}, glm::quat(1, 0, 0, 0), {0, 0, 20}, 1.0f, kThreshold);
    EXPECT_TRUE(trail->isEmitting());
    // Sticking needs no further call from the test: the contact itself plays the clip at the wall
    // face, z = 4 - 0.2 = 3.8, and ends the trail's emission.
    ASSERT_TRUE(RunUntil([&] { return arrow->IsStuck(); }, 1.0f));
    EXPECT_FALSE(trail->isEmitting());
    auto sounds = OneShotsOf(stickClip);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_NEAR(sounds[0]->transform()->position().z, 3.8f, 0.05f);
}

}  // namespace
