// Contacts of an enemy's bones as the blow-away diagnostics see them: only new and strong ones.

#include <algorithm>

#include "engine/physics/BoxCollider.h"
#include "game/ragdoll/BoneContactLogger.h"
#include "game/ragdoll/RagdollBlowawayDebug.h"
#include "tests/game/ragdoll/DiagnosticsTestSupport.h"
#include "tests/game/ragdoll/RagdollFixture.h"

namespace RagdollTest {
namespace {

/// The impulse a "Contact" row's detail names.
float DetailImpulse(const std::string& detail) {
    return std::stof(detail.substr(detail.rfind("impulse=") + 8));
}

/// A 2 kg crate under an enemy object, 1 m above the ground.
Engine::RigidBody* DropCrate(RagdollWorld& w, Engine::GameObject* enemy) {
    Engine::GameObject* crate = w.world.CreateObject("Crate", enemy->transform());
    crate->transform()->SetPosition({0.0f, 1.2f, 0.0f});
    crate->AddComponent<Engine::BoxCollider>()->SetSize(glm::vec3(0.4f));
    auto* body = crate->AddComponent<Engine::RigidBody>();
    body->SetMass(2.0f);
    return body;
}

TEST(BoneContactLogger, ReportsALandingOnceWhenItIsStrongEnough) {
    struct Case {
        const char* name;
        bool withDebug;   ///< false: a logger of its own, without an owner
        float threshold;
        bool reported;
    };
    for (Case c : {Case{"strong landing", true, 0.5f, true}, Case{"weaker than the threshold", true, 100.0f, false},
                   Case{"no owner", false, 0.5f, true}}) {
        TempDataFolder folder;
        RagdollWorld w;
        Engine::GameObject* enemy = w.world.CreateObject("Enemy");
        Engine::RigidBody* crate = DropCrate(w, enemy);
        RagdollBlowawayDebug* debug = nullptr;
        if (c.withDebug) {
            debug = enemy->AddComponent<RagdollBlowawayDebug>();
            debug->exportToCsv = true;
            debug->contactImpulseThreshold = c.threshold;
        } else {
            crate->gameObject()->AddComponent<BoneContactLogger>()->impulseThreshold = c.threshold;
        }
        LogLines warnings(Engine::LogType::Warning);
        w.Run(2.0f);  // lands after about 0.45 s and then rests: one contact that begins once

        EXPECT_EQ(warnings.Count("物理接触 Crate ← Ground (layer=Ground) impulse="), c.reported ? 1 : 0) << c.name;
        std::vector<CsvRow> rows;
        if (debug && std::filesystem::exists(debug->CsvPath())) rows = ReadBlowawayRows(debug->CsvPath());
        std::erase_if(rows, [](const CsvRow& r) { return r.type != "Contact"; });
        if (!c.withDebug || !c.reported) {
            EXPECT_TRUE(rows.empty()) << c.name;
            if (!c.withDebug) {
                EXPECT_TRUE(folder.Files().empty()) << c.name << ": nothing to write through";
            }
            continue;
        }
        ASSERT_EQ(rows.size(), 1u) << c.name;
        EXPECT_EQ(rows[0].bone, "Crate");
        EXPECT_EQ(rows[0].detail.rfind("from=Ground layer=Ground impulse=", 0), 0u) << rows[0].detail;
        const float impulse = DetailImpulse(rows[0].detail);
        // Falling 1 m gives 4.4 m/s; stopping 2 kg from that takes about 8.9 N·s.
        EXPECT_NEAR(impulse, 8.9f, 1.5f);
        EXPECT_NEAR(std::stof(rows[0].value), impulse / 2.0f, 0.01f) << "Δv of the crate's own mass";
    }
}

TEST(BoneContactLogger, RagdollContactsBelowTheThresholdAreLeftOut) {
    // The same fall twice: once with every contact, once with the weaker half filtered out.
    auto contacts = [](float threshold) {
        TempDataFolder folder;
        RagdollWorld w;
        HumanoidRagdoll body = BuildHumanoidRagdoll(w.world, {0.0f, 0.3f, 0.0f});
        auto* debug = body.root->AddComponent<RagdollBlowawayDebug>();
        debug->exportToCsv = true;
        debug->logOmegaTrend = false;
        debug->contactImpulseThreshold = threshold;
        w.Run(2.0f);
        std::vector<CsvRow> rows = ReadBlowawayRows(debug->CsvPath());
        std::erase_if(rows, [](const CsvRow& r) { return r.type != "Contact"; });
        return rows;
    };
    const std::vector<CsvRow> all = contacts(0.0f);
    ASSERT_GE(all.size(), 4u) << "the fallen body touches the ground in several places";
    std::vector<float> impulses;
    for (const CsvRow& r : all) impulses.push_back(DetailImpulse(r.detail));
    std::vector<float> sorted = impulses;
    std::sort(sorted.begin(), sorted.end());
    // Midway between two printed impulses, so the rounding of the detail cannot blur the cut.
    auto above = std::upper_bound(sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end(),
                                  sorted[sorted.size() / 2]);
    ASSERT_NE(above, sorted.end());
    const float threshold = 0.5f * (sorted[sorted.size() / 2] + *above);

    std::vector<std::string> expected;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (impulses[i] >= threshold) expected.push_back(all[i].time + " " + all[i].bone + " " + all[i].detail);
    std::vector<std::string> kept;
    for (const CsvRow& r : contacts(threshold)) kept.push_back(r.time + " " + r.bone + " " + r.detail);
    EXPECT_EQ(kept, expected);
}

}  // namespace
}  // namespace RagdollTest
