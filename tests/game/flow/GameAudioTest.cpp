/*
 * Runs the shipped game scene and checks what a player would hear: music that ducks under the
 * clear and fail stingers, and a bow string that creaks only while it moves. The music tests step
 * the scene through SoundRun, which samples the effect channels after each frame and gathers clip
 * names, so a stinger counts even if it has ended by the time it is checked. The creak test
 * scripts a finger drag and reads the bow's loudness directly. Every test plays a second first, so
 * that the level is up before it is touched.
 */
#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "game/bow/BowDrawAudio.h"
#include "game/bow/BowLauncher.h"
#include "game/bow/Player.h"
#include "game/flow/GameAudio.h"
#include "game/flow/Level.h"
#include "services/SoundManager.h"
#include "tests/game/flow/GameSceneRun.h"

namespace {

using GameSceneTest::GameSceneRun;

/// The game scene with its sound: which effects the sound manager played while it ran.
struct SoundRun {
    // Must stay declared before audio, whose initializer reads the scene root that run creates.
    GameSceneRun run;
    Game::GameAudio* audio = run.root->GetComponentInChildren<Game::GameAudio>();
    std::set<std::string> heard;  ///< effect clips seen playing

    Norvik::SoundManager* Sound() const { return Norvik::SoundManager::Instance(); }
    // The names gathered are never cleared, so a clip heard once stays heard for the rest of the
    // run.
    void Listen() {
        if (!Sound()) return;
        for (const auto& channel : Sound()->SeChannels())
            if (channel.Busy()) heard.insert(channel.ClipName());
    }
    void Play(float seconds) {
        // Adding 0.5 rounds to the nearest frame, so float error cannot drop the last one.
        for (int i = 0, n = static_cast<int>(seconds / GameSceneRun::frameTime + 0.5f); i < n; ++i) {
            run.Frame();
            Listen();
        }
    }
    /// Clips decode on a worker thread, in real time: on a loaded machine a second of fixed frames
    /// can pass before the music loop is ready. Frames go on, a little apart, until the loop
    /// plays (at most ten seconds of real time), so the test judges the music, not the machine.
    void PlayUntilTheMusicPlays() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Running out of time is not reported here; the caller's own check on BgmPlaying fails
        // instead.
        while (Sound() && !Sound()->BgmPlaying() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            run.Frame();
            Listen();
        }
    }
    bool PlayUntilHeard(const std::string& clip, float seconds) {
        // The clip is looked up before each frame, so one already heard returns true without
        // advancing the game.
        for (int i = 0, n = static_cast<int>(seconds / GameSceneRun::frameTime); i < n && !heard.count(clip); ++i) {
            run.Frame();
            Listen();
        }
        return heard.count(clip) > 0;
    }
};

TEST(GameAudioMusic, PlaysThroughALevelDucksUnderTheClearAndComesBackForTheNext) {
    SoundRun s;
    ASSERT_NE(s.audio, nullptr);
    s.Play(1.0f);
    ASSERT_NE(s.Sound(), nullptr);
    s.PlayUntilTheMusicPlays();
    EXPECT_TRUE(s.Sound()->BgmPlaying());
    EXPECT_EQ(s.Sound()->BgmName(), "MusicLoop");
    EXPECT_FLOAT_EQ(s.audio->Duck(), 0.0f);
    EXPECT_FLOAT_EQ(Engine::AudioListener::volume(), s.audio->masterGain);

    const std::string first = s.run.LevelName();
    s.run.KillEveryEnemy();
    EXPECT_TRUE(s.PlayUntilHeard("Clear", 3.0f)) << "the clear has its stinger";
    EXPECT_TRUE(s.heard.count("Kill")) << "the last kill has its stinger";
    // The extra 0.1 s lets the fade finish, since the next checks want its end value and not a
    // point along it.
    s.Play(s.audio->duckDuration + 0.1f);
    EXPECT_FLOAT_EQ(s.audio->Duck(), s.audio->duckDepth);
    EXPECT_FLOAT_EQ(s.Sound()->BgmVolume(), s.audio->duckDepth);
    EXPECT_TRUE(s.Sound()->BgmPlaying()) << "ducked, not stopped";

    // Between levels the name is empty, which also differs from the first, so the level itself
    // must be there too. This wait bypasses Listen, and clips played during it are not gathered.
    ASSERT_TRUE(s.run.PlayUntil([&] { return s.run.Level() && s.run.LevelName() != first; }, 8.0f));
    s.Play(s.audio->duckDuration + 0.1f);
    EXPECT_FLOAT_EQ(s.audio->Duck(), 0.0f);
    EXPECT_TRUE(s.Sound()->BgmPlaying());
    EXPECT_EQ(s.Sound()->BgmName(), "MusicLoop");
}

TEST(GameAudioMusic, AFailPlaysItsStingerAndDucks) {
    SoundRun s;
    s.Play(1.0f);
    ASSERT_NE(s.run.Level(), nullptr);
    s.run.Level()->OnFail();
    EXPECT_TRUE(s.PlayUntilHeard("Fail", 1.0f));
    EXPECT_FALSE(s.heard.count("Clear"));
    s.Play(s.audio->duckDuration + 0.1f);
    EXPECT_FLOAT_EQ(s.audio->Duck(), s.audio->duckDepth);
}

TEST(BowDrawAudio, CreaksWhileTheStringMovesLouderTheFurtherItIsDrawnAndStopsAtRest) {
    GameSceneRun run;
    run.Play(1.0f);  // past the level's input lock
    ASSERT_NE(run.Level(), nullptr);
    auto* creak = run.Level()->GetPlayer()->gameObject()->GetComponentInChildren<Game::BowDrawAudio>();
    auto* bow = run.Level()->GetPlayer()->gameObject()->GetComponentInChildren<Game::BowLauncher>();
    ASSERT_NE(creak, nullptr);
    ASSERT_NE(bow, nullptr);
    Engine::AudioSource* source = creak->GetComponent<Engine::AudioSource>();

    // A steady drag down over 40 frames: the pull grows at one rate the whole way.
    const glm::vec2 from = GameSceneRun::ScreenPoint(0.5f, 0.6f);
    const float shortSide = static_cast<float>(std::min(Engine::Screen::width(), Engine::Screen::height()));
    // The whole drag covers 95% of a full pull, so the string is still moving on the last frame
    // instead of stopping early at its limit. A pullNormalizedDistance of 0.25 on a 1080-pixel
    // side would give about 6.4 pixels a frame.
    const float step = 0.95f * bow->pullNormalizedDistance * shortSide / 40.0f;
    const int frame = run.NextFrame();
    run.script.Press(frame, from);
    for (int i = 1; i <= 40; ++i) run.script.Move(frame + i, from - glm::vec2(0.0f, step * static_cast<float>(i)));
    float early = 0.0f, late = 0.0f;
    // Pass 0 plays the press and pass i the i-th move, so the samples fall at 15/40 and 38/40 of
    // the drag, both with the string moving at the same speed.
    for (int i = 0; i <= 40; ++i) {
        run.Frame();
        if (i == 15) early = creak->Loudness();
        if (i == 38) late = creak->Loudness();
    }
    EXPECT_GT(early, 0.05f) << "the moving string creaks";
    EXPECT_GT(late, early * 1.3f) << "at the same speed, further drawn is louder";
    EXPECT_TRUE(source->isPlaying());
    EXPECT_GT(source->pitch, creak->restPitch);

    run.Play(0.5f);  // held still at full draw
    EXPECT_LT(creak->Loudness(), 0.01f);
    EXPECT_FALSE(source->isPlaying()) << "a string held still is silent";
    // Releasing where the finger already rests adds no last movement that could restart the creak.
    run.script.Release(run.NextFrame(), from - glm::vec2(0.0f, step * 40.0f));
    run.Play(0.3f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(bow->ShotsFired(), 1) << "the drag shot";
}

}  // namespace
