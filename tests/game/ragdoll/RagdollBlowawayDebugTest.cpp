// The blow-away diagnostics: which jumps become rows and messages, the CSV file's shape, and how
// the component lives with the controller and with a file that cannot be created.

#include <functional>
#include <regex>

#include "engine/core/NumberFormat.h"
#include "engine/physics/SphereCollider.h"
#include "game/ragdoll/BoneContactLogger.h"
#include "game/ragdoll/RagdollBlowawayDebug.h"
#include "tests/game/ragdoll/DiagnosticsTestSupport.h"
#include "tests/game/ragdoll/RagdollFixture.h"

namespace RagdollTest {
namespace {

using Engine::RigidBody;

/// One floating ball (no gravity, no drag) under an enemy object that carries the debug
/// component, so each step's change is exactly what the test sets.
struct WatchedBall {
    Engine::GameObject* root = nullptr;
    RigidBody* body = nullptr;
    RagdollBlowawayDebug* debug = nullptr;

    // The component is added last and its export flag is set before the first step, so it starts
    // with the ball in place and the test's choice made. Tests change its other fields in the same
    // gap.
    explicit WatchedBall(RagdollWorld& w, bool exportToCsv = true, const std::string& name = "Enemy") {
        root = w.world.CreateObject(name);
        Engine::GameObject* ball = w.world.CreateObject("Ball", root->transform());
        ball->transform()->SetPosition({0.0f, 5.0f, 0.0f});
        ball->AddComponent<Engine::SphereCollider>()->SetRadius(0.2f);
        body = ball->AddComponent<RigidBody>();
        body->SetUseGravity(false);
        body->SetAngularDrag(0.0f);
        // Leaves room above the 30 rad/s that the tests set at most, so a spin is not cut down
        // before the component measures it.
        body->SetMaxAngularVelocity(100.0f);
        debug = root->AddComponent<RagdollBlowawayDebug>();
        debug->exportToCsv = exportToCsv;
    }

    std::vector<CsvRow> Rows() const {
        return std::filesystem::exists(debug->CsvPath()) ? ReadBlowawayRows(debug->CsvPath()) : std::vector<CsvRow>{};
    }
};

// Turns the body about world Y through its transform and leaves its angular velocity alone, which
// is exactly the mismatch a RotJump row reports. SyncTransforms hands the new pose to physics
// before the next step.
void Turn(RigidBody& body, float degrees) {
    body.transform()->SetRotation(Engine::Math::AngleAxis(degrees, {0.0f, 1.0f, 0.0f}) * body.rotation());
    Engine::PhysicsWorld::Of(*body.gameObject()->world()).SyncTransforms();
}

// Runs two steps to get the component going, applies the change, and looks at what the third step
// adds. At 0.02 s a step that is t = 0.06 s, hence the time in the rows and messages.
TEST(RagdollBlowawayDebug, EachKindOfJumpWritesOneRowAndOneMessage) {
    using Change = std::function<void(RigidBody&)>;
    const Change nothing = [](RigidBody&) {};
    struct Case {
        const char* name;
        Change setup;    ///< before the component starts
        Change change;   ///< between two steps
        const char* type;   ///< nullptr: no row at all
        float value;
        const char* detail;
        Engine::LogType logType;
        const char* message;   ///< after "[BlowAwayDbg] t=0.060 "
    };
    // The size of a jump is the length of the velocity difference, while its kind follows the
    // speeds: from +6 to -6 m/s along X the difference is 12 but the speed stays at 6, so it
    // counts as Decel and is logged as an ordinary message. The cases with a null type expect
    // silence: 1.5 m/s is too small a change, and a kinematic body may be turned freely.
    const Case cases[] = {
        {"speeding up", nothing, [](RigidBody& b) { b.SetVelocity({5.0f, 0.0f, 0.0f}); }, "AccelSpike", 5.0f,
         "0.00→5.00m/s dir=(1.00, 0.00, 0.00)", Engine::LogType::Warning,
         "★加速スパイク Ball: 0.00→5.00m/s (Δv=5.00) 方向=(1.00, 0.00, 0.00)"},
        {"slowing down", [](RigidBody& b) { b.SetVelocity({0.0f, 0.0f, 6.0f}); },
         [](RigidBody& b) { b.SetVelocity(glm::vec3(0.0f)); }, "Decel", 6.0f, "6.00→0.00m/s", Engine::LogType::Log,
         "減速/矯正 Ball: 6.00→0.00m/s (Δv=6.00)"},
        {"turned round at the same speed", [](RigidBody& b) { b.SetVelocity({6.0f, 0.0f, 0.0f}); },
         [](RigidBody& b) { b.SetVelocity({-6.0f, 0.0f, 0.0f}); }, "Decel", 12.0f, "6.00→6.00m/s",
         Engine::LogType::Log, "減速/矯正 Ball: 6.00→6.00m/s (Δv=12.00)"},
        {"a change below the threshold", nothing, [](RigidBody& b) { b.SetVelocity({1.5f, 0.0f, 0.0f}); }, nullptr,
         0.0f, "", Engine::LogType::Warning, nullptr},
        {"spinning up", nothing, [](RigidBody& b) { b.SetAngularVelocity({0.0f, 20.0f, 0.0f}); }, "AngVelSpike", 20.0f,
         "Δω=20.0rad/s total=20.0rad/s", Engine::LogType::Warning,
         "★角速度スパイク Ball: Δω=20.0rad/s angVel=20.0rad/s"},
        {"turned without angular velocity", nothing, [](RigidBody& b) { Turn(b, 30.0f); }, "RotJump", 30.0f,
         "expected=0.0deg actual=30.0deg", Engine::LogType::Warning,
         "★回転ジャンプ Ball: 実回転30.0° (角速度からの期待値0.0°) — velocityを介さない回転"},
        {"kinematic body turned", [](RigidBody& b) { b.SetIsKinematic(true); }, [](RigidBody& b) { Turn(b, 30.0f); },
         nullptr, 0.0f, "", Engine::LogType::Warning, nullptr},
    };
    for (const Case& c : cases) {
        TempDataFolder folder;
        RagdollWorld w;
        WatchedBall ball(w);
        c.setup(*ball.body);
        w.Step(2);
        // A velocity given in setup can itself be reported as a spike when the component starts,
        // so the rows so far are counted here and cut off below. The log listener starts after
        // them for the same reason.
        const std::size_t before = ball.Rows().size();
        LogLines logs(c.logType);
        c.change(*ball.body);
        w.Step();
        std::vector<CsvRow> rows = ball.Rows();
        rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(before));
        if (!c.type) {
            EXPECT_TRUE(rows.empty()) << c.name << ": " << (rows.empty() ? "" : rows[0].type);
            EXPECT_EQ(logs.Count("[BlowAwayDbg]"), 0) << c.name;
            continue;
        }
        // Fatal, because rows[0] is read next. It ends the whole test, so later cases do not run
        // after a failure here.
        ASSERT_EQ(rows.size(), 1u) << c.name;
        EXPECT_EQ(rows[0].time, "0.0600") << c.name;
        EXPECT_EQ(rows[0].type, c.type) << c.name;
        EXPECT_EQ(rows[0].bone, "Ball") << c.name;
        EXPECT_NEAR(std::stof(rows[0].value), c.value, 0.002f) << c.name;
        EXPECT_EQ(rows[0].detail, c.detail) << c.name;
        EXPECT_EQ(logs.Count(std::string("[BlowAwayDbg] t=0.060 ") + c.message), 1) << c.name;
    }
}

// The spin is set before the first step and nothing changes it, so neither the start at 10 rad/s
// nor the steady turning may write a row other than OmegaTrend. The middle case raises the minimum
// to 12 rad/s, above the spin, so the trend falls silent although it is still switched on.
TEST(RagdollBlowawayDebug, SteadySpinIsNeitherAJumpNorASpikeAndShowsInTheTrend) {
    struct Case {
        const char* name;
        bool logOmegaTrend;
        float omegaTrendMinRad;
        bool trendRows;
    };
    for (Case c : {Case{"defaults", true, 5.0f, true}, Case{"slower than the minimum", true, 12.0f, false},
                   Case{"trend off", false, 5.0f, false}}) {
        TempDataFolder folder;
        RagdollWorld w;
        WatchedBall ball(w);
        ball.debug->logOmegaTrend = c.logOmegaTrend;
        ball.debug->omegaTrendMinRad = c.omegaTrendMinRad;
        // 10 rad/s turns the ball by about 11.5° a step, below the 15° jump threshold on its own.
        ball.body->SetAngularVelocity({0.0f, 10.0f, 0.0f});
        w.Run(1.0f);
        int trendRows = 0;
        for (const CsvRow& row : ball.Rows()) {
            ASSERT_EQ(row.type, "OmegaTrend") << c.name << " at " << row.time;
            ++trendRows;
            EXPECT_NEAR(std::stof(row.value), 10.0f, 0.01f) << c.name;
            EXPECT_EQ(row.detail, "axis=(0.00, 1.00, 0.00) vel=0.00m/s") << c.name;
        }
        if (c.trendRows) {
            // Run(1.0f) is 50 steps of 0.02 s, and one row every 0.1 s is one in five steps, so
            // about ten rows. The lower bound of nine leaves room for where the first interval
            // falls.
            EXPECT_GE(trendRows, 9) << c.name << ": one every 0.1 s";
            EXPECT_LE(trendRows, 10) << c.name;
        } else {
            EXPECT_EQ(trendRows, 0) << c.name;
        }
    }
}

TEST(RagdollBlowawayDebug, CsvHasTheHeaderAndQuotesWhatWouldSplitARow) {
    TempDataFolder folder;
    RagdollWorld w;
    WatchedBall ball(w);
    LogLines info(Engine::LogType::Log);
    w.Step();
    struct Row {
        double time;
        const char* type;
        const char* bone;
        float value;
        const char* detail;
        const char* line;
    };
    // The table fixes rounding and quoting. Time gets four decimals (1.23456 becomes 1.2346) and
    // the value three (3.14159 becomes 3.142). Detail is quoted in each row, even with no comma in
    // it, while type and bone are quoted just where they hold a comma, a quote or a line break. A
    // quote inside a field is doubled.
    const Row rows[] = {
        {1.23456, "Contact", "Hips", 0.5f, "from=Ground layer=Ground impulse=1.00",
         R"csv(1.2346,Contact,Hips,0.500,"from=Ground layer=Ground impulse=1.00")csv"},
        {2.0, "AccelSpike", "Arm,L", 3.14159f, "0.00→3.14m/s dir=(1.00, 0.00, 0.00)",
         R"csv(2.0000,AccelSpike,"Arm,L",3.142,"0.00→3.14m/s dir=(1.00, 0.00, 0.00)")csv"},
        {0.5, "Contact", "Arm\"R", 1.0f, "from=Wall \"B\" layer=Default impulse=2.00",
         R"csv(0.5000,Contact,"Arm""R",1.000,"from=Wall ""B"" layer=Default impulse=2.00")csv"},
        {0.25, "Odd,Type", "Leg\nL", 0.0f, "line one\r\nline two", "0.2500,\"Odd,Type\",\"Leg\nL\",0.000,\"line one\r\nline two\""},
    };
    std::string expected = "time,type,bone,value,detail\n";
    for (const Row& r : rows) {
        ball.debug->WriteCsvLinePublic(r.time, r.type, r.bone, r.value, r.detail);
        expected += std::string(r.line) + "\n";
    }

    ASSERT_EQ(folder.Files().size(), 1u);
    const std::filesystem::path file = folder.Files()[0];
    EXPECT_EQ(file, ball.debug->CsvPath());
    EXPECT_TRUE(std::regex_match(file.filename().string(), std::regex(R"(blowaway_debug_\d{8}_\d{6}\.csv)")))
        << file.filename();
    EXPECT_EQ(ReadText(file), expected);

    // Reading the text back shows that quoted commas, quotes and line breaks end up inside their
    // own fields again. The reader leaves out the header, so read[i] belongs to rows[i].
    std::vector<CsvRow> read = ReadBlowawayRows(file);
    ASSERT_EQ(read.size(), std::size(rows));
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].type, rows[i].type) << "row " << i;
        EXPECT_EQ(read[i].bone, rows[i].bone) << "row " << i;
        EXPECT_EQ(read[i].detail, rows[i].detail) << "row " << i;
    }
    EXPECT_EQ(info.Count("[BlowAwayDbg] CSV作成試行: " + file.string()), 1) << "opened once";
    EXPECT_EQ(info.Count("[BlowAwayDbg] CSV出力開始: " + file.string()), 1);
    EXPECT_EQ(info.Count("[BlowAwayDbg] 監視開始 exportToCsv=True object=Enemy"), 1);
}

TEST(RagdollBlowawayDebug, WithoutExportOnlyTheLogHearsOfSpikes) {
    TempDataFolder folder;
    RagdollWorld w;
    WatchedBall ball(w, false);
    LogLines warnings(Engine::LogType::Warning);
    LogLines info(Engine::LogType::Log);
    // Both velocities are set before the first step and still count as one spike each, so the
    // component does not take the speed already there as its baseline.
    ball.body->SetAngularVelocity({0.0f, 30.0f, 0.0f});
    ball.body->SetVelocity({0.0f, 0.0f, 8.0f});
    w.Run(1.0f);
    ball.debug->WriteCsvLinePublic(1.0, "Contact", "Ball", 1.0f, "from=X layer=Default impulse=1.00");
    EXPECT_EQ(warnings.Count("★加速スパイク Ball"), 1);
    EXPECT_EQ(warnings.Count("★角速度スパイク Ball"), 1);
    EXPECT_EQ(info.Count("[BlowAwayDbg] 監視開始 exportToCsv=False object=Enemy"), 1);
    EXPECT_EQ(info.Count("CSV"), 0);
    // googletest evaluates the streamed part only when the check fails, so Files()[0] is read just
    // when there is a file.
    EXPECT_TRUE(folder.Files().empty()) << folder.Files()[0];
}

TEST(RagdollBlowawayDebug, ImpactPushesOfTheControllerAreReportedWhileTheComponentLives) {
    TempDataFolder folder;
    RagdollWorld w;
    auto settings = DefaultSettings();
    settings->impactForce.enabled = true;
    HumanoidRagdoll body = BuildHumanoidRagdoll(w.world, {0.0f, 0.0f, 0.0f});
    RagdollController* controller = AddRagdollController(body, settings);
    controller->ManualStart();
    auto* debug = body.root->AddComponent<RagdollBlowawayDebug>();
    debug->exportToCsv = true;
    // The step below starts the component, which puts a logger on each bone with itself as owner
    // and this threshold, so the value has to be set first.
    debug->contactImpulseThreshold = 3.0f;
    w.Step();

    auto loggers = body.root->GetComponentsInChildren<BoneContactLogger>();
    EXPECT_EQ(loggers.size(), body.root->GetComponentsInChildren<RigidBody>().size()) << "one per bone";
    for (BoneContactLogger* logger : loggers) {
        EXPECT_EQ(logger->owner, debug) << logger->gameObject()->name;
        EXPECT_EQ(logger->impulseThreshold, 3.0f);
        EXPECT_NE(logger->GetComponent<RigidBody>(), nullptr) << logger->gameObject()->name;
    }

    LogLines info(Engine::LogType::Log);
    const std::size_t before = ReadBlowawayRows(debug->CsvPath()).size();
    // 50 (multiplier) · 0.1 m/s = an impulse of 5 along +Z.
    controller->ApplyImpactForce(body.hips, body.hips->worldCenterOfMass(), {0.0f, 0.0f, 2.0f}, 0.1f, false);
    const float mass = body.hips->mass();
    // No step runs in between, so the row is written inside the ApplyImpactForce call, and the
    // message carries the time of the single step so far, 0.020.
    std::vector<CsvRow> rows = ReadBlowawayRows(debug->CsvPath());
    ASSERT_EQ(rows.size(), before + 1);
    const CsvRow& row = rows.back();
    EXPECT_EQ(row.type, "ImpactForce");
    EXPECT_EQ(row.bone, "Hips");
    EXPECT_EQ(row.value, Engine::FormatFixed(5.0f / mass, 3));
    // The push was given the direction (0, 0, 2): it is shown at unit length, and the impulse
    // stays 5 instead of doubling.
    EXPECT_EQ(row.detail, "impulse=5.00 mass=" + Engine::FormatFixed(mass, 1) + " dir=(0.00, 0.00, 1.00)");
    EXPECT_EQ(info.Count("[BlowAwayDbg] t=0.020 ImpactForce → Hips: impulse=5.00 予測Δv=" +
                         Engine::FormatFixed(5.0f / mass, 2) + "m/s (mass=" + Engine::FormatFixed(mass, 1) + ")"),
              1);

    const std::filesystem::path file = debug->CsvPath();
    w.world.DestroyImmediate(debug);
    // A listener left behind would have the controller call into a destroyed component, so the
    // subscription has to go with it. A second push must then add no row.
    EXPECT_FALSE(controller->OnImpactForceApplied.HasListeners());
    controller->ApplyImpactForce(body.hips, body.hips->worldCenterOfMass(), {0.0f, 0.0f, 1.0f}, 0.1f, false);
    EXPECT_EQ(ReadBlowawayRows(file).size(), before + 1);
}

TEST(RagdollBlowawayDebug, CsvThatCannotBeCreatedIsReportedAndTriedAgainWithTheNextRow) {
    TempDataFolder folder;
    // A file where the data folder should be: nothing can be created below it.
    const std::filesystem::path blocked = folder.Path() / "blocked";
    std::ofstream(blocked) << "not a folder";
    Engine::DataFolder::Set(blocked / "data");
    RagdollWorld w;
    WatchedBall ball(w);
    LogLines errors(Engine::LogType::Error);
    // Errors are counted from before this step, so the total of two below also means that starting
    // the component reported no failure: it is the rows that set off the attempts.
    w.Step();
    ball.debug->WriteCsvLinePublic(0.1, "Contact", "Ball", 1.0f, "lost");
    ball.debug->WriteCsvLinePublic(0.2, "Contact", "Ball", 1.0f, "lost too");
    EXPECT_EQ(errors.Count("[BlowAwayDbg] CSV作成失敗: "), 2);
    EXPECT_FALSE(std::filesystem::exists(ball.debug->CsvPath()));

    std::filesystem::remove(blocked);
    std::filesystem::create_directories(blocked / "data");
    ball.debug->WriteCsvLinePublic(0.3, "Contact", "Ball", 1.0f, "kept");
    EXPECT_EQ(errors.Count("CSV作成失敗"), 2);
    // The two lost rows are not made up for: the file holds the header and the first row that
    // could be written.
    EXPECT_EQ(ReadText(ball.debug->CsvPath()), "time,type,bone,value,detail\n0.3000,Contact,Ball,1.000,\"kept\"\n");
}

TEST(RagdollBlowawayDebug, EnemiesStartedTogetherShareOneIntactFile) {
    TempDataFolder folder;
    RagdollWorld w;
    WatchedBall a(w, true, "EnemyA");
    WatchedBall b(w, true, "EnemyB");
    w.Step();
    // The file name carries the time to the second, so the two share a file when they start within
    // the same one.
    if (a.debug->CsvPath() != b.debug->CsvPath()) GTEST_SKIP() << "started on both sides of a second";
    for (int i = 0; i < 3; ++i) {
        a.debug->WriteCsvLinePublic(i, "Contact", "A", 1.0f, "from A " + std::to_string(i));
        b.debug->WriteCsvLinePublic(i, "Contact", "B", 1.0f, "from B " + std::to_string(i));
    }
    // A leaving must neither cut short nor lock the file that B still writes to.
    w.world.DestroyImmediate(a.debug);
    b.debug->WriteCsvLinePublic(3.0, "Contact", "B", 1.0f, "after A left");

    ASSERT_EQ(folder.Files().size(), 1u);
    auto records = ParseCsv(ReadText(b.debug->CsvPath()));
    ASSERT_EQ(records.size(), 8u) << "one header, seven rows";
    EXPECT_EQ(records[0], (std::vector<std::string>{"time", "type", "bone", "value", "detail"}));
    // After the header the two alternate, so row i of A is record 1 + 2i and that of B is 2 + 2i.
    // For i = 2 these are 5 and 6, and the late row is 7.
    EXPECT_EQ(records[5][4], "from A 2");
    EXPECT_EQ(records[6][4], "from B 2");
    EXPECT_EQ(records[7][4], "after A left");
}

}  // namespace
}  // namespace RagdollTest
