#include "game/arrows/ArrowAudio.h"

#include "ArrowCompanionsTestSupport.h"

namespace {

using namespace ArrowCompanionsTest;
using Game::ArrowAudio;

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
    audio->NotifyImpact({0, 1, 2.6f});
    EXPECT_EQ(OneShotsOf(impact).size(), 2u);
}

TEST_F(ArrowAudioTest, EveryStickPlaysWithoutAnInterval) {
    audio->NotifyStick({1, 0, 0});
    audio->NotifyStick({2, 0, 0});
    auto sounds = OneShotsOf(stick);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_FLOAT_EQ(sounds[0]->volume, 0.4f);
    EXPECT_TRUE(OneShotsOf(impact).empty());
}

TEST_F(ArrowAudioTest, MissingClipsPlayNothingAndDoNotHoldBackTheNextImpact) {
    audio->impactClips = {nullptr};
    audio->stickClips.clear();
    audio->NotifyImpact({0, 0, 0});
    audio->NotifyStick({0, 0, 0});
    EXPECT_TRUE(world->FindObjectsOfType<Engine::AudioSource>().empty());

    audio->impactClips = {impact};
    audio->NotifyImpact({0, 0, 0});
    EXPECT_EQ(OneShotsOf(impact).size(), 1u) << "an empty pick does not start the interval";
}

}  // namespace
