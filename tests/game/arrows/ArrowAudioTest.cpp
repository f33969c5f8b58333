/*
 * These tests send impact and stick notifications to an arrow's audio component and look at the
 * one-shot audio sources that appear in the world. Impacts are limited by a minimum interval, so a
 * burst gives one sound, while sticks have no such limit. A stick sound can also depend on the
 * struck collider, with the plain stick clips as the fallback. Sources are looked up by clip, so
 * the tests use different clips for different causes, and world frames supply the passing time.
 */
#include "game/arrows/ArrowAudio.h"

#include <optional>

#include "ArrowCompanionsTestSupport.h"
#include "engine/physics/BoxCollider.h"
#include "game/arrows/HitSurface.h"

namespace {

using namespace ArrowCompanionsTest;
using Game::ArrowAudio;

// The two volumes differ so that a sound played with the wrong setting shows up. One frame is run
// before the test body starts.
class ArrowAudioTest : public CompanionWorld {
protected:
    ArrowAudioTest() {
        audio = world->CreateObject("Arrow")->AddComponent<ArrowAudio>();
        audio->impactClips = {impact};
        audio->impactVolume = 0.7f;
        audio->stickClips = {stick};
        audio->stickVolume = 0.4f;
        world->Frame(kFrame);
    }

    std::shared_ptr<const Engine::AudioClip> impact = Engine::Resources::Load<Engine::AudioClip>("Sounds/ArrowImpact");
    std::shared_ptr<const Engine::AudioClip> stick = Engine::Resources::Load<Engine::AudioClip>("Sounds/ArrowStick");
    ArrowAudio* audio = nullptr;
};

TEST_F(ArrowAudioTest, ImpactsCloserThanTheIntervalPlayOneSound) {
    // A charged arrow breaking three voxels in consecutive steps, then a fourth after a pause.
    audio->NotifyImpact({0, 1, 2});
    // A frame is 0.02 s, so the three impacts fall at 0, 0.02 and 0.04 s. The surviving sound must
    // carry the position of the first.
    world->Frame(kFrame);
    audio->NotifyImpact({0, 1, 2.2f});
    world->Frame(kFrame);
    audio->NotifyImpact({0, 1, 2.4f});
    auto sounds = OneShotsOf(impact);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0]->transform()->position(), glm::vec3(0, 1, 2));
    EXPECT_FLOAT_EQ(sounds[0]->volume, 0.7f);
    EXPECT_FLOAT_EQ(sounds[0]->spatialBlend, 1.0f);

    Run(0.04f);  // 0.08 s after the first
    // At 0.08 s the interval has passed. It is measured from the last impact that played, and the
    // two suppressed ones do not extend it.
    audio->NotifyImpact({0, 1, 2.6f});
    EXPECT_EQ(OneShotsOf(impact).size(), 2u);
}

// Both calls come without a frame between them, the tightest spacing there can be.
TEST_F(ArrowAudioTest, EveryStickPlaysWithoutAnInterval) {
    audio->NotifyStick({1, 0, 0});
    audio->NotifyStick({2, 0, 0});
    auto sounds = OneShotsOf(stick);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_FLOAT_EQ(sounds[0]->volume, 0.4f);
    EXPECT_TRUE(OneShotsOf(impact).empty());
}

TEST_F(ArrowAudioTest, MissingClipsPlayNothingAndDoNotHoldBackTheNextImpact) {
    // Two ways of having no sound are covered: a list whose entry is null, and an empty list.
    audio->impactClips = {nullptr};
    audio->stickClips.clear();
    audio->NotifyImpact({0, 0, 0});
    audio->NotifyStick({0, 0, 0});
    EXPECT_TRUE(world->FindObjectsOfType<Engine::AudioSource>().empty());

    audio->impactClips = {impact};
    // No time has passed since the failed impact, so this one is heard only if that attempt left
    // the timer alone.
    audio->NotifyImpact({0, 0, 0});
    EXPECT_EQ(OneShotsOf(impact).size(), 1u) << "an empty pick does not start the interval";
}

TEST_F(ArrowAudioTest, StickSoundFollowsTheStruckSurface) {
    auto flesh = Engine::Resources::Load<Engine::AudioClip>("Sounds/HitFlesh");
    auto metal = Engine::Resources::Load<Engine::AudioClip>("Sounds/HitMetal");
    // Stone is left out on purpose of this list, so that a marked surface without clips of its own
    // can be tested too.
    audio->surfaceClips = {{Game::HitSurfaceKind::Flesh, {flesh}, 0.9f}, {Game::HitSurfaceKind::Metal, {metal}, 0.6f}};
    struct Case {
        const char* what;
        int layer;
        std::optional<Game::HitSurfaceKind> marked;  ///< a `HitSurface` on the parent
        std::shared_ptr<const Engine::AudioClip> expected;
        float volume;
    };
    // The first case has no marker and gets flesh from its layer alone. The second has its marker
    // on the parent, so the search must climb from the collider's object. The last two end at the
    // default stick clip and its volume of 0.4.
    for (const Case& c : {Case{"an enemy body part", 13, std::nullopt, flesh, 0.9f},
                          Case{"a cannon", 0, Game::HitSurfaceKind::Metal, metal, 0.6f},
                          Case{"stone, which has no clip listed", 0, Game::HitSurfaceKind::Stone, stick, 0.4f},
                          Case{"unmarked ground", 6, std::nullopt, stick, 0.4f}}) {
        Engine::GameObject* parent = world->CreateObject("Struck");
        if (c.marked) parent->AddComponent<Game::HitSurface>()->surface = *c.marked;
        Engine::GameObject* part = world->CreateObject("Part");
        part->SetLayer(c.layer);
        part->transform()->SetParent(parent->transform(), false);
        auto* collider = part->AddComponent<Engine::BoxCollider>();

        // Sources from earlier rounds are still in the world, and the last two cases share a clip,
        // so the check is for one more than before and reads the newest.
        const std::size_t before = OneShotsOf(c.expected).size();
        audio->NotifyStick({0, 0, 0}, collider);
        auto sounds = OneShotsOf(c.expected);
        ASSERT_EQ(sounds.size(), before + 1) << c.what;
        EXPECT_FLOAT_EQ(sounds.back()->volume, c.volume) << c.what;
        // Destroying the parent takes the child and its collider along.
        Engine::DestroyImmediate(parent);
    }
}

}  // namespace
