/*
 * Checks how plain structs travel to and from JSON through their Describe methods. Stage covers
 * scalars, an enumeration, math types, lists and nested records, and the tests send it through
 * Records::ToJson, FromJson and FromText. FromJson fills an existing object in place and returns a
 * list of errors with JSON paths, so the tests start from a default Stage and look at both the
 * list and the values that remain. FromText reports success as a bool instead.
 */
#include <gtest/gtest.h>

#include "engine/core/Math.h"
#include "engine/resources/Records.h"

namespace {

using Engine::Json;

enum class Difficulty { Easy, Normal, Hard };

}  // namespace

// Stands at global scope, between the two unnamed namespaces. The enumerators count from 0, so the
// number 2 in JSON means Hard, while writing gives the names listed here.
ENGINE_ENUM(Difficulty, {Difficulty::Easy, "Easy"}, {Difficulty::Normal, "Normal"}, {Difficulty::Hard, "Hard"});

namespace {

// Has no constructors, which lets the tests build one as Wave{2, "a"}; the values then follow the
// order of the members.
struct Wave {
    int enemies = 1;
    std::string label = "wave";

    void Describe(Engine::Fields& f) {
        f("enemies", enemies);
        f("label", label);
    }
};

// The defaults differ from zero or empty for the scalar fields, so a field that was left alone can
// be told from one that was reset. Normal, for example, has the value 1.
struct Stage {
    int index = 3;
    float speed = 1.5f;
    bool boss = true;
    std::string title = "start";
    Difficulty difficulty = Difficulty::Normal;
    glm::vec3 offset{1.0f, 2.0f, 3.0f};
    Engine::Color tint = Engine::Color::White();
    glm::quat turn{1.0f, 0.0f, 0.0f, 0.0f};
    std::vector<int> scores;
    Wave first;
    std::vector<Wave> waves;

    // The order of these calls is the order of the keys in the written JSON, and the strings are
    // the names that reading looks for.
    void Describe(Engine::Fields& f) {
        f("index", index);
        f("speed", speed);
        f("boss", boss);
        f("title", title);
        f("difficulty", difficulty);
        f("offset", offset);
        f("tint", tint);
        f("turn", turn);
        f("scores", scores);
        f("first", first);
        f("waves", waves);
    }
};

TEST(Records, WriteListsKeysInDeclarationOrder) {
    Stage stage;
    stage.waves = {Wave{2, "a"}};
    Json json = Engine::Records::ToJson(stage);
    std::vector<std::string> keys;
    // Collects the keys as the JSON object yields them. Sorted keys would start with "boss", so
    // this also requires an object type that keeps insertion order.
    for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"index", "speed", "boss", "title", "difficulty", "offset", "tint", "turn",
                                              "scores", "first", "waves"}));
    EXPECT_EQ(json["difficulty"], "Normal") << "enumerations are written by name";
    // Comparing the dumped text checks the nested record's key order as well as its values.
    EXPECT_EQ(json["waves"][0].dump(), R"({"enemies":2,"label":"a"})");
}

TEST(Records, RoundTripKeepsEveryValue) {
    Stage stage;
    // Each field gets a value other than its default, so one that was dropped on the way would
    // show up as the default in the loaded Stage.
    stage.index = -7;
    stage.speed = 0.25f;
    stage.boss = false;
    stage.title = "終わり";
    stage.difficulty = Difficulty::Hard;
    stage.offset = {4, 5, 6};
    stage.tint = {0.5f, 0.25f, 1.0f, 0.75f};
    stage.turn = Engine::Math::Euler(10, 20, 30);
    stage.scores = {1, 2, 3};
    stage.first = {9, "nine"};
    stage.waves = {{1, "x"}, {2, "y"}};

    Stage loaded;
    auto errors = Engine::Records::FromJson(Engine::Records::ToJson(stage), loaded);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(loaded.index, -7);
    EXPECT_FLOAT_EQ(loaded.speed, 0.25f);
    EXPECT_FALSE(loaded.boss);
    EXPECT_EQ(loaded.title, "終わり");
    EXPECT_EQ(loaded.difficulty, Difficulty::Hard);
    EXPECT_EQ(loaded.offset, glm::vec3(4, 5, 6));
    EXPECT_EQ(loaded.tint, stage.tint);
    // Rotations are compared by the angle between them, which leaves room for rounding in the
    // quaternion's components.
    EXPECT_LT(Engine::Math::Angle(loaded.turn, stage.turn), 0.01f);
    EXPECT_EQ(loaded.scores, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(loaded.first.label, "nine");
    ASSERT_EQ(loaded.waves.size(), 2u);
    EXPECT_EQ(loaded.waves[1].enemies, 2);
}

TEST(Records, MissingKeysKeepDefaultsAndUnknownKeysAreIgnored) {
    Stage loaded;
    // An unknown key adds no error, and the integer 4 is accepted for the float field speed.
    auto errors = Engine::Records::FromJson(Json::parse(R"({"speed": 4, "unknown": [1, 2], "first": {"label": "only"}})"),
                                            loaded);
    EXPECT_TRUE(errors.empty());
    EXPECT_FLOAT_EQ(loaded.speed, 4.0f);
    EXPECT_EQ(loaded.index, 3);
    EXPECT_EQ(loaded.title, "start");
    EXPECT_EQ(loaded.first.enemies, 1) << "a nested record keeps the defaults of keys it leaves out";
    EXPECT_EQ(loaded.first.label, "only");
}

TEST(Records, WrongTypeIsReportedWithItsPathAndLeavesTheDefault) {
    // One faulty input and the JSON path the single error must carry. List positions count from 0,
    // so the second wave is /waves/1.
    struct Case {
        const char* json;
        const char* path;
    };
    // Values are not coerced: 1 is no bool and 2.5 is no integer. The colour has five digits, and
    // the all-zero quaternion describes no rotation. For a bad Euler angle the path stops at
    // /turn/euler and does not name the element.
    for (Case c : {Case{R"({"index": "three"})", "/index"},
                   {R"({"index": 2.5})", "/index"},
                   {R"({"speed": true})", "/speed"},
                   {R"({"boss": 1})", "/boss"},
                   {R"({"title": 5})", "/title"},
                   {R"({"difficulty": "Brutal"})", "/difficulty"},
                   {R"({"offset": [1, 2]})", "/offset"},
                   {R"({"tint": "#12345"})", "/tint"},
                   {R"({"turn": [0, 0, 0, 0]})", "/turn"},
                   {R"({"turn": {"euler": [0, "x", 0]}})", "/turn/euler"},
                   {R"({"first": {"enemies": "many"}})", "/first/enemies"},
                   {R"({"waves": [{"enemies": 2}, {"enemies": []}]})", "/waves/1/enemies"},
                   {R"({"scores": {"a": 1}})", "/scores"}}) {
        Stage loaded;
        auto errors = Engine::Records::FromJson(Json::parse(c.json), loaded);
        // Has to be an ASSERT, since errors[0] is read next and an empty list would have no such
        // element.
        ASSERT_EQ(errors.size(), 1u) << c.json;
        EXPECT_EQ(errors[0].path, c.path) << c.json;
        Stage defaults;
        EXPECT_EQ(loaded.index, defaults.index) << c.json;
        EXPECT_EQ(loaded.speed, defaults.speed) << c.json;
        EXPECT_EQ(loaded.difficulty, defaults.difficulty) << c.json;
        EXPECT_EQ(loaded.offset, defaults.offset) << c.json;
        EXPECT_EQ(loaded.tint, defaults.tint) << c.json;
        EXPECT_EQ(loaded.first.enemies, defaults.first.enemies) << c.json;
    }
}

TEST(Records, AcceptsTheDocumentedAlternativeSpellings) {
    Stage loaded;
    // An enumeration may be given by number, a colour as hex digits with alpha last (80 is 128, so
    // 128/255 or about 0.5), a rotation as Euler degrees, and an integer as 4.0 because it has no
    // fractional part.
    auto errors = Engine::Records::FromJson(
        Json::parse(R"({"difficulty": 2, "tint": "#FF000080", "turn": {"euler": [0, 90, 0]}, "index": 4.0})"), loaded);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(loaded.difficulty, Difficulty::Hard);
    EXPECT_FLOAT_EQ(loaded.tint.r, 1.0f);
    EXPECT_NEAR(loaded.tint.a, 128.0f / 255.0f, 1e-6f);
    EXPECT_LT(Engine::Math::Angle(loaded.turn, Engine::Math::Euler(0, 90, 0)), 0.01f);
    EXPECT_EQ(loaded.index, 4);
}

TEST(Records, TextWithASyntaxErrorLeavesTheRecordUntouched) {
    Stage stage;
    stage.index = 11;
    // The text breaks off after a complete "index": 4, yet the field must stay 11, so no value may
    // be applied before the whole text has parsed.
    EXPECT_FALSE(Engine::Records::FromText(R"({"index": 4,)", stage, "save"));
    EXPECT_EQ(stage.index, 11);
    EXPECT_TRUE(Engine::Records::FromText(R"({"index": 4})", stage, "save"));
    EXPECT_EQ(stage.index, 4);
}

TEST(Records, ObjectReferencesAreRefusedOutsideTemplates) {
    struct Holder {
        Engine::Ref<Engine::GameObject> target;
        void Describe(Engine::Fields& f) { f("target", target); }
    } holder;
    // The reference is well formed, but a plain record has no surrounding objects whose ids it
    // could name, so the field is reported under its own path.
    auto errors = Engine::Records::FromJson(Json::parse(R"({"target": {"ref": "a"}})"), holder);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].path, "/target");
}

}  // namespace
