/*
 * Checks layer masks as plain values and their reading from and writing to JSON. The first test
 * needs no layer table. The others run on the LayerNames fixture, which installs three named
 * layers so that names resolve the same way whatever the project defines. Each of them walks a
 * table of cases through ReadValue or WriteValue and compares the value, the error path and the
 * message.
 */
#include <gtest/gtest.h>

#include "engine/physics/LayerFields.h"
#include "engine/physics/PhysicsWorld.h"

namespace {

using Engine::Json;
using Engine::LayerField;
using Engine::LayerMask;

TEST(LayerMaskValue, ContainsOnlyItsLayersAndNothingOutside0To31) {
    const LayerMask mask = LayerMask::Of(0, 6, 31);
    // Layer 0 gives 0x1, layer 6 gives 0x40 and layer 31 gives 0x80000000, together 0x80000041.
    // The cast is needed because the mask's bits are signed, as the -1 and -8193 in the cases
    // below show.
    EXPECT_EQ(mask.bits(), static_cast<Engine::LayerMaskBits>(0x80000041u));
    for (int layer : {0, 6, 31}) EXPECT_TRUE(mask.Contains(layer)) << layer;
    for (int layer : {1, 5, 7, 30}) EXPECT_FALSE(mask.Contains(layer)) << layer;
    // A bare shift would be undefined for these numbers, and on hardware that keeps only the low
    // five bits of the count 32 would land on layer 0 and -1 on layer 31. The range has to be
    // checked before shifting.
    for (int layer : {-1, 32, 33, 64, -32}) {
        EXPECT_FALSE(LayerMask::Everything().Contains(layer)) << layer;
        EXPECT_TRUE(LayerMask::Of(layer).IsEmpty()) << layer;
    }
    EXPECT_EQ(LayerMask::Of(6) | LayerMask::Of(13), LayerMask::Of(6, 13));
    EXPECT_EQ(LayerMask::Of(6, 13) & ~LayerMask::Of(6), LayerMask::Of(13));
    EXPECT_EQ(~LayerMask::Nothing(), LayerMask::Everything());
    EXPECT_EQ(LayerMask(Engine::kAllLayers), LayerMask::Everything()) << "old numeric masks still fit";
}

/// The project's layer table for a test; the one installed before comes back afterwards.
class LayerNames : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings are shared by the whole process, so the old ones are kept and put back in
        // TearDown, which gtest runs even when an ASSERT ends the test early.
        saved = Engine::PhysicsWorld::ProjectSettings();
        Engine::PhysicsSettings settings;
        settings.layers = {{0, "Default"}, {6, "Ground"}, {13, "EnemyRagdollPID"}};
        Engine::PhysicsWorld::SetProjectSettings(settings);
    }
    void TearDown() override { Engine::PhysicsWorld::SetProjectSettings(saved); }

    Engine::PhysicsSettings saved;
    std::vector<Engine::FieldError> errors;
    Engine::FieldContext context;
};

TEST_F(LayerNames, MasksReadFromNamesOrNumbers) {
    struct Case {
        const char* json;
        Engine::LayerMaskBits bits;
    };
    // 8257 is 1 + 64 + 8192, the bits of layers 0, 6 and 13, and -8193 is every bit but 8192.
    // Naming Ground twice still gives 64, since bits are combined and not added.
    for (Case c : {Case{R"(["Default", "Ground", "EnemyRagdollPID"])", 8257}, {"8257", 8257}, {"[]", 0}, {"0", 0},
                   {R"("Everything")", -1}, {"-1", -1}, {R"({"allBut": ["EnemyRagdollPID"]})", -8193},
                   {R"(["Ground", "Ground"])", 64}}) {
        // Starts from a layer that no case expects alone, so that "[]" and "0" pass only if the
        // read really writes an empty mask.
        LayerMask mask = LayerMask::Of(31);
        errors.clear();
        EXPECT_TRUE(Engine::Fields::ReadValue(Json::parse(c.json), mask, errors, context, "/hitLayerMask")) << c.json;
        EXPECT_TRUE(errors.empty()) << c.json << ": " << (errors.empty() ? "" : errors[0].ToString());
        EXPECT_EQ(mask.bits(), c.bits) << c.json;
    }
}

TEST_F(LayerNames, ABadMaskIsRefusedAtItsPathAndLeavesTheDefault) {
    struct Case {
        const char* json;
        const char* path;
        const char* message;
    };
    // The path points at the faulty element, counted from 0. In the first case Ground is valid and
    // only entry 1 fails, yet the mask must not keep the half that was read. 4294967296 is 2^32,
    // one more than 32 bits can hold.
    for (Case c : {Case{R"(["Ground", "Nowhere"])", "/hitLayerMask/1", "unknown layer 'Nowhere' (known: Default, Ground, EnemyRagdollPID)"},
                   {R"([6])", "/hitLayerMask/0", "expected a layer name, got 6"},
                   {R"("Ground")", "/hitLayerMask", "expected a list of layer names or \"Everything\", got \"Ground\""},
                   {R"({"allBut": ["Sky"]})", "/hitLayerMask/allBut/0", "unknown layer 'Sky' (known: Default, Ground, EnemyRagdollPID)"},
                   {R"({"except": []})", "/hitLayerMask", "expected {\"allBut\": [layer names]}, got {\"except\":[]}"},
                   {"4294967296", "/hitLayerMask", "integer 4294967296 out of range"},
                   {"true", "/hitLayerMask", "expected a list of layer names, got true"}}) {
        LayerMask mask = LayerMask::Of(31);
        errors.clear();
        EXPECT_FALSE(Engine::Fields::ReadValue(Json::parse(c.json), mask, errors, context, "/hitLayerMask")) << c.json;
        ASSERT_EQ(errors.size(), 1u) << c.json;
        EXPECT_EQ(errors[0].path, c.path) << c.json;
        EXPECT_EQ(errors[0].message, c.message) << c.json;
        EXPECT_EQ(mask, LayerMask::Of(31)) << c.json;
    }
}

TEST_F(LayerNames, MasksWriteAsNamesWhereTheLayersHaveThem) {
    struct Case {
        Engine::LayerMaskBits bits;
        const char* json;
    };
    // In the last case layer 0 has a name but layer 1 has none, so the whole mask is written as
    // the number 3. In the one before it only layer 13 is missing, so the short allBut form is
    // used although most of the set layers are unnamed.
    for (Case c : {Case{8257, R"(["Default","Ground","EnemyRagdollPID"])"}, {0, "[]"}, {-1, R"("Everything")"},
                   {-8193, R"({"allBut":["EnemyRagdollPID"]})"}, {1 | 2, "3"}}) {
        const Json written = Engine::Fields::WriteValue(LayerMask(c.bits), context);
        EXPECT_EQ(written.dump(), c.json) << c.bits;
        LayerMask back;
        EXPECT_TRUE(Engine::Fields::ReadValue(written, back, errors, context, "")) << c.json;
        EXPECT_EQ(back.bits(), c.bits) << c.json;
    }
}

TEST_F(LayerNames, ALayerReadsFromItsNameOrNumber) {
    struct Case {
        const char* json;
        bool ok;
        int layer;
        const char* message;
    };
    // A number needs no name, only the range 0 to 31, so 31 is accepted. Refused values leave the
    // layer at the 2 it starts with.
    for (Case c : {Case{R"("Ground")", true, 6, ""}, {"13", true, 13, ""}, {"31", true, 31, ""},
                   {R"("Nowhere")", false, 2, "unknown layer 'Nowhere' (known: Default, Ground, EnemyRagdollPID)"},
                   {"32", false, 2, "layer 32 is outside 0..31"}, {"-1", false, 2, "layer -1 is outside 0..31"},
                   {"[6]", false, 2, "expected an integer, got array"}}) {
        LayerField layer = 2;
        errors.clear();
        EXPECT_EQ(Engine::Fields::ReadValue(Json::parse(c.json), layer, errors, context, "/debrisLayer"), c.ok) << c.json;
        EXPECT_EQ(static_cast<int>(layer), c.layer) << c.json;
        if (!c.ok) {
            ASSERT_EQ(errors.size(), 1u) << c.json;
            EXPECT_EQ(errors[0].ToString(), std::string("/debrisLayer: ") + c.message) << c.json;
        }
    }
    EXPECT_EQ(Engine::Fields::WriteValue(LayerField(13), context), Json("EnemyRagdollPID"));
    EXPECT_EQ(Engine::Fields::WriteValue(LayerField(3), context), Json(3)) << "an unnamed layer keeps its number";
}

}  // namespace
