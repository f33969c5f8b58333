// The ragdoll's settings assets: the shipped files, reading them, and the body-part hit points.

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/resources/AssetTypes.h"
#include "engine/resources/Records.h"
#include "engine/resources/Resources.h"
#include "engine/resources/TempResources.h"
#include "game/ragdoll/BodyPartHpSettings.h"
#include "game/ragdoll/RagdollControllerSettings.h"
#include "game/ragdoll/WalkerFkPidSettings.h"

namespace {

using Engine::Json;
using Engine::Resources;
using Game::BodyPartHpSettings;
using PIDRagdoll::RagdollControllerSettings;
using PIDRagdoll::WalkerFkPidSettings;

/// Every key of `a`, recursively and in order, is the key of `b` at the same place.
void ExpectSameKeys(const Json& a, const Json& b, const std::string& path = "") {
    // A failed ASSERT leaves only this call, so sibling branches are still compared. Arrays count
    // as leaves, and the keys of their elements are not looked at.
    ASSERT_EQ(a.is_object(), b.is_object()) << path;
    if (!a.is_object()) return;
    std::vector<std::string> keysA, keysB;
    for (const auto& [key, value] : a.items()) keysA.push_back(key);
    for (const auto& [key, value] : b.items()) keysB.push_back(key);
    ASSERT_EQ(keysA, keysB) << path;
    for (const auto& [key, value] : a.items()) ExpectSameKeys(value, b[key], path + "/" + key);
}

// Reads the file directly, past the loader, so that keys the loader would ignore still show. The
// $type entry names the record and is no field of it, so it goes before the keys are compared.
Json ShippedDocument(const std::string& path) {
    Json document = Json::parse(std::ifstream(std::string(BRAKEFIN_RESOURCE_DIR) + "/" + path + ".json"));
    document.erase("$type");
    return document;
}

template <class T>
void ExpectShippedAsset(const char* typeName, const std::string& path) {
    SCOPED_TRACE(path);
    // The root has to be set before the load, which takes a path relative to it without .json.
    Resources::SetRoot(BRAKEFIN_RESOURCE_DIR);
    ASSERT_NE(Engine::AssetTypes::Find(typeName), nullptr) << typeName << " is not a registered asset type";
    std::vector<std::string> errors;
    std::shared_ptr<const T> settings = Resources::TryLoad<T>(path, errors);
    ASSERT_NE(settings, nullptr);
    // errors.front() is reached only when the check fails, and then the list is not empty.
    EXPECT_TRUE(errors.empty()) << errors.front();
    // Records ignore unknown keys, so a misspelt key would silently leave its field at the
    // default: the file must name exactly the described fields, in their order.
    ExpectSameKeys(ShippedDocument(path), Engine::Records::ToJson(*settings));
    // Untuned so far: the shipped assets hold the records' defaults.
    EXPECT_EQ(Engine::Records::ToJson(*settings), Engine::Records::ToJson(T{}));
}

TEST(RagdollSettingsAssets, ShippedFilesLoadCleanlyWithEveryField) {
    ExpectShippedAsset<RagdollControllerSettings>("RagdollControllerSettings", "Settings/RagdollControllerSettings");
    ExpectShippedAsset<WalkerFkPidSettings>("WalkerFkPidSettings", "Settings/WalkerFkPidSettings");
    ExpectShippedAsset<BodyPartHpSettings>("BodyPartHpSettings", "Settings/BodyPartHpSettings");
}

TEST(RagdollSettingsAssets, NestedRecordsStartWithTheirOwnDefaults) {
    // The nested gains differ per bone group from the gains record's own defaults.
    RagdollControllerSettings controller;
    // Whole records are compared as JSON, so a field added or dropped fails here as well as a
    // changed default. The hips start at 300, 30, 30 where a bare gains record has 100, 10, 10.
    EXPECT_EQ(Engine::Records::ToJson(controller.hipsPid), Json::parse(R"({"kp":300,"ki":30,"kd":30,"eSumDecay":0})"));
    EXPECT_EQ(Engine::Records::ToJson(controller.lowerLegPid), Json::parse(R"({"kp":60,"ki":6,"kd":6,"eSumDecay":0})"));
    EXPECT_EQ(Engine::Records::ToJson(PIDRagdoll::PidSettings{}),
              Json::parse(R"({"kp":100,"ki":10,"kd":10,"eSumDecay":0})"));

    WalkerFkPidSettings walker;
    EXPECT_EQ(Engine::Records::ToJson(walker.chest.pid), Json::parse(R"({"kp":50,"ki":0,"kd":20})"));
    EXPECT_EQ(Engine::Records::ToJson(walker.knee.pid), Json::parse(R"({"kp":50,"ki":0,"kd":15})"));
    EXPECT_EQ(Engine::Records::ToJson(walker.shoulder.pid), Json::parse(R"({"kp":30,"ki":0,"kd":10})"));
    // A different type from the PIDRagdoll gains of the same name: it has no eSumDecay, and its ki
    // starts at 0.
    EXPECT_EQ(Engine::Records::ToJson(PIDMethod::PidSettings{}), Json::parse(R"({"kp":100,"ki":0,"kd":10})"));
    EXPECT_EQ(walker.shoulder.steppingAngle, -10.0f);
    EXPECT_EQ(walker.groundLayerMask, Engine::kAllLayers);
}

struct RagdollSettingsFile : ::testing::Test {
    Engine::Testing::TempResources files;
    std::vector<std::string> errors;
};

TEST_F(RagdollSettingsFile, WrongFieldIsReportedAndTheRestStillLoads) {
    // Two values have the wrong type, a string for kp and an array for upperLegAngle. Each gives
    // one error with the path of the field, in the order of the fields, and costs only that field:
    // ki, enabled and collapseDropSpeed still load.
    files.Write("Enemy/Controller.json", R"({
        "$type": "RagdollControllerSettings",
        "hipsPid": {"kp": "stiff", "ki": 12},
        "brace": {"enabled": true, "upperLegAngle": [15]},
        "collapseDropSpeed": 2.5
    })");
    auto settings = Resources::TryLoad<RagdollControllerSettings>("Enemy/Controller", errors);
    ASSERT_NE(settings, nullptr);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("Enemy/Controller.json"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("/hipsPid/kp"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("/brace/upperLegAngle"), std::string::npos) << errors[1];
    EXPECT_EQ(settings->hipsPid.kp, 300.0f);  // the bad value leaves the default
    EXPECT_EQ(settings->hipsPid.ki, 12.0f);
    // Not in the file, so the hips' own default stays, not the 10 of a bare gains record.
    EXPECT_EQ(settings->hipsPid.kd, 30.0f);
    EXPECT_TRUE(settings->brace.enabled);
    EXPECT_EQ(settings->brace.upperLegAngle, 15.0f);
    EXPECT_EQ(settings->collapseDropSpeed, 2.5f);
}

TEST_F(RagdollSettingsFile, WalkerAndBodyPartFieldsAreChecked) {
    files.Write("Enemy/Walker.json", R"({
        "$type": "WalkerFkPidSettings",
        "thigh": {"enable": true, "pid": {"kd": false}},
        "groundLayerMask": "Ground",
        "fallDetection": {"tiltThreshold": 45}
    })");
    files.Write("Enemy/Parts.json", R"({
        "$type": "BodyPartHpSettings",
        "defaultHp": 2.5,
        "parts": [{"partName": "Head", "hp": 1}, {"partName": 7, "hp": 4}]
    })");
    auto walker = Resources::TryLoad<WalkerFkPidSettings>("Enemy/Walker", errors);
    ASSERT_NE(walker, nullptr);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("/thigh/pid/kd"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("/groundLayerMask"), std::string::npos) << errors[1];
    // The bad kd further down in thigh does not undo its enable, and knee, which the file leaves
    // out, keeps false.
    EXPECT_TRUE(walker->thigh.enable);
    EXPECT_FALSE(walker->knee.enable);
    EXPECT_EQ(walker->fallDetection.tiltThreshold, 45.0f);
    // enabled is missing from the file's fallDetection, so it holds its default next to the loaded
    // 45.
    EXPECT_TRUE(walker->fallDetection.enabled);

    // Emptied so that the count and positions below speak of the second file alone.
    errors.clear();
    auto parts = Resources::TryLoad<BodyPartHpSettings>("Enemy/Parts", errors);
    ASSERT_NE(parts, nullptr);
    ASSERT_EQ(errors.size(), 2u);
    // 2.5 is no whole number, so it is reported. Rows are counted from 0, so the bad name is in
    // the second.
    EXPECT_NE(errors[0].find("/defaultHp"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("/parts/1/partName"), std::string::npos) << errors[1];
    EXPECT_EQ(parts->defaultHp, 3);
    EXPECT_EQ(parts->GetHp("Head"), 1);
}

TEST(BodyPartHpSettingsGetHp, FirstExactNameMatchElseDefault) {
    BodyPartHpSettings settings;
    settings.defaultHp = 4;
    EXPECT_EQ(settings.GetHp("Head"), 4) << "no rows";
    // Head appears twice and the first row wins, 2 and not 9. Zero and negative hit points are
    // returned as they stand, not taken for a missing row. Case and trailing spaces count, so
    // "head" and "Head " fall back to the default of 4.
    settings.parts = {{"Head", 2}, {"Spine", 0}, {"Head", 9}, {"ArmL", -1}};
    struct Case {
        const char* name;
        int hp;
    };
    for (Case c : {Case{"Head", 2}, {"Spine", 0}, {"ArmL", -1}, {"head", 4}, {"Head ", 4}, {"", 4}, {"Leg", 4}})
        EXPECT_EQ(settings.GetHp(c.name), c.hp) << "'" << c.name << "'";
}

}  // namespace
