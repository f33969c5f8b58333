/*
 * Feeds malformed, oversized, too deeply nested and self-placing content to the resource loader
 * and checks that it is turned down with a precise error instead of an exception. Files are
 * written to a temporary folder and go through ReadJsonFile, or through Resources::Load and then
 * Instantiate, while logged errors are collected for comparison. RefusedWith is the shared path
 * for templates that must fail to load: it starts from a fresh cache, expects a null result and a
 * single error, and returns that error's text. Matching tests just inside the limits show that
 * large but valid content still loads.
 */
#include <gtest/gtest.h>

#include "TempResources.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/World.h"
#include "engine/resources/ContentLimits.h"
#include "engine/resources/Records.h"
#include "engine/resources/Template.h"

namespace Engine::Testing {

/// A component with one field of each numeric shape content sets.
class NumericProbe final : public Component {
public:
    // The defaults matter little here; the types do, as they decide which range check a number
    // from the file meets.
    float speed = 1.0f;
    double weight = 1.0;
    int count = 0;
    glm::vec3 direction{0.0f};
    glm::ivec2 cell{0};
    // The names given here are the keys used in the JSON, and they appear again in error paths
    // such as /components/0/direction/2.
    void Describe(Fields& f) override {
        f("speed", speed);
        f("weight", weight);
        f("count", count);
        f("direction", direction);
        f("cell", cell);
    }
};
// Makes the class known by name, so that "type": "NumericProbe" in a template can create one.
ENGINE_COMPONENT(NumericProbe);

namespace {

// Wraps `inner` in `depth` copies of the opening and closing text: Nested(2, "[", "", "]") gives
// "[[]]". It loops instead of recursing, so a depth of 100000 costs no stack, and the reserve
// avoids repeated growth.
std::string Nested(int depth, const std::string& open, const std::string& inner, const std::string& close) {
    std::string text;
    text.reserve((open.size() + close.size()) * static_cast<std::size_t>(depth) + inner.size());
    for (int i = 0; i < depth; ++i) text += open;
    text += inner;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

// GoogleTest makes a new fixture for each test, so the world, the folder and the error list are
// never carried over from one test to the next.
struct HostileContentTest : ::testing::Test {
    World world;
    TempResources files;
    LoggedErrors errors;

    /// Loads `json` as "Bad.json" and returns the one error it gave (or all of them joined).
    std::string RefusedWith(const std::string& json) {
        Resources::SetRoot(files.root);  // a fresh cache: "Bad" may have loaded before
        files.Write("Bad.json", json);
        // Drops whatever was logged while a test prepared its files, so the count below covers
        // this load alone.
        errors.messages.clear();
        // The EXPECT form is required: an ASSERT returns without a value and would not compile in
        // a function that returns a string.
        EXPECT_EQ(Resources::Load<Template>("Bad"), nullptr);
        EXPECT_EQ(errors.messages.size(), 1u) << errors.Joined();
        // An empty string when nothing was logged makes the caller's text comparison fail as well.
        return errors.messages.empty() ? "" : errors.Joined();
    }
};

TEST_F(HostileContentTest, ReadingAJsonFileReportsWhatCannotBeParsedWithoutThrowing) {
    struct Case {
        std::string text;
        const char* expected;
    };
    // The column in the third case marks the bracket that breaks the limit. The object is level 1
    // and its first "[" is level 2 at column 7, so level n sits at column n + 5, and level 65 at
    // column 70. In the fourth case each repeat adds two levels, an object and an array.
    for (const Case& c : {
             // Larger than a double can hold, about 1.8e308, so it is turned down while parsing,
             // before any field is involved.
             Case{"{\"a\": 1e999}", "line 1, column 7: JSON syntax error: number 1e999 is too large"},
             Case{"{\"a\":\n -1e400}", "line 2, column 2: JSON syntax error: number -1e400 is too large"},
             Case{"{\"a\": " + Nested(100000, "[", "", "]") + "}", "line 1, column 70: nested deeper than 64"},
             Case{"{\"a\": " + Nested(20000, "{\"children\": [", "{}", "]}") + "}", "nested deeper than 64"},
             Case{"{\"a\": NaN}", "JSON syntax error"},
             Case{"{\"a\": 1", "JSON syntax error"},
         }) {
        files.Write("Doc.json", c.text);
        ResourceFile source{"Doc", files.root / "Doc.json", "Doc.json"};
        Json document;
        std::vector<FieldError> problems;
        bool read = false;
        // The call is assigned inside the macro, so one run checks both that nothing is thrown and
        // what is returned. Failure messages quote 40 characters because some of these texts are
        // very long.
        EXPECT_NO_THROW(read = ReadJsonFile(source, document, problems)) << c.text.substr(0, 40);
        EXPECT_FALSE(read);
        // Asserted because the next line reads the first entry.
        ASSERT_EQ(problems.size(), 1u) << c.text.substr(0, 40);
        EXPECT_NE(problems[0].ToString().find(c.expected), std::string::npos)
            << "got: " << problems[0].ToString() << "\nwanted: " << c.expected;
    }
}

TEST_F(HostileContentTest, NestingUpToTheLimitStillReads) {
    // Swaps the outermost brackets for an object without changing the depth. Replacing the first
    // "[" with the five characters {"a": makes the text 4 longer, so with a limit of 64 it is 132
    // long and its last bracket is at index 64 * 2 + 3 = 131. The result is one object around 63
    // arrays, exactly at the limit.
    files.Write("Doc.json", Nested(ContentLimits::maxJsonDepth, "[", "", "]").replace(0, 1, "{\"a\":").replace(
                                ContentLimits::maxJsonDepth * 2 + 3, 1, "}"));
    ResourceFile source{"Doc", files.root / "Doc.json", "Doc.json"};
    Json document;
    std::vector<FieldError> problems;
    EXPECT_TRUE(ReadJsonFile(source, document, problems)) << (problems.empty() ? "" : problems[0].ToString());
}

TEST_F(HostileContentTest, DeepOrHugeTemplatesAreRefusedNamingTheFile) {
    EXPECT_NE(RefusedWith("{\"$type\": \"Template\", \"children\": [" +
                          Nested(20000, "{\"children\": [", "{}", "]}") + "]}")
                  .find("Bad.json: line 1, column "),
              std::string::npos);
    // The name alone is as long as the largest file allowed, so the JSON around it pushes the file
    // over.
    EXPECT_NE(RefusedWith("{\"$type\": \"Template\", \"name\": \"" +
                          std::string(ContentLimits::maxFileBytes, 'x') + "\"}")
                  .find("Bad.json: the file is "),
              std::string::npos);
    EXPECT_EQ(world.ObjectCount(), 0);
}

TEST_F(HostileContentTest, TemplatesPastTheObjectDepthAndNestingLimitsAreRefused) {
    // 101 objects of 100 children each, placed twice: past the object limit.
    std::string row = R"({"children": [{})";
    // Starts at 1 because the row already holds its first child.
    for (int k = 1; k < 100; ++k) row += ", {}";
    row += "]}";
    std::string grid = R"({"$type": "Template", "children": [)" + row;
    for (int i = 1; i < 100; ++i) grid += ", " + row;
    files.Write("Grid.json", grid + "]}");
    // One grid makes 100 rows of 101 objects, 10100 in all, and must load on its own. The second
    // copy passes 20000, which is why the error below points at /children/1.
    ASSERT_NE(Resources::Load<Template>("Grid"), nullptr) << errors.Joined();
    // rfind with position 0 matches only at the start of the text, so a result of 0 means the
    // message begins with these words.
    EXPECT_EQ(RefusedWith(R"({"$type": "Template", "children": [{"template": "Grid"}, {"template": "Grid"}]})")
                  .rfind("Bad.json: /children/1: the template makes more than 20000 objects", 0),
              0u);

    // Each file places the next three levels down: 25 files make 75 levels.
    for (int i = 0; i < 25; ++i)
        files.Write("Deep/T" + std::to_string(i) + ".json",
                    R"({"$type": "Template", "children": [{"children": [{"children": [)" +
                        (i < 24 ? R"({"template": "Deep/T)" + std::to_string(i + 1) + "\"}" : std::string("{}")) + "]}]}]}");
    EXPECT_NE(RefusedWith(R"({"$type": "Template", "children": [{"template": "Deep/T0"}]})")
                  .find("objects are nested more than 64 levels deep, placed templates included"),
              std::string::npos);

    // A chain of 40 files that each place the next at their root.
    for (int i = 0; i < 40; ++i)
        files.Write("Chain/T" + std::to_string(i) + ".json",
                    i < 39 ? R"({"$type": "Template", "template": "Chain/T)" + std::to_string(i + 1) + "\"}"
                           : std::string(R"({"$type": "Template"})"));
    EXPECT_NE(RefusedWith(R"({"$type": "Template", "template": "Chain/T0"})")
                  .find("templates are placed inside each other more than 32 deep"),
              std::string::npos);
    // Refused templates must leave nothing behind in the world.
    EXPECT_EQ(world.ObjectCount(), 0);
}

TEST_F(HostileContentTest, ATemplateIsNeverBuiltInsideAnInstanceOfItself) {
    // A scene, and a level that places the scene: the scene's instance loads the level under
    // itself at run time, which would place the scene again, and so on.
    files.Write("Scene.json", R"({"$type": "Template", "name": "Scene", "children": [{"name": "Holder"}]})");
    files.Write("Level.json", R"({"$type": "Template", "name": "Level",
                                  "children": [{"name": "Ground"}, {"template": "Scene", "name": "Inner"}]})");
    auto scene = Resources::Load<Template>("Scene");
    auto level = Resources::Load<Template>("Level");
    // Both files load, because neither refers back to the other. The loop appears only once a
    // level is built under a running scene.
    ASSERT_NE(level, nullptr) << errors.Joined();

    GameObject* outer = Instantiate(scene);
    Transform* holder = outer->transform()->Find("Holder");
    ASSERT_NE(holder, nullptr);
    errors.messages.clear();
    // The parent makes the difference: the holder belongs to an instance of Scene, so the check
    // has to look at what the new object is placed into as well as at the files.
    GameObject* placed = Instantiate(level, holder);
    ASSERT_NE(placed, nullptr);
    ASSERT_EQ(errors.messages.size(), 1u) << errors.Joined();
    EXPECT_EQ(errors.messages[0], "Level.json: /children/1/template: template 'Scene' cannot be built inside an "
                                  "instance of itself (Scene -> Level -> Scene)");
    Transform* inner = placed->transform()->Find("Inner");
    ASSERT_NE(inner, nullptr) << "the placement is left out, its object kept";
    // The scene's own child is absent, so nothing of the refused template was built under the kept
    // object.
    EXPECT_EQ(inner->Find("Holder"), nullptr);

    errors.messages.clear();
    // Here the refused template is the one asked for, so there is no outer object to keep and the
    // whole call gives null.
    EXPECT_EQ(Instantiate(scene, holder), nullptr);
    ASSERT_EQ(errors.messages.size(), 1u) << errors.Joined();
    EXPECT_NE(errors.messages[0].find("template 'Scene' cannot be built inside an instance of itself (Scene -> Scene)"),
              std::string::npos);

    errors.messages.clear();
    // Built without a parent, so there is no enclosing instance for the scene inside it to clash
    // with.
    EXPECT_NE(Instantiate(level), nullptr) << "elsewhere the level builds whole";
    EXPECT_NE(Instantiate(scene), nullptr);
    EXPECT_TRUE(errors.messages.empty()) << errors.Joined();
}

TEST_F(HostileContentTest, NumbersThatDoNotFitTheirFieldAreErrorsNamingTheField) {
    struct Case {
        const char* object;  ///< keys of the template's root object
        const char* expected;
    };
    // These numbers are valid JSON and fit a double, so parsing accepts them and the field's own
    // type turns them down. A float ends near 3.4028e38, which 3.5e38 passes, and an int covers
    // -2147483648 to 2147483647, which -3e9 and 5000000000 fall outside. The path in each message
    // names the exact element.
    for (Case c : {
             Case{R"("position": [1e39, 0, 0])", "Bad.json: /position/0: number 1e+39 does not fit a float"},
             Case{R"("position": [0, -1e308, 0])", "Bad.json: /position/1: number -1e+308 does not fit a float"},
             Case{R"("scale": [1, 1, 3.5e38])", "Bad.json: /scale/2: number 3.5e+38 does not fit a float"},
             Case{R"("rotation": [0, 1e300, 0, 1])", "Bad.json: /rotation/1: number 1e+300 does not fit a float"},
             Case{R"("rotation": {"euler": [0, 0, 1e39]})", "Bad.json: /rotation/euler/2: number 1e+39 does not fit"},
             Case{R"("components": [{"type": "NumericProbe", "speed": 1e39}])",
                  "Bad.json: /components/0/speed: number 1e+39 does not fit a float"},
             Case{R"("components": [{"type": "NumericProbe", "direction": [0, 0, 4e38]}])",
                  "Bad.json: /components/0/direction/2: number 4e+38 does not fit a float"},
             Case{R"("components": [{"type": "NumericProbe", "count": 1e300}])",
                  "Bad.json: /components/0/count: integer 1e+300 out of range"},
             Case{R"("components": [{"type": "NumericProbe", "count": -3e9}])",
                  "Bad.json: /components/0/count: integer -3000000000.0 out of range"},
             Case{R"("components": [{"type": "NumericProbe", "cell": [1, 5000000000]}])",
                  "Bad.json: /components/0/cell/1: integer 5000000000 out of range"},
         }) {
        // The case's keys are pasted into the root object. RefusedWith expects the load itself to
        // fail, so component fields are checked before any instance exists.
        std::string message = RefusedWith(std::string(R"({"$type": "Template", )") + c.object + "}");
        EXPECT_EQ(message.rfind(c.expected, 0), 0u) << "got: " << message << "wanted: " << c.expected;
    }
}

TEST_F(HostileContentTest, LargeButFittingNumbersLoad) {
    // Values close to the edges that must still pass: 3.4e38 is just below the largest float,
    // -1e-40 is tiny but not out of range, and 2147483647.0 is a whole number despite its decimal
    // point.
    files.Write("Good.json", R"({"$type": "Template", "position": [3.4e38, -1e-40, 0],
        "rotation": [3e38, 3e38, 3e38, 3e38],
        "components": [{"type": "NumericProbe", "weight": 1e308, "count": 2147483647.0, "cell": [-2147483648, 7]}]})");
    auto t = Resources::Load<Template>("Good");
    ASSERT_NE(t, nullptr) << errors.Joined();
    GameObject* object = Instantiate(t);
    // Each part squared is about 9e76, and the length, 6e38, is itself too large for a float. The
    // expected 0.5 is 3e38 / 6e38, reached only if the length is worked out without overflowing.
    const glm::quat rotation = object->transform()->localRotation();
    EXPECT_NEAR(rotation.w, 0.5f, 1e-6f) << "normalised without overflowing";
    EXPECT_NEAR(rotation.x, 0.5f, 1e-6f);
    auto* probe = object->GetComponent<NumericProbe>();
    // Compared exactly: a trip through a float would lose the weight entirely and round the
    // largest int.
    EXPECT_EQ(probe->weight, 1e308);
    EXPECT_EQ(probe->count, 2147483647);
    EXPECT_EQ(probe->cell, glm::ivec2(-2147483648, 7));
}

// Uses no fixture, since the record is read from a string and needs neither files nor a world.
TEST(HostileRecordText, NumbersTooLargeOrNestingTooDeepAreSyntaxErrorsNotExceptions) {
    struct Stage {
        int index = 11;
        void Describe(Fields& f) { f("index", index); }
    };
    // The second text gives a valid index of 4 before the nesting goes too deep, so a reader that
    // filled fields as it went would leave 4 behind.
    for (const std::string& text : {std::string(R"({"index": 1e999})"), "{\"index\": 4, \"x\": " + Nested(100000, "[", "", "]") + "}"}) {
        Stage stage;
        // Starts as true so that the check below passes only if FromText really returned false.
        bool loaded = true;
        EXPECT_NO_THROW(loaded = Records::FromText(text, stage, "save")) << text.substr(0, 30);
        EXPECT_FALSE(loaded);
        // A failed read must leave the record as it was, so the caller's earlier values survive.
        EXPECT_EQ(stage.index, 11);
    }
}

}  // namespace
}  // namespace Engine::Testing
