/*
 * Checks that a reflector mirrors an arrow's velocity about a surface normal, scales it, turns the
 * arrow along the result and then refuses until it is activated again. Some tests hand a point and
 * a normal straight to the reflector; others let a projectile fly into a wall and call it from the
 * contact callback. The flag set by one reflection carries over to the next call, so the order of
 * reflecting, activating and reflecting again matters. Sounds and particle systems found in the
 * world serve as evidence of what a reflection did.
 */
#include "game/arrows/ArrowReflector.h"

#include "ArrowCompanionsTestSupport.h"
#include "engine/core/Math.h"
#include "engine/render/ParticleSystem.h"
#include "engine/resources/Template.h"

namespace {

using namespace ArrowCompanionsTest;
using Game::ArrowReflector;

constexpr int kReflectLayer = 17;

class ArrowReflectorTest : public CompanionWorld {
protected:
    // The reflector sits on the projectile's own object, so destroying that object removes both.
    // The default scale of 1 keeps the speed.
    ArrowReflector* AddReflector(Engine::RigidBody* body, float velocityScale = 1.0f) {
        auto* reflector = body->gameObject()->AddComponent<ArrowReflector>();
        reflector->reflectLayerMask = Engine::LayerMask::Of(kReflectLayer);
        reflector->reflectVelocityScale = velocityScale;
        reflector->reflectClips = {clip};
        reflector->reflectEffectTemplate = spark;
        return reflector;
    }

    std::shared_ptr<const Engine::AudioClip> clip = Engine::Resources::Load<Engine::AudioClip>("Sounds/ArrowReflect");
    std::shared_ptr<const Engine::Template> spark =
        Engine::Resources::Load<Engine::Template>("Templates/Arrows/Effects/ArrowReflectSpark");
};

TEST_F(ArrowReflectorTest, MirrorsTheVelocityAboutTheNormalScalesItAndTurnsTheArrowAlongIt) {
    struct Case {
        const char* name;
        glm::vec3 incoming, normal;
        float scale;
        glm::vec3 expected;
    };
    // The expected values follow v - 2(v·n)n, times the scale. For (3, -4, 0) on the normal (0, 1,
    // 0) the dot product is -4, which gives (3, -4 + 8, 0) = (3, 4, 0); scale 0.5 halves that to
    // (1.5, 2, 0).
    const Case cases[] = {
        {"head-on reverses", {0, 0, 10}, {0, 0, -1}, 1.0f, {0, 0, -10}},
        {"oblique keeps the tangential part", {3, -4, 0}, {0, 1, 0}, 1.0f, {3, 4, 0}},
        {"scale 0.5 halves the speed", {3, -4, 0}, {0, 1, 0}, 0.5f, {1.5f, 2, 0}},
        {"grazing along the surface is unchanged", {5, 0, 0}, {0, 1, 0}, 1.0f, {5, 0, 0}},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh arrow, because a reflector that has reflected once would refuse
        // the next call.
        Engine::RigidBody* body = MakeProjectile({0, 5, 0}, c.incoming);
        ArrowReflector* reflector = AddReflector(body, c.scale);
        ASSERT_TRUE(reflector->ForceReflectAt({0, 5, 0}, c.normal, body, c.incoming)) << c.name;
        EXPECT_NEAR(glm::distance(body->velocity(), c.expected), 0.0f, 1e-4f) << c.name;
        EXPECT_NEAR(glm::dot(body->transform()->forward(), glm::normalize(c.expected)), 1.0f, 1e-4f) << c.name;
        EXPECT_TRUE(reflector->HasReflected()) << c.name;
        Engine::DestroyImmediate(body->gameObject());
    }
}

TEST_F(ArrowReflectorTest, ReflectsOncePerShotUntilActivated) {
    Engine::RigidBody* body = MakeProjectile({0, 5, 0}, {0, 0, 10});
    ArrowReflector* reflector = AddReflector(body);
    ASSERT_TRUE(reflector->ForceReflectAt({0, 5, 1}, {0, 0, -1}, body, {0, 0, 10}));
    // If this call were accepted, it would turn the arrow back to +10 along z, so the -10 checked
    // next tells a refusal from a second reflection.
    EXPECT_FALSE(reflector->ForceReflectAt({0, 5, -1}, {0, 0, 1}, body, {0, 0, -10}));
    EXPECT_NEAR(body->velocity().z, -10.0f, 1e-4f) << "a refused reflection leaves the body alone";
    EXPECT_EQ(OneShotsOf(clip).size(), 1u);

    reflector->Activate();
    EXPECT_FALSE(reflector->HasReflected());
    EXPECT_TRUE(reflector->ForceReflectAt({0, 5, -1}, {0, 0, 1}, body, {0, 0, -10}));
    EXPECT_NEAR(body->velocity().z, 10.0f, 1e-4f);
}

TEST_F(ArrowReflectorTest, AKinematicArrowBecomesDynamicAndAStillOneUsesTheBodyVelocity) {
    Engine::RigidBody* body = MakeProjectile({0, 5, 0}, {0, -6, 0});
    ArrowReflector* reflector = AddReflector(body);
    // The incoming velocity is zero, so the body's own (0, -6, 0) is mirrored instead.
    ASSERT_TRUE(reflector->ForceReflectAt({0, 4.9f, 0}, {0, 1, 0}, body, glm::vec3(0.0f)));
    EXPECT_NEAR(glm::distance(body->velocity(), glm::vec3(0, 6, 0)), 0.0f, 1e-4f);

    body->SetIsKinematic(true);
    // The flag from the reflection above must be cleared first. The body last flew at 6 m/s, so a
    // result of 2 shows that a non-zero incoming velocity wins over the body's.
    reflector->Activate();
    reflector->ForceReflectAt({0, 4.9f, 0}, {0, 1, 0}, body, {0, -2, 0});
    EXPECT_FALSE(body->isKinematic());
    EXPECT_NEAR(glm::distance(body->velocity(), glm::vec3(0, 2, 0)), 0.0f, 1e-4f);
}

TEST_F(ArrowReflectorTest, ContactOnAReflectLayerMirrorsAboutTheContactNormalWithSoundAndEffect) {
    // Reflect layers are judged by the struck collider's own object, not by its body's object.
    struct Case {
        int colliderLayer, bodyLayer;
        bool reflects;
    };
    // The first two cases swap the layers of collider and body, so a check made on the body's
    // object would fail both. The third has no reflect layer at all.
    for (Case c : {Case{kReflectLayer, 0, true}, {0, kReflectLayer, false}, {0, 0, false}}) {
        Engine::GameObject* wall = MakeWall({0, 0, 3}, {4, 4, 0.5f}, c.bodyLayer, 5.0f);
        Engine::GameObject* face = world->CreateObject("Face", wall->transform());
        face->SetLayer(c.colliderLayer);
        // With the wall's own box gone, the child's box is what the arrow strikes, while the rigid
        // body stays on the parent.
        Engine::DestroyImmediate(wall->GetComponent<Engine::BoxCollider>());
        face->AddComponent<Engine::BoxCollider>()->SetSize({4, 4, 0.5f});
        wall->GetComponent<Engine::RigidBody>()->SetIsKinematic(true);

        Engine::RigidBody* body = MakeProjectile({0, 0, 0}, {0, 0, 12});
        ArrowReflector* reflector = AddReflector(body);
        auto* probe = body->gameObject()->AddComponent<ContactProbe>();
        bool reflected = false;
        glm::vec3 contactNormal{0.0f}, contactPoint{0.0f};
        probe->onEnter = [&](const Engine::Collision& collision) {
            // After a reflection, later contacts must not overwrite the normal and point that the
            // checks below compare against.
            if (reflected) return;
            contactNormal = collision.GetContact(0).normal;
            contactPoint = collision.GetContact(0).point;
            // The velocity before the impact is passed in, since the contact may already have
            // changed the body's.
            reflected = reflector->TryReflect(collision, body, {0, 0, 12});
        };
        // Insisting on a contact keeps the cases that expect no reflection from passing because
        // the arrow missed the wall.
        ASSERT_TRUE(RunUntil([&] { return probe->enterCount > 0; }, 1.0f)) << "collider layer " << c.colliderLayer;
        EXPECT_EQ(reflected, c.reflects) << "collider layer " << c.colliderLayer;
        if (c.reflects) {
            EXPECT_NEAR(contactNormal.z, -1.0f, 1e-3f);
            EXPECT_NEAR(body->velocity().z, -12.0f, 1e-3f);
            auto sounds = OneShotsOf(clip);
            ASSERT_EQ(sounds.size(), 1u);
            EXPECT_NEAR(glm::distance(sounds[0]->transform()->position(), contactPoint), 0.0f, 1e-4f);
            auto effects = world->FindObjectsOfType<Engine::ParticleSystem>();
            ASSERT_EQ(effects.size(), 1u);
            EXPECT_NEAR(glm::distance(effects[0]->transform()->position(), contactPoint), 0.0f, 1e-4f);
            EXPECT_NEAR(glm::dot(effects[0]->transform()->forward(), contactNormal), 1.0f, 1e-4f)
                << "the effect faces out of the surface";
        } else {
            EXPECT_TRUE(OneShotsOf(clip).empty());
        }
        Engine::DestroyImmediate(body->gameObject());
        Engine::DestroyImmediate(wall);
        // Sounds left over from the first case would spoil the next one, which expects none.
        for (auto* s : world->FindObjectsOfType<Engine::AudioSource>()) Engine::DestroyImmediate(s->gameObject());
        for (auto* p : world->FindObjectsOfType<Engine::ParticleSystem>()) Engine::DestroyImmediate(p->gameObject());
    }
}

TEST_F(ArrowReflectorTest, ForceReflectIgnoresTheLayerButNotTheOncePerShotRule) {
    MakeWall({0, 0, 3}, {4, 4, 0.5f}, 0);
    Engine::RigidBody* body = MakeProjectile({0, 0, 0}, {0, 0, 12});
    ArrowReflector* reflector = AddReflector(body);
    auto* probe = body->gameObject()->AddComponent<ContactProbe>();
    std::vector<bool> results;
    probe->onEnter = [&](const Engine::Collision& collision) {
        // The wall is on layer 0, outside the reflector's mask, yet the first call succeeds. The
        // second meets the flag that the first one set.
        results.push_back(reflector->ForceReflect(collision, body, {0, 0, 12}));
        results.push_back(reflector->ForceReflect(collision, body, {0, 0, 12}));
        results.push_back(reflector->ReflectCore(collision, body, body->velocity()));
    };
    ASSERT_TRUE(RunUntil([&] { return !results.empty(); }, 1.0f));
    EXPECT_EQ(results, (std::vector<bool>{true, false, true})) << "the core reflection does not check the flag";
}

TEST_F(ArrowReflectorTest, EffectIsRemovedOnceItsParticlesAreGone) {
    Engine::RigidBody* body = MakeProjectile({0, 5, 0}, {0, 0, 10});
    AddReflector(body)->ForceReflectAt({0, 5, 1}, glm::vec3(0.0f), body, {0, 0, 10});
    auto effects = world->FindObjectsOfType<Engine::ParticleSystem>();
    ASSERT_EQ(effects.size(), 1u);
    Engine::Ref<Engine::ParticleSystem> effect(effects[0]);
    EXPECT_EQ(effect->transform()->rotation(), glm::quat(1, 0, 0, 0)) << "no normal: unrotated";
    // A particle emitted at the very end of the duration still lives for startLifetime, so the
    // effect may go once both have passed. The two runs bracket that moment, from two frames
    // before it to two frames after.
    float lifetime = effect->duration + effect->startLifetime;
    Run(lifetime - 2.0f * kFrame);
    EXPECT_TRUE(effect);
    Run(4.0f * kFrame);
    EXPECT_FALSE(effect);
}

TEST_F(ArrowReflectorTest, WithoutClipsOrEffectTheReflectionStillHappens) {
    Engine::RigidBody* body = MakeProjectile({0, 5, 0}, {0, 0, 10});
    ArrowReflector* reflector = AddReflector(body);
    // A list holding a null clip, rather than an empty list, makes the reflector cope with picking
    // an entry that has no sound.
    reflector->reflectClips = {nullptr};
    reflector->reflectEffectTemplate = nullptr;
    EXPECT_TRUE(reflector->ForceReflectAt({0, 5, 1}, {0, 0, -1}, body, {0, 0, 10}));
    EXPECT_TRUE(world->FindObjectsOfType<Engine::AudioSource>().empty());
    EXPECT_TRUE(world->FindObjectsOfType<Engine::ParticleSystem>().empty());
    EXPECT_NEAR(body->velocity().z, -10.0f, 1e-4f);
}

}  // namespace
