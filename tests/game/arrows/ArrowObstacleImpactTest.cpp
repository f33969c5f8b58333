/*
 * Shoots a small projectile at a wall and checks when an obstacle hit leaves a sound and a dust
 * effect, and where they appear. A probe on the projectile passes each collision report to
 * TryImpact while the report is valid and stores the answer, surface point, reference point and
 * normal at the same index of four lists. The tests run the world until enough answers have come
 * in, then compare them with the one-shots and particle systems found there. An impact is given
 * once per shot, and Activate arms the next.
 */
#include "game/arrows/ArrowObstacleImpact.h"

#include "ArrowCompanionsTestSupport.h"
#include "engine/render/ParticleSystem.h"
#include "engine/resources/Template.h"

namespace {

using namespace ArrowCompanionsTest;
using Game::ArrowObstacleImpact;

// The contact has to happen for anything to be tested, so this layer must be one that collides
// with the projectile's layer 0 in the project's settings.
constexpr int kObstacleLayer = 17;

class ArrowObstacleImpactTest : public CompanionWorld {
protected:
    /// A projectile flying +Z into a wall whose face is at z = 2.75; each contact asks `TryImpact`
    /// with the projectile's centre as the reference point, still outside the wall.
    void Shoot(int bodyLayer, int colliderLayer) {
        Engine::GameObject* wall = MakeWall({0, 0, 3}, {4, 4, 0.5f}, bodyLayer, 5.0f);
        // The wall needs a body so that its object and its collider's object can be on different
        // layers; kinematic, it is not pushed away by the hit.
        wall->GetComponent<Engine::RigidBody>()->SetIsKinematic(true);
        if (colliderLayer != bodyLayer) {
            // Removed at once, because a box left on the parent would fill the same space as the
            // child's and could be the one reported.
            Engine::DestroyImmediate(wall->GetComponent<Engine::BoxCollider>());
            Engine::GameObject* face = world->CreateObject("Face", wall->transform());
            face->SetLayer(colliderLayer);
            face->AddComponent<Engine::BoxCollider>()->SetSize({4, 4, 0.5f});
        }
        body = MakeProjectile({0.3f, 0.2f, 0}, {0, 0, 12});
        impact = body->gameObject()->AddComponent<ArrowObstacleImpact>();
        impact->obstacleLayerMask = Engine::LayerMask::Of(kObstacleLayer);
        impact->hitClips = {clip};
        impact->hitEffectTemplate = dust;
        probe = body->gameObject()->AddComponent<ContactProbe>();
        probe->onEnter = [this](const Engine::Collision& collision) {
            glm::vec3 reference = body->transform()->position();
            // Starts at zero, which is neither the wall nor the reference point, so the tests can
            // tell that TryImpact wrote its result.
            glm::vec3 surface{0.0f};
            results.push_back(impact->TryImpact(collision, reference, surface));
            surfacePoints.push_back(surface);
            references.push_back(reference);
            normals.push_back(collision.GetContact(0).normal);
        };
    }

    // Member initialisers run after the base constructor, which sets the resource root, so these
    // loads find the content.
    std::shared_ptr<const Engine::AudioClip> clip = Engine::Resources::Load<Engine::AudioClip>("Sounds/ArrowObstacleHit");
    std::shared_ptr<const Engine::Template> dust =
        Engine::Resources::Load<Engine::Template>("Templates/Arrows/Effects/ArrowObstacleHit");
    Engine::RigidBody* body = nullptr;
    ArrowObstacleImpact* impact = nullptr;
    ContactProbe* probe = nullptr;
    std::vector<bool> results;
    std::vector<glm::vec3> surfacePoints, references, normals;
};

TEST_F(ArrowObstacleImpactTest, FirstContactOnAnObstacleLayerPlaysSoundAndEffectOnTheSurface) {
    Shoot(kObstacleLayer, kObstacleLayer);
    ASSERT_TRUE(RunUntil([&] { return !results.empty(); }, 1.0f));
    ASSERT_TRUE(results[0]);
    EXPECT_TRUE(impact->HasImpacted());
    // x and y come from the projectile's path, z from the wall: centre 3 minus half its depth,
    // 0.25, is 2.75.
    glm::vec3 expected{0.3f, 0.2f, 2.75f};  // the wall face's point nearest to the reference point
    EXPECT_NEAR(glm::distance(surfacePoints[0], expected), 0.0f, 1e-4f);

    auto sounds = OneShotsOf(clip);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_NEAR(glm::distance(sounds[0]->transform()->position(), expected), 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(sounds[0]->volume, 1.0f);
    auto effects = world->FindObjectsOfType<Engine::ParticleSystem>();
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_NEAR(glm::distance(effects[0]->transform()->position(), expected), 0.0f, 1e-4f);
    // The effect's forward axis must follow the contact normal, so the dust sprays away from the
    // wall.
    EXPECT_NEAR(glm::dot(effects[0]->transform()->forward(), normals[0]), 1.0f, 1e-4f);
}

TEST_F(ArrowObstacleImpactTest, LaterContactsOfTheShotPlayNothingUntilTheNextLaunch) {
    Shoot(kObstacleLayer, kObstacleLayer);
    ASSERT_TRUE(RunUntil([&] { return results.size() >= 1; }, 1.0f));
    // A second contact in the same shot: the projectile is sent back into the wall.
    body->transform()->SetPosition({0.3f, 0.2f, 2.0f});
    // Set back to z = 2, the projectile is clear of the wall, so touching it again counts as a new
    // contact with its own enter report.
    body->SetVelocity({0, 0, 12});
    ASSERT_TRUE(RunUntil([&] { return results.size() >= 2; }, 1.0f));
    EXPECT_FALSE(results[1]);
    EXPECT_EQ(surfacePoints[1], references[1]) << "no impact leaves the reference point";
    EXPECT_EQ(OneShotsOf(clip).size(), 1u);
    EXPECT_EQ(world->FindObjectsOfType<Engine::ParticleSystem>().size(), 1u);

    // Activate is what a new launch calls for: it clears the impact, and the same contact then
    // plays again.
    impact->Activate();
    EXPECT_FALSE(impact->HasImpacted());
    body->transform()->SetPosition({0.3f, 0.2f, 2.0f});
    body->SetVelocity({0, 0, 12});
    ASSERT_TRUE(RunUntil([&] { return results.size() >= 3; }, 1.0f));
    EXPECT_TRUE(results[2]);
    EXPECT_EQ(OneShotsOf(clip).size(), 2u);
}

TEST_F(ArrowObstacleImpactTest, TheLayerIsThatOfTheStruckBodysObject) {
    struct Case {
        int bodyLayer, colliderLayer;
        bool impacts;
    };
    // The first two cases swap the layers of body and collider. An impact comes when the body's
    // object is on the obstacle layer, even with the collider on another, and not the other way
    // round.
    for (Case c : {Case{kObstacleLayer, 0, true}, {0, kObstacleLayer, false}, {0, 0, false}}) {
        results.clear();
        Shoot(c.bodyLayer, c.colliderLayer);
        ASSERT_TRUE(RunUntil([&] { return !results.empty(); }, 1.0f)) << "body layer " << c.bodyLayer;
        EXPECT_EQ(results[0], c.impacts) << "body layer " << c.bodyLayer << ", collider layer " << c.colliderLayer;
        EXPECT_EQ(OneShotsOf(clip).size(), c.impacts ? 1u : 0u);
        // The next case shoots along the same line and counts sounds from zero, so the wall, the
        // sounds and the projectile are removed at once and not at the end of a frame.
        for (auto* o : ObjectsNamed("Wall")) Engine::DestroyImmediate(o);
        for (auto* s : world->FindObjectsOfType<Engine::AudioSource>()) Engine::DestroyImmediate(s->gameObject());
        Engine::DestroyImmediate(body->gameObject());
    }
}

TEST_F(ArrowObstacleImpactTest, EffectIsRemovedAfterItsBurstHasFaded) {
    Shoot(kObstacleLayer, kObstacleLayer);
    ASSERT_TRUE(RunUntil([&] { return !results.empty(); }, 1.0f));
    auto effects = world->FindObjectsOfType<Engine::ParticleSystem>();
    ASSERT_EQ(effects.size(), 1u);
    Engine::Ref<Engine::ParticleSystem> effect(effects[0]);
    // Copied out now, because the effect is gone by the end of the test. The last particle can
    // start at the end of `duration` and then lives for `startLifetime`.
    float lifetime = effect->duration + effect->startLifetime;
    // Stops two frames before the expected end; the four frames below go two past it, so the
    // removal is pinned down to within two frames either way.
    Run(lifetime - 2.0f * kFrame);
    EXPECT_TRUE(effect);
    Run(4.0f * kFrame);
    EXPECT_FALSE(effect);
}

}  // namespace
