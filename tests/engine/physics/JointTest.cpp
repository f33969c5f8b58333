/*
 * Checks how joints hold, release, break and lose their other body, by watching how far a hanging
 * box falls. Hang builds the same pair for each test, a kinematic box above and a dynamic one
 * below, and returns the joint between them. A test then changes or destroys something, runs steps
 * and reads the weight's height.
 */
#include "engine/physics/Joint.h"
#include "tests/engine/physics/PhysicsFixture.h"

namespace PhysicsTesting {
namespace {

class JointTest : public PhysicsFixture {
protected:
    /// A kinematic anchor with a box hanging under it on a joint.
    template <class J>
    J* Hang() {
        anchor = DynamicBox("Anchor", {0.0f, 5.0f, 0.0f}, glm::vec3(0.5f));
        anchor->GetComponent<RigidBody>()->SetIsKinematic(true);
        weight = DynamicBox("Weight", {0.0f, 4.0f, 0.0f}, glm::vec3(0.5f));
        auto* joint = weight->AddComponent<J>();
        joint->connectedBody = anchor->GetComponent<RigidBody>();
        joint->anchor = {0.0f, 0.5f, 0.0f};
        return joint;
    }
    GameObject *anchor = nullptr, *weight = nullptr;
};

// The weight starts at y = 4, so ending below 3 takes a fall of over 1 m. At 9.81 m/s² that needs
// about 0.45 s, which the 25 steps have to cover.
TEST_F(JointTest, DestroyingTheJointLetsTheBodiesSeparate) {
    auto* joint = Hang<CharacterJoint>();
    Step(50);
    EXPECT_TRUE(joint->IsConnected());
    EXPECT_NEAR(weight->transform()->position().y, 4.0f, 0.05f) << "held by the joint";
    Destroy(joint);
    Step(25);
    EXPECT_LT(weight->transform()->position().y, 3.0f);
    EXPECT_EQ(weight->GetComponent<CharacterJoint>(), nullptr);
}

TEST_F(JointTest, ConfigurableJointFreeAxesLetTheBodySlide) {
    auto* joint = Hang<ConfigurableJoint>();
    joint->yMotion = ConfigurableJointMotion::Free;
    joint->xMotion = joint->zMotion = ConfigurableJointMotion::Locked;
    joint->angularXMotion = joint->angularYMotion = joint->angularZMotion = ConfigurableJointMotion::Locked;
    // Called once all the motion fields are set, as Hang hands back a joint that has already been
    // added.
    joint->Reconnect();
    Step(25);
    EXPECT_LT(weight->transform()->position().y, 3.0f) << "free along y, it falls";
    EXPECT_NEAR(weight->transform()->position().x, 0.0f, 1e-3f);
}

TEST_F(JointTest, JointBreaksUnderMoreThanItsBreakForce) {
    auto* joint = Hang<CharacterJoint>();
    joint->breakForce = 5.0f;  // the 1 kg weight pulls with 9.81 N
    joint->Reconnect();
    Step(30);
    EXPECT_LT(weight->transform()->position().y, 3.5f);
    EXPECT_EQ(weight->GetComponent<CharacterJoint>(), nullptr) << "a broken joint is destroyed";
}

TEST_F(JointTest, DestroyingTheConnectedBodyDropsTheConstraint) {
    auto* joint = Hang<CharacterJoint>();
    Step(5);
    // The joint sits on the weight, so its pointer outlives the anchor and can be asked at once,
    // before another step runs.
    DestroyImmediate(anchor);
    EXPECT_FALSE(joint->IsConnected());
    Step(25);
    EXPECT_LT(weight->transform()->position().y, 3.0f);
}

}  // namespace
}  // namespace PhysicsTesting
