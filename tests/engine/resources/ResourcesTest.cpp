/*
 * Exercises loading by path from a real temporary folder: which paths are accepted, how results
 * are cached per type, what errors say, and when asynchronous work becomes visible. Synchronous
 * loads return a shared pointer, or null with one logged error. Asynchronous loads and unloading
 * return a request that completes only while frames run, so those tests drive the world with
 * Frame. The resource root and cache are reached through static functions, so the fixture sets up
 * a fresh root for each test and collects the errors logged meanwhile.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "TempResources.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/resources/AssetTypes.h"
#include "engine/resources/Resources.h"
#include "engine/resources/TextAsset.h"

namespace {

using Engine::Resources;
using Engine::TextAsset;
using Engine::Testing::LoggedErrors;
using Engine::Testing::TempResources;

struct Tuning {
    int lives = 3;
    float gravity = -9.81f;
    void Describe(Engine::Fields& f) {
        f("lives", lives);
        f("gravity", gravity);
    }
};
// Files can name this type as "Tuning" in "$type". A record that omits the key loads as well, as
// the asynchronous test shows.
ENGINE_ASSET(Tuning);

// Members are built in this order and torn down in reverse: error collection starts once the world
// and the temporary root exist, and the root is put back before the world goes.
struct ResourcesTest : ::testing::Test {
    Engine::World world;
    TempResources files;
    LoggedErrors errors;

    /// Runs frames until `done` holds (at most a second of real time for worker threads).
    template <class F>
    int FramesUntil(F done) {
        // Counts from 1, so a result above 0 means success and -1 means that 1000 frames were not
        // enough. The 1 ms pause gives worker threads real time, which the 0.02 s of game time
        // does not.
        for (int frames = 1; frames <= 1000; ++frames) {
            world.Frame(0.02f);
            if (done()) return frames;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return -1;
    }
};

TEST_F(ResourcesTest, PathsThatLeaveTheRootAreRefused) {
    // Lies beside the root and borrows the root's random name, so parallel runs do not share the
    // file.
    std::filesystem::path outside = files.root.parent_path() / (files.root.filename().string() + "-outside.txt");
    std::ofstream(outside) << "secret";
    // The path "Link" looks harmless as text; only following the link shows that it ends outside
    // the root. Alias below is also a link, but its target lies inside.
    std::filesystem::create_symlink(outside, files.root / "Link.txt");
    files.Write("Inside/Real.txt", "fine");
    std::filesystem::create_symlink(files.root / "Inside/Real.txt", files.root / "Alias.txt");

    // Inside//Real, ./Inside/Real and Inside\Real are refused for their spelling, although the
    // file Inside/Real.txt exists.
    for (const char* path : {"../outside", "Inside/../../x", "/etc/passwd", "Inside//Real", "./Inside/Real",
                             "Inside\\Real", "", "Link"}) {
        // Cleared on each pass so the count covers one path. After the loop the message for the
        // last path, "Link", is still there for the check that follows.
        errors.messages.clear();
        EXPECT_EQ(Resources::Load<TextAsset>(path), nullptr) << path;
        ASSERT_EQ(errors.messages.size(), 1u) << path;
        EXPECT_NE(errors.messages[0].find("'" + std::string(path) + "'"), std::string::npos) << errors.messages[0];
    }
    EXPECT_NE(errors.messages[0].find("leaves the resource root"), std::string::npos) << errors.messages[0];
    auto alias = Resources::Load<TextAsset>("Alias");
    ASSERT_NE(alias, nullptr) << "a link that stays inside the root is fine";
    EXPECT_EQ(alias->text, "fine");
    // The fixture removes only the root folder, so this file next to it has to be deleted here.
    std::filesystem::remove(outside);
}

TEST_F(ResourcesTest, MissingResourceGivesOneErrorNamingThePath) {
    EXPECT_EQ(Resources::Load<TextAsset>("Levels/Nowhere"), nullptr);
    ASSERT_EQ(errors.messages.size(), 1u);
    EXPECT_NE(errors.messages[0].find("Levels/Nowhere"), std::string::npos);
}

TEST_F(ResourcesTest, LoadsAreCachedPerTypeAndPath) {
    files.Write("Settings/Tuning.json", R"({"$type": "Tuning", "lives": 5})");
    auto first = Resources::Load<Tuning>("Settings/Tuning");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->lives, 5);
    // Equal shared pointers mean the very same object, so the second load came from the cache.
    EXPECT_EQ(Resources::Load<Tuning>("Settings/Tuning"), first);
    auto text = Resources::Load<TextAsset>("Settings/Tuning");
    ASSERT_NE(text, nullptr) << "the same file is a text asset too";
    EXPECT_NE(text->text.find("lives"), std::string::npos);
    EXPECT_EQ(Resources::PathOf(first), "Settings/Tuning");
    EXPECT_EQ(Resources::PathOf(text), "Settings/Tuning");
    // An asset that was built by hand and not loaded has no path, which gives an empty string and
    // no error.
    EXPECT_EQ(Resources::PathOf(std::make_shared<const Tuning>()), "");
    EXPECT_TRUE(errors.messages.empty()) << errors.Joined();
}

TEST_F(ResourcesTest, TextAssetsReadEveryExtensionByteForByte) {
    files.Write("Norvik/buildVersion.txt", "1234\n");
    // The explicit length 3 keeps the zero byte; built from the bare literal, the string would end
    // after "a".
    files.Write("Data/Blob.bytes", std::string("a\0b", 3));
    EXPECT_EQ(Resources::Load<TextAsset>("Norvik/buildVersion")->text, "1234\n");
    EXPECT_EQ(Resources::Load<TextAsset>("Data/Blob")->text, std::string("a\0b", 3));
}

TEST_F(ResourcesTest, RecordFieldErrorsNameFileAndPathAndKeepTheDefault) {
    // Three cases in one record: lives is bad and keeps 3, gravity after it is still read, and the
    // unknown key extra is not reported.
    files.Write("Settings/Tuning.json", R"({"$type": "Tuning", "lives": "many", "gravity": -3, "extra": 1})");
    auto tuning = Resources::Load<Tuning>("Settings/Tuning");
    ASSERT_NE(tuning, nullptr) << "a record with a bad field still loads";
    EXPECT_EQ(tuning->lives, 3);
    EXPECT_FLOAT_EQ(tuning->gravity, -3.0f);
    ASSERT_EQ(errors.messages.size(), 1u) << errors.Joined();
    EXPECT_NE(errors.messages[0].find("Settings/Tuning.json: /lives: "), std::string::npos) << errors.messages[0];
}

TEST_F(ResourcesTest, RecordWithASyntaxErrorOrTheWrongTypeDoesNotLoad) {
    files.Write("Broken.json", "{\n  \"lives\": 4,\n  \"gravity\": \n}");
    files.Write("Other.json", R"({"$type": "Template"})");
    EXPECT_EQ(Resources::Load<Tuning>("Broken"), nullptr);
    EXPECT_EQ(Resources::Load<Tuning>("Other"), nullptr);
    ASSERT_EQ(errors.messages.size(), 2u) << errors.Joined();
    EXPECT_NE(errors.messages[0].find("Broken.json: line 4, column 1: JSON syntax error"), std::string::npos)
        << errors.messages[0];
    EXPECT_NE(errors.messages[1].find("Other.json: /$type: "), std::string::npos) << errors.messages[1];
}

TEST_F(ResourcesTest, AsyncLoadsCompleteOnALaterFrame) {
    files.Write("Text/Hello.txt", "hello");   // thread-safe loader: a worker thread
    files.Write("Settings/Tuning.json", R"({"lives": 9})");  // records: the main thread
    auto text = Resources::LoadAsync<TextAsset>("Text/Hello");
    auto record = Resources::LoadAsync<Tuning>("Settings/Tuning");
    int callbacks = 0;
    text->OnCompleted([&] { ++callbacks; });
    // Holds however quickly the worker reads the file, because completion is only published by a
    // later frame.
    EXPECT_FALSE(text->isDone());
    EXPECT_FALSE(record->isDone());
    EXPECT_EQ(text->progress(), 0.0f);

    EXPECT_GT(FramesUntil([&] { return text->isDone() && record->isDone(); }), 0);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(text->progress(), 1.0f);
    ASSERT_NE(text->asset(), nullptr);
    EXPECT_EQ(text->asset()->text, "hello");
    EXPECT_EQ(record->asset()->lives, 9);
    EXPECT_EQ(Resources::Load<TextAsset>("Text/Hello"), text->asset()) << "handed over into the cache";

    int late = 0;
    // No frame runs between this call and the check, so the callback must be called from within
    // OnCompleted itself.
    text->OnCompleted([&] { ++late; });
    EXPECT_EQ(late, 1) << "a callback added after completion runs at once";
}

TEST_F(ResourcesTest, AsyncLoadStartedInUpdateIsNotDoneInThatFrame) {
    files.Write("Text/Hello.txt", "hello");
    struct Requester final : Engine::Component {
        std::shared_ptr<Engine::ResourceRequest<TextAsset>> request;
        // Starts as true so the test fails if LateUpdate never gets to make its check.
        bool doneInSameFrame = true;
        void Update() override {
            if (!request) request = Resources::LoadAsync<TextAsset>("Text/Hello");
        }
        void LateUpdate() override {
            // Frame 1 is the one whose Update made the request; later frames must not overwrite
            // the result.
            if (request && Engine::Time::frameCount() == 1) {
                // Gives the worker ample time to read the small file, so a false result means
                // completion was held back and not that the read was slow.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                doneInSameFrame = request->isDone();
            }
        }
    };
    auto* requester = Engine::GameObject::Create("requester")->AddComponent<Requester>();
    world.Frame(0.02f);
    EXPECT_FALSE(requester->doneInSameFrame);
    EXPECT_GT(FramesUntil([&] { return requester->request->isDone(); }), 0);
}

TEST_F(ResourcesTest, FailedAsyncLoadCompletesWithNullAndOneError) {
    auto missing = Resources::LoadAsync<TextAsset>("Nope");
    // A refused path still yields a request that completes, so callers handle it like any other
    // failed load.
    auto escaping = Resources::LoadAsync<Tuning>("../Nope");
    EXPECT_GT(FramesUntil([&] { return missing->isDone() && escaping->isDone(); }), 0);
    EXPECT_EQ(missing->asset(), nullptr);
    EXPECT_EQ(escaping->asset(), nullptr);
    EXPECT_EQ(errors.messages.size(), 2u) << errors.Joined();
}

TEST_F(ResourcesTest, UnloadUnusedAssetsDropsOnlyWhatNobodyHolds) {
    files.Write("A.txt", "a");
    files.Write("B.txt", "b");
    auto kept = Resources::Load<TextAsset>("A");
    // The temporary shared pointer ends with this statement, leaving the cache as the only owner
    // of B. The weak pointer observes that without keeping it alive.
    std::weak_ptr<const TextAsset> dropped = Resources::Load<TextAsset>("B");
    // Compared as a difference later, so entries left in the cache by anything else do not matter.
    int before = Resources::CachedCount();

    auto unload = Resources::UnloadUnusedAssets();
    EXPECT_FALSE(unload->isDone());
    EXPECT_FALSE(dropped.expired()) << "nothing is dropped before a later frame";
    world.Frame(0.02f);
    EXPECT_TRUE(unload->isDone());
    EXPECT_TRUE(dropped.expired());
    EXPECT_EQ(Resources::CachedCount(), before - 1);
    EXPECT_EQ(Resources::Load<TextAsset>("A"), kept);
    EXPECT_EQ(Resources::PathOf(kept), "A");
    EXPECT_EQ(Resources::Load<TextAsset>("B")->text, "b") << "a dropped asset loads again";
}

}  // namespace
