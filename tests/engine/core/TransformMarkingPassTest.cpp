// World::MarkingPass: writes made parents first mark each transform once per pass, yet every
// changed transform is still reported and every world pose below the writes stays right, through
// transforms between the written ones too.

#include <array>

#include "CoreTestSupport.h"

namespace {

using namespace Engine;
using CoreTest::WorldTest;

glm::quat Deg(float degrees, glm::vec3 axis) { return Math::AngleAxis(degrees, axis); }

/// A bone chain as a ragdoll has it: written bodies with an unwritten transform between two of
/// them, and a mesh below the last.
struct Chain {
    enum { kHips, kBetween, kBone, kMesh, kCount };
    std::array<Transform*, kCount> nodes{};

    Chain(World& world, const char* name) {
        Transform* parent = nullptr;
        for (int i = 0; i < kCount; ++i) {
            nodes[static_cast<std::size_t>(i)] = world.CreateObject(name, parent)->transform();
            parent = nodes[static_cast<std::size_t>(i)];
        }
        at(kHips)->SetLocalScale({1.0f, 2.0f, 1.0f});
        at(kBetween)->SetLocalPositionAndRotation({0.0f, 0.5f, 0.2f}, Deg(30.0f, {1, 0, 0}));
        at(kBone)->SetLocalPosition({0.1f, 0.4f, 0.0f});
        at(kMesh)->SetLocalPositionAndRotation({0.0f, 0.2f, 0.0f}, Deg(15.0f, {0, 0, 1}));
    }
    Transform* at(int i) const { return nodes[static_cast<std::size_t>(i)]; }
    /// One step's write-back: the hips, then the bone, each placed in world space.
    void Write(int step, bool readBetween) {
        const float s = static_cast<float>(step);
        at(kHips)->SetPositionAndRotation({s, 1.0f, -s}, Deg(10.0f * s, {0, 1, 0}));
        if (readBetween) (void)at(kMesh)->position();
        at(kBone)->SetPositionAndRotation({s + 0.3f, 2.0f, 0.5f}, Deg(20.0f * s, {1, 0, 0}));
    }
};

void ExpectNear(glm::vec3 a, glm::vec3 b, const char* what, int node) {
    EXPECT_NEAR(glm::distance(a, b), 0.0f, 1e-5f) << what << " of node " << node;
}

TEST_F(WorldTest, AMarkingPassKeepsWorldPosesAndReportsEveryChangedTransform) {
    struct Case {
        const char* name;
        bool readBetween;  ///< a world pose below the hips is computed between the two writes
    };
    for (const Case& c : {Case{"written straight", false}, Case{"read between the writes", true}}) {
        SCOPED_TRACE(c.name);
        Chain marked(world, "marked"), plain(world, "plain");
        for (int step = 1; step <= 3; ++step) {
            std::array<unsigned, Chain::kCount> stamps{};
            for (int i = 0; i < Chain::kCount; ++i) {
                stamps[static_cast<std::size_t>(i)] = marked.at(i)->changeStamp();
                marked.at(i)->hasChanged = false;
            }
            const std::uint64_t changes = world.TransformChangeCount();
            {
                World::MarkingPass pass(world);
                marked.Write(step, c.readBetween);
            }
            plain.Write(step, c.readBetween);
            EXPECT_GT(world.TransformChangeCount(), changes);
            for (int i = 0; i < Chain::kCount; ++i) {
                EXPECT_NE(marked.at(i)->changeStamp(), stamps[static_cast<std::size_t>(i)]) << "node " << i;
                EXPECT_TRUE(marked.at(i)->hasChanged) << "node " << i;
                ExpectNear(marked.at(i)->position(), plain.at(i)->position(), "position", i);
                ExpectNear(marked.at(i)->rotation() * glm::vec3(1, 2, 3), plain.at(i)->rotation() * glm::vec3(1, 2, 3),
                           "rotation", i);
                ExpectNear(marked.at(i)->TransformPoint({1, 1, 1}), plain.at(i)->TransformPoint({1, 1, 1}), "matrix", i);
            }
        }
    }
}

TEST_F(WorldTest, ChangesOutsideAMarkingPassAreEachMarked) {
    Transform* parent = Make("parent")->transform();
    Transform* child = Make("child", parent->gameObject())->transform();
    {
        World::MarkingPass pass(world);
        parent->SetLocalPosition({1, 0, 0});
    }
    const unsigned afterPass = child->changeStamp();
    // The next write comes with the child still dirty from the pass: it is a change of its own.
    parent->SetLocalPosition({2, 0, 0});
    EXPECT_NE(child->changeStamp(), afterPass);
    const unsigned afterWrite = child->changeStamp();
    {
        World::MarkingPass pass(world);
        parent->SetLocalPosition({3, 0, 0});
        child->SetLocalPosition({0, 1, 0});
    }
    EXPECT_NE(child->changeStamp(), afterWrite) << "a new pass marks again";
    EXPECT_NEAR(glm::distance(child->position(), glm::vec3(3, 1, 0)), 0.0f, 1e-6f);
}

}  // namespace
