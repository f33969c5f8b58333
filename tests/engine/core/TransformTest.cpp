// Transform: local and world pose under rotated and scaled parents, re-parenting, the point /
// direction / vector conversions, the axes, sibling order and path look-up.

#include <glm/gtc/matrix_transform.hpp>

#include "CoreTestSupport.h"

namespace {

using namespace Engine;
using CoreTest::LogCapture;
using CoreTest::WorldTest;

// World axes used both as rotation axes and as expected directions. The tests below take +Y as up,
// +Z as forward and +X as right.
const glm::vec3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};

// Takes degrees, and a positive turn follows the cyclic order of the axes: Deg(90, Y) carries +Z
// to +X and +X to -Z, Deg(90, X) carries +Y to +Z, and Deg(90, Z) carries +X to +Y. The
// hand-worked expectations below depend on these signs.
glm::quat Deg(float degrees, glm::vec3 axis) { return Math::AngleAxis(degrees, axis); }

/// The local-to-parent matrix built from scratch, to check the transform against.
glm::mat4 Trs(glm::vec3 position, glm::quat rotation, glm::vec3 scale) {
    // The product acts on a point from right to left: scale, then rotation, then translation. In
    // another order the translation would itself be scaled or turned, and the reference would no
    // longer match a transform's local pose.
    return glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation) * glm::scale(glm::mat4(1.0f), scale);
}

// Reads nothing but the local values, so a chain of these products is a reference that does not
// lean on the world pose the transform computes for itself.
glm::mat4 LocalTrs(const Transform* t) { return Trs(t->localPosition(), t->localRotation(), t->localScale()); }

// The w of 1 lets the matrix's translation take part. The result's w can be dropped without a
// divide because products of translations, rotations and scales keep it at 1.
glm::vec3 Apply(const glm::mat4& m, glm::vec3 p) { return glm::vec3(m * glm::vec4(p, 1.0f)); }

// Sets the whole local pose through two separate writes, position with rotation first and scale
// second. World values read afterwards must reflect both.
void SetLocal(Transform* t, glm::vec3 position, glm::quat rotation, glm::vec3 scale) {
    t->SetLocalPositionAndRotation(position, rotation);
    t->SetLocalScale(scale);
}

// Collects the names in the order Children() yields them, so comparing the result with a list
// checks sibling order as well as membership.
std::vector<std::string> Names(const Transform* parent) {
    std::vector<std::string> out;
    for (Transform* child : parent->Children()) out.push_back(child->gameObject()->name);
    return out;
}

// The counterpart of Names for objects without a parent: the order of World::Roots() is what the
// tests compare.
std::vector<std::string> RootNames(const World& world) {
    std::vector<std::string> out;
    for (GameObject* root : world.Roots()) out.push_back(root->name);
    return out;
}

using TransformTest = WorldTest;

// With no parent there is nothing to compose, so world position, rotation and scale must equal the
// local values just set.
TEST_F(TransformTest, RootWorldPoseIsItsLocalPose) {
    Transform* t = Make("root")->transform();
    SetLocal(t, {1, 2, 3}, Deg(30, Y), {2, 3, 4});
    EXPECT_VEC3_NEAR(t->position(), glm::vec3(1, 2, 3), 1e-6f);
    EXPECT_QUAT_NEAR(t->rotation(), Deg(30, Y), 1e-3f);
    EXPECT_VEC3_NEAR(t->lossyScale(), glm::vec3(2, 3, 4), 1e-6f);
}

TEST_F(TransformTest, ChildWorldPoseComposesWithRotatedAndScaledParent) {
    struct Case {
        const char* name;
        glm::vec3 parentPosition;
        glm::quat parentRotation;
        glm::vec3 parentScale;
        glm::vec3 childPosition;
        glm::quat childRotation;
        glm::vec3 childScale;
        glm::vec3 expectedPosition;
        glm::quat expectedRotation;
        glm::vec3 expectedLossyScale;
    };
    const glm::quat I = Math::kIdentity;
    // The expected position is parentPosition + parentRotation * (parentScale * childPosition).
    // First row: (1, 0, 0) scaled by 2 is (2, 0, 0), yaw 90 makes it (0, 0, -2), and adding (1, 2,
    // 3) gives (1, 2, 1). Fourth row: (1, 1, 0) scales to (1, 2, 0), the turn about Z makes it
    // (-2, 1, 0), and adding (5, 0, 0) gives (3, 1, 0). In the last row the child's local Z lies
    // along the parent's stretched X, so the 2 appears in the Z of the lossy scale.
    const Case cases[] = {
        {"uniform scale, yaw 90", {1, 2, 3}, Deg(90, Y), {2, 2, 2}, {1, 0, 0}, I, {1, 1, 1},
         {1, 2, 1}, Deg(90, Y), {2, 2, 2}},
        {"pitch 90 turns local up to world forward", {0, 0, 0}, Deg(90, X), {1, 1, 1}, {0, 1, 0}, I, {1, 1, 1},
         {0, 0, 1}, Deg(90, X), {1, 1, 1}},
        {"uneven scale, no rotation", {0, 0, 0}, I, {2, 3, 4}, {1, 1, 1}, I, {0.5f, 1, 2},
         {2, 3, 4}, I, {1, 3, 8}},
        {"rotated parent scaled unevenly", {5, 0, 0}, Deg(90, Z), {1, 2, 1}, {1, 1, 0}, I, {1, 1, 1},
         {3, 1, 0}, Deg(90, Z), {1, 2, 1}},
        {"rotations compose parent first", {0, 0, 0}, Deg(90, Y), {1, 1, 1}, {0, 0, 0}, Deg(90, X), {1, 1, 1},
         {0, 0, 0}, Deg(90, Y) * Deg(90, X), {1, 1, 1}},
        {"child turned under an unevenly scaled parent", {0, 0, 0}, I, {2, 1, 1}, {1, 0, 0}, Deg(90, Y), {1, 1, 1},
         {2, 0, 0}, Deg(90, Y), {1, 1, 2}},
    };
    // Each row builds a new parent and child, so no pose left by an earlier row can influence the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* parent = Make("parent");
        GameObject* child = Make("child", parent);
        SetLocal(parent->transform(), c.parentPosition, c.parentRotation, c.parentScale);
        SetLocal(child->transform(), c.childPosition, c.childRotation, c.childScale);
        EXPECT_VEC3_NEAR(child->transform()->position(), c.expectedPosition, 1e-5f);
        EXPECT_QUAT_NEAR(child->transform()->rotation(), c.expectedRotation, 1e-3f);
        EXPECT_VEC3_NEAR(child->transform()->lossyScale(), c.expectedLossyScale, 1e-5f);
        // Local values are what was set, untouched by the parent.
        EXPECT_VEC3_NEAR(child->transform()->localPosition(), c.childPosition, 1e-6f);
        // The pair is removed before the next row makes objects with the same names.
        world.DestroyImmediate(parent);
    }
}

TEST_F(TransformTest, GrandchildPositionIsExactUnderUnevenScaleAndRotatedChild) {
    // Parent stretched along X; the child turned 90 degrees about Y, so the grandchild's local X
    // runs along the parent's Z, which is not stretched.
    GameObject* parent = Make("parent");
    GameObject* child = Make("child", parent);
    GameObject* grandchild = Make("grandchild", child);
    parent->transform()->SetLocalScale({2, 1, 1});
    child->transform()->SetLocalRotation(Deg(90, Y));
    grandchild->transform()->SetLocalPosition({1, 0, 0});

    // The child's yaw takes (1, 0, 0) to (0, 0, -1), which the parent's stretch along X leaves
    // alone. Multiplying the scales per component down the chain and ignoring the turn would give
    // (0, 0, -2) instead.
    EXPECT_VEC3_NEAR(grandchild->transform()->position(), glm::vec3(0, 0, -1), 1e-5f);
    EXPECT_VEC3_NEAR(child->transform()->TransformPoint({1, 0, 0}), glm::vec3(0, 0, -1), 1e-5f);
    // The opposite case: the child's local Z lands on the parent's X, so (0, 0, 1) becomes (1, 0,
    // 0) and is then doubled.
    EXPECT_VEC3_NEAR(child->transform()->TransformVector({0, 0, 1}), glm::vec3(2, 0, 0), 1e-5f);
    EXPECT_VEC3_NEAR(child->transform()->InverseTransformPoint({0, 0, -1}), glm::vec3(1, 0, 0), 1e-5f);
}

// Uneven scales above rotated children produce shear, which a single position, rotation and scale
// cannot express. The expected values therefore come from multiplying full matrices, and the
// transform has to agree with them for points, vectors and the inverses.
TEST_F(TransformTest, WorldValuesMatchTheMatrixChainOfADeepHierarchy) {
    GameObject* a = Make("a");
    GameObject* b = Make("b", a);
    GameObject* c = Make("c", b);
    GameObject* d = Make("d", c);
    SetLocal(a->transform(), {1, -2, 3}, Math::Euler(10, 20, 30), {1.5f, 0.5f, 2});
    SetLocal(b->transform(), {0.5f, 1, -1}, Math::Euler(-40, 15, 5), {1, 3, 0.75f});
    SetLocal(c->transform(), {-2, 0.25f, 4}, Math::Euler(70, -30, 110), {0.8f, 1.2f, 2.5f});
    SetLocal(d->transform(), {1, 2, 3}, Math::Euler(5, 5, 5), {1, 1, 1});

    // The outermost ancestor stands on the left, so a point in c's space passes through c's own
    // matrix first and a's last.
    glm::mat4 cMatrix = LocalTrs(a->transform()) * LocalTrs(b->transform()) * LocalTrs(c->transform());
    glm::mat4 dMatrix = cMatrix * LocalTrs(d->transform());
    Transform* t = c->transform();
    // GLM matrices are stored by column, so index 3 is the translation column, which is the world
    // position of the object's origin.
    EXPECT_VEC3_NEAR(d->transform()->position(), glm::vec3(dMatrix[3]), 1e-4f);
    EXPECT_VEC3_NEAR(t->position(), glm::vec3(cMatrix[3]), 1e-4f);
    for (glm::vec3 p : {glm::vec3(1, 0, 0), glm::vec3(0.3f, -2, 5), glm::vec3(-4, 1, 0.5f)}) {
        SCOPED_TRACE(CoreTest::ToString(p));
        EXPECT_VEC3_NEAR(t->TransformPoint(p), Apply(cMatrix, p), 1e-4f);
        EXPECT_VEC3_NEAR(Apply(t->localToWorldMatrix(), p), Apply(cMatrix, p), 1e-4f);
        // The round trips need an invertible matrix, so no scale component in the chain may be
        // zero.
        EXPECT_VEC3_NEAR(t->InverseTransformPoint(t->TransformPoint(p)), p, 1e-4f);
        EXPECT_VEC3_NEAR(Apply(t->worldToLocalMatrix(), Apply(cMatrix, p)), p, 1e-4f);
        // A vector is the difference of two points. Subtracting the image of the origin cancels
        // the translation and leaves rotation and scale, shear included.
        EXPECT_VEC3_NEAR(t->TransformVector(p), t->TransformPoint(p) - t->TransformPoint({0, 0, 0}), 1e-4f);
        EXPECT_VEC3_NEAR(t->InverseTransformVector(t->TransformVector(p)), p, 1e-4f);
        // Directions are turned but not scaled, so the length survives even though the scales on
        // this chain are uneven.
        EXPECT_NEAR(glm::length(t->TransformDirection(p)), glm::length(p), 1e-4f);
        EXPECT_VEC3_NEAR(t->InverseTransformDirection(t->TransformDirection(p)), p, 1e-4f);
    }
    // Rotations compose parent first, whatever the scales.
    EXPECT_QUAT_NEAR(t->rotation(), a->transform()->localRotation() * b->transform()->localRotation() *
                                        c->transform()->localRotation(), 1e-3f);
}

TEST_F(TransformTest, PointDirectionAndVectorConversions) {
    // Yaw 90 maps (x, y, z) to (z, y, -x).
    Transform* t = Make("t")->transform();
    // Position, rotation and an uneven scale are all non-trivial, so leaving out a step or
    // swapping two of them changes the numbers in the table.
    SetLocal(t, {1, 2, 3}, Deg(90, Y), {2, 3, 4});
    struct Case {
        const char* name;
        // Pointers to const member functions let one loop run a conversion and its inverse for
        // every row. The point, direction and vector pairs share this signature.
        glm::vec3 (Transform::*forward)(const glm::vec3&) const;
        glm::vec3 (Transform::*inverse)(const glm::vec3&) const;
        glm::vec3 local;
        glm::vec3 world;
    };
    // The input (1, 1, 1) separates the three kinds. As a point it scales to (2, 3, 4), turns to
    // (4, 3, -2) and moves by (1, 2, 3) to (5, 5, 1). As a vector it stops at (4, 3, -2), and as a
    // direction it skips the scale and gives (1, 1, -1).
    const Case cases[] = {
        {"point: scale, rotate, translate", &Transform::TransformPoint, &Transform::InverseTransformPoint,
         {1, 1, 1}, {5, 5, 1}},
        {"point at the origin", &Transform::TransformPoint, &Transform::InverseTransformPoint, {0, 0, 0}, {1, 2, 3}},
        {"direction: rotation only", &Transform::TransformDirection, &Transform::InverseTransformDirection,
         {1, 1, 1}, {1, 1, -1}},
        {"vector: rotation and scale", &Transform::TransformVector, &Transform::InverseTransformVector,
         {1, 1, 1}, {4, 3, -2}},
        {"vector ignores position", &Transform::TransformVector, &Transform::InverseTransformVector,
         {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The parentheses around t->*c.forward are required, because a call binds tighter than the
        // ->* operator.
        EXPECT_VEC3_NEAR((t->*c.forward)(c.local), c.world, 1e-5f);
        EXPECT_VEC3_NEAR((t->*c.inverse)(c.world), c.local, 1e-5f);
    }
}

TEST_F(TransformTest, ParentConvertsItsChildsLocalPositionToTheChildsWorldPosition) {
    GameObject* parent = Make("parent");
    GameObject* child = Make("child", parent);
    SetLocal(parent->transform(), {3, 1, -2}, Math::Euler(25, 80, -10), {1, 2, 0.5f});
    SetLocal(child->transform(), {0.5f, -1, 2}, Math::Euler(0, 45, 0), {1, 1, 1});
    // A child's local position is expressed in its parent's space, so the parent's TransformPoint
    // does the conversion. The child's own rotation and scale play no part in where its origin
    // lies.
    EXPECT_VEC3_NEAR(parent->transform()->TransformPoint(child->transform()->localPosition()),
                     child->transform()->position(), 1e-5f);
}

TEST_F(TransformTest, SettingWorldPoseUnderAParentSolvesForTheLocalPose) {
    GameObject* parent = Make("parent");
    GameObject* child = Make("child", parent);
    SetLocal(parent->transform(), {1, 2, 3}, Math::Euler(10, 20, 30), {2, 0.5f, 3});
    Transform* t = child->transform();

    // Position and rotation are written by separate calls and checked only after both, so the
    // second call must leave the world position from the first in place.
    t->SetPosition({4, 5, 6});
    t->SetRotation(Math::Euler(0, 45, 0));
    EXPECT_VEC3_NEAR(t->position(), glm::vec3(4, 5, 6), 1e-4f);
    EXPECT_QUAT_NEAR(t->rotation(), Math::Euler(0, 45, 0), 1e-2f);
    // The stored local position must be the world target taken back through the parent's
    // translation, rotation and uneven scale.
    EXPECT_VEC3_NEAR(t->localPosition(), parent->transform()->InverseTransformPoint({4, 5, 6}), 1e-5f);

    t->SetPositionAndRotation({-1, 0, 7}, Math::Euler(30, 0, 0));
    EXPECT_VEC3_NEAR(t->position(), glm::vec3(-1, 0, 7), 1e-4f);
    EXPECT_QUAT_NEAR(t->rotation(), Math::Euler(30, 0, 0), 1e-2f);

    // These angles are in world space and in degrees. The setter has to remove the parent's
    // rotation before storing, or the world rotation would come out as the parent's turn combined
    // with yaw 90.
    t->SetEulerAngles({0, 90, 0});
    EXPECT_QUAT_NEAR(t->rotation(), Deg(90, Y), 1e-2f);
    EXPECT_VEC3_NEAR(t->eulerAngles(), glm::vec3(0, 90, 0), 1e-2f);
}

TEST_F(TransformTest, SetParentKeepingWorldPoseChangesTheLocalPose) {
    GameObject* parent = Make("parent");
    GameObject* object = Make("object");
    // A uniform parent scale keeps this case exact: dividing it out of the object's scale
    // introduces no shear, so position, rotation and scale can all be preserved.
    SetLocal(parent->transform(), {-1, 0, 2}, Deg(90, Y), {2, 2, 2});
    SetLocal(object->transform(), {1, 2, 3}, Deg(30, Y), {1, 2, 3});

    object->transform()->SetParent(parent->transform(), true);
    Transform* t = object->transform();
    EXPECT_EQ(t->parent(), parent->transform());
    EXPECT_VEC3_NEAR(t->position(), glm::vec3(1, 2, 3), 1e-5f);
    EXPECT_QUAT_NEAR(t->rotation(), Deg(30, Y), 1e-2f);
    EXPECT_VEC3_NEAR(t->lossyScale(), glm::vec3(1, 2, 3), 1e-5f);
    // (1, 2, 3) - (-1, 0, 2) = (2, 2, 1); undo the yaw (x, y, z) -> (-z, y, x) and the scale 2.
    EXPECT_VEC3_NEAR(t->localPosition(), glm::vec3(-0.5f, 1, 1), 1e-5f);
    // The local yaw is the world yaw minus the parent's, 30 - 90 = -60. The scale below is divided
    // in the same way, (1, 2, 3) / 2 = (0.5, 1, 1.5).
    EXPECT_QUAT_NEAR(t->localRotation(), Deg(-60, Y), 1e-2f);
    EXPECT_VEC3_NEAR(t->localScale(), glm::vec3(0.5f, 1, 1.5f), 1e-5f);

    // At the root local and world pose coincide, so detaching with the world pose kept must bring
    // back the original local values.
    t->SetParent(nullptr, true);
    EXPECT_EQ(t->parent(), nullptr);
    EXPECT_VEC3_NEAR(t->localPosition(), glm::vec3(1, 2, 3), 1e-5f);
    EXPECT_QUAT_NEAR(t->localRotation(), Deg(30, Y), 1e-2f);
    EXPECT_VEC3_NEAR(t->localScale(), glm::vec3(1, 2, 3), 1e-5f);
}

TEST_F(TransformTest, SetParentKeepingWorldPositionUnderUnevenScaleAndRotation) {
    GameObject* parent = Make("parent");
    GameObject* middle = Make("middle", parent);
    GameObject* object = Make("object");
    // Stretching an ancestor along X while the middle object is turned makes the new parent's
    // matrix sheared. A position can still be solved exactly through its inverse, whereas rotation
    // and scale in general cannot, so position is the one value checked.
    parent->transform()->SetLocalScale({3, 1, 1});
    SetLocal(middle->transform(), {1, 1, 1}, Math::Euler(0, 35, 20), {1, 1, 1});
    object->transform()->SetPosition({2, -1, 4});

    object->transform()->SetParent(middle->transform(), true);
    EXPECT_VEC3_NEAR(object->transform()->position(), glm::vec3(2, -1, 4), 1e-4f);
}

TEST_F(TransformTest, SetParentKeepingLocalPoseMovesWithTheNewParent) {
    GameObject* parent = Make("parent");
    GameObject* object = Make("object");
    SetLocal(parent->transform(), {-1, 0, 2}, Deg(90, Y), {2, 2, 2});
    SetLocal(object->transform(), {1, 2, 3}, Deg(30, Y), {1, 2, 3});

    // With false the stored local values are carried over as they are, and it is the world pose
    // that changes under the new parent.
    object->transform()->SetParent(parent->transform(), false);
    Transform* t = object->transform();
    EXPECT_VEC3_NEAR(t->localPosition(), glm::vec3(1, 2, 3), 1e-6f);
    EXPECT_QUAT_NEAR(t->localRotation(), Deg(30, Y), 1e-3f);
    EXPECT_VEC3_NEAR(t->localScale(), glm::vec3(1, 2, 3), 1e-6f);
    // (-1, 0, 2) + yaw90 * (2, 4, 6) = (-1, 0, 2) + (6, 4, -2).
    EXPECT_VEC3_NEAR(t->position(), glm::vec3(5, 4, 0), 1e-5f);
    // The yaws add up, 90 + 30 = 120, and the uniform scale of 2 multiplies (1, 2, 3) to (2, 4,
    // 6).
    EXPECT_QUAT_NEAR(t->rotation(), Deg(120, Y), 1e-2f);
    EXPECT_VEC3_NEAR(t->lossyScale(), glm::vec3(2, 4, 6), 1e-5f);
}

TEST_F(TransformTest, CreatingAnObjectUnderAParentKeepsLocalDefaults) {
    GameObject* parent = Make("parent");
    // The parent is moved before the child exists, so a child that kept its world pose on creation
    // would show a local position of (-4, -5, -6) rather than zero.
    parent->transform()->SetLocalPosition({4, 5, 6});
    GameObject* child = Make("child", parent);
    EXPECT_EQ(child->transform()->parent(), parent->transform());
    EXPECT_VEC3_NEAR(child->transform()->localPosition(), glm::vec3(0), 0.0f);
    EXPECT_VEC3_NEAR(child->transform()->position(), glm::vec3(4, 5, 6), 1e-6f);
}

TEST_F(TransformTest, MovingAParentMovesItsChildren) {
    GameObject* parent = Make("parent");
    GameObject* child = Make("child", parent);
    child->transform()->SetLocalPosition({0, 0, 1});
    EXPECT_VEC3_NEAR(child->transform()->position(), glm::vec3(0, 0, 1), 1e-6f);  // cache filled
    parent->transform()->SetLocalPosition({10, 0, 0});
    parent->transform()->SetLocalRotation(Deg(90, Y));
    // Because the child's world pose was read before, a value that was not refreshed would still
    // be (0, 0, 1). The local offset (0, 0, 1) now turns to (1, 0, 0) and the parent adds 10.
    EXPECT_VEC3_NEAR(child->transform()->position(), glm::vec3(11, 0, 0), 1e-5f);
    parent->transform()->SetLocalScale({3, 3, 3});
    // The same check for a scale write: the offset of 1 along X becomes 3, so 10 + 3 = 13.
    EXPECT_VEC3_NEAR(child->transform()->position(), glm::vec3(13, 0, 0), 1e-5f);
}

TEST_F(TransformTest, AxesFollowPlusZForwardPlusYUpPlusXRight) {
    struct Case {
        glm::vec3 euler;
        glm::vec3 forward, right, up;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 90, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 180, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
        {{90, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},    // positive pitch looks down
        {{-90, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 0, 90}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},    // positive roll turns right to up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("euler " + CoreTest::ToString(c.euler));
        Transform* t = Make("t")->transform();
        t->SetLocalEulerAngles(c.euler);
        EXPECT_VEC3_NEAR(t->forward(), c.forward, 1e-5f);
        EXPECT_VEC3_NEAR(t->right(), c.right, 1e-5f);
        EXPECT_VEC3_NEAR(t->up(), c.up, 1e-5f);
        // Ties the three axes to one handedness: Y cross Z is X. Swapping the operands would give
        // the left direction.
        EXPECT_VEC3_NEAR(glm::cross(t->up(), t->forward()), t->right(), 1e-5f);
    }
}

TEST_F(TransformTest, AxesOfAChildIncludeItsParentsRotationButNotScale) {
    GameObject* parent = Make("parent");
    GameObject* child = Make("child", parent);
    // The scale of 5 is along the parent's X, which is where the child's right axis also lies,
    // since a pitch about X does not move it.
    SetLocal(parent->transform(), {0, 0, 0}, Deg(90, Y), {5, 1, 1});
    child->transform()->SetLocalRotation(Deg(90, X));
    // Pitch down first, then yaw: forward is straight down, up is the yawed forward (+X).
    EXPECT_VEC3_NEAR(child->transform()->forward(), glm::vec3(0, -1, 0), 1e-5f);
    EXPECT_VEC3_NEAR(child->transform()->up(), glm::vec3(1, 0, 0), 1e-5f);
    // Right is the axis that would come out with length 5 if the parent's scale leaked into it.
    EXPECT_NEAR(glm::length(child->transform()->right()), 1.0f, 1e-5f);
}

TEST_F(TransformTest, LossyScaleIsTheProductDownTheHierarchy) {
    GameObject* a = Make("a");
    GameObject* b = Make("b", a);
    GameObject* c = Make("c", b);
    a->transform()->SetLocalScale({2, 2, 2});
    b->transform()->SetLocalScale({1, 3, 1});
    c->transform()->SetLocalScale({0.5f, 1, 4});
    // Component by component: 2 * 1 * 0.5 = 1, 2 * 3 * 1 = 6 and 2 * 1 * 4 = 8. With no rotations
    // in the chain the axes line up and the product is exact.
    EXPECT_VEC3_NEAR(c->transform()->lossyScale(), glm::vec3(1, 6, 8), 1e-6f);
    b->transform()->SetLocalRotation(Deg(37, Y));  // uniform scale above it: still exact
    a->transform()->SetLocalScale({2, 2, 2});
    EXPECT_VEC3_NEAR(c->transform()->lossyScale(), glm::vec3(1, 6, 8), 1e-5f);
}

TEST_F(TransformTest, ChildrenKeepCreationOrderAndSetSiblingIndexMovesOne) {
    struct Case {
        int index;
        std::vector<std::string> expected;
    };
    // The object moved is c, which starts at index 2. The index names its final place among the
    // siblings, and values outside the range are clamped: 99 leaves it last and -5 puts it first.
    const Case cases[] = {
        {0, {"c", "a", "b"}}, {1, {"a", "c", "b"}}, {2, {"a", "b", "c"}},
        {99, {"a", "b", "c"}}, {-5, {"c", "a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("index " + std::to_string(c.index));
        GameObject* parent = Make("parent");
        for (const char* name : {"a", "b", "c"}) Make(name, parent);
        EXPECT_EQ(Names(parent->transform()), (std::vector<std::string>{"a", "b", "c"}));
        Transform* moved = parent->transform()->GetChild(2);
        moved->SetSiblingIndex(c.index);
        EXPECT_EQ(Names(parent->transform()), c.expected);
        // Compares through GetSiblingIndex rather than the requested index, because a clamped
        // request such as 99 is not the index the child ends up with.
        EXPECT_EQ(parent->transform()->GetChild(moved->GetSiblingIndex()), moved);
        world.DestroyImmediate(parent);
    }
}

TEST_F(TransformTest, FirstAndLastSiblingAndRootOrder) {
    GameObject* parent = Make("parent");
    GameObject* a = Make("a", parent);
    Make("b", parent);
    GameObject* c = Make("c", parent);
    // The moves build on each other: a, b, c becomes c, a, b here, and sending a to the end then
    // gives c, b, a.
    c->transform()->SetAsFirstSibling();
    EXPECT_EQ(Names(parent->transform()), (std::vector<std::string>{"c", "a", "b"}));
    a->transform()->SetAsLastSibling();
    EXPECT_EQ(Names(parent->transform()), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(c->transform()->GetSiblingIndex(), 0);
    EXPECT_EQ(a->transform()->GetSiblingIndex(), 2);

    Make("second root");
    Make("third root");
    EXPECT_EQ(RootNames(world), (std::vector<std::string>{"parent", "second root", "third root"}));
    // Objects without a parent have a sibling order too, kept in the world's list of roots, so the
    // same calls and indices work on them.
    parent->transform()->SetAsLastSibling();
    EXPECT_EQ(RootNames(world), (std::vector<std::string>{"second root", "third root", "parent"}));
    EXPECT_EQ(parent->transform()->GetSiblingIndex(), 2);
}

TEST_F(TransformTest, ReparentingAppendsToTheNewParentsChildren) {
    GameObject* p = Make("p");
    GameObject* q = Make("q");
    GameObject* a = Make("a", p);
    Make("b", p);
    Make("x", q);
    // Moving a must close the gap it leaves under p and place it after the existing x under q, not
    // at its old index 0.
    a->transform()->SetParent(q->transform());
    EXPECT_EQ(Names(p->transform()), (std::vector<std::string>{"b"}));
    EXPECT_EQ(Names(q->transform()), (std::vector<std::string>{"x", "a"}));
    // A null parent makes the object a root, and it joins the end of the root list, behind p and
    // q.
    a->transform()->SetParent(nullptr);
    EXPECT_EQ(Names(q->transform()), (std::vector<std::string>{"x"}));
    EXPECT_EQ(RootNames(world), (std::vector<std::string>{"p", "q", "a"}));
}

TEST_F(TransformTest, DetachChildrenKeepsTheirWorldPoseAndOrder) {
    GameObject* parent = Make("parent");
    SetLocal(parent->transform(), {1, 1, 1}, Deg(90, Y), {2, 2, 2});
    GameObject* a = Make("a", parent);
    GameObject* b = Make("b", parent);
    a->transform()->SetLocalPosition({1, 0, 0});
    b->transform()->SetLocalPosition({0, 0, 1});
    // The world positions are taken while the parent still applies: a is at (1, 1, -1) and b at
    // (3, 1, 1). After detaching, their local positions have to change for these to hold.
    glm::vec3 aWorld = a->transform()->position(), bWorld = b->transform()->position();

    parent->transform()->DetachChildren();
    EXPECT_EQ(parent->transform()->childCount(), 0);
    // The detached children follow the existing root in the order they had as siblings.
    EXPECT_EQ(RootNames(world), (std::vector<std::string>{"parent", "a", "b"}));
    EXPECT_VEC3_NEAR(a->transform()->position(), aWorld, 1e-5f);
    EXPECT_VEC3_NEAR(b->transform()->position(), bWorld, 1e-5f);
}

TEST_F(TransformTest, FindDescendsOnePathSegmentPerLevel) {
    GameObject* root = Make("root");
    GameObject* arm = Make("arm", root);
    GameObject* hand = Make("hand", arm);
    GameObject* leg = Make("leg", root);
    struct Case {
        const char* path;
        GameObject* expected;
    };
    // A segment is matched against direct children alone, so "hand" is not found from the root
    // although it exists below arm. The search gives null as soon as one segment has no match, be
    // it the first, as in "nose/hand", or the last, as in "arm/foot".
    const Case cases[] = {
        {"arm", arm}, {"leg", leg}, {"arm/hand", hand}, {"hand", nullptr},
        {"arm/foot", nullptr}, {"nose/hand", nullptr}, {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("path '") + c.path + "'");
        Transform* found = root->transform()->Find(c.path);
        // Rows that expect no result hold a null object, so its transform may not be asked for.
        EXPECT_EQ(found, c.expected ? c.expected->transform() : nullptr);
    }
    // Paths are relative to the transform they are called on, so the same "hand" that fails from
    // the root succeeds from arm.
    EXPECT_EQ(arm->transform()->Find("hand"), hand->transform());
}

TEST_F(TransformTest, RefusesToParentUnderItselfOrADescendant) {
    GameObject* a = Make("a");
    GameObject* b = Make("b", a);
    GameObject* c = Make("c", b);
    // Tries a grandchild, a child and the object itself. Accepting one of them would close a loop
    // in the hierarchy, and walks up the parents or down the children would not end.
    for (GameObject* target : {c, b, a}) {
        SCOPED_TRACE(target->name);
        // A new capture for each attempt keeps the error count per refusal, so one message is
        // expected every time rather than a growing total.
        LogCapture log;
        a->transform()->SetParent(target->transform());
        EXPECT_EQ(log.Count(LogType::Error), 1);
        // A refused call must leave the links exactly as they were, with no detaching first. The
        // next attempt relies on the same a, b, c chain.
        EXPECT_EQ(a->transform()->parent(), nullptr);
        EXPECT_EQ(c->transform()->parent(), b->transform());
        EXPECT_EQ(b->transform()->parent(), a->transform());
    }
    EXPECT_EQ(RootNames(world), (std::vector<std::string>{"a"}));
}

TEST_F(TransformTest, IsChildOfAndRoot) {
    GameObject* a = Make("a");
    GameObject* b = Make("b", a);
    GameObject* c = Make("c", b);
    GameObject* other = Make("other");
    // The test covers ancestors at a distance, since a is two levels above c, and a transform
    // counts as a child of itself.
    EXPECT_TRUE(c->transform()->IsChildOf(a->transform()));
    EXPECT_TRUE(c->transform()->IsChildOf(c->transform()));
    EXPECT_FALSE(a->transform()->IsChildOf(c->transform()));
    EXPECT_FALSE(c->transform()->IsChildOf(other->transform()));
    EXPECT_EQ(c->transform()->root(), a->transform());
    // The root of a transform without a parent is that transform, not null.
    EXPECT_EQ(a->transform()->root(), a->transform());
}

TEST_F(TransformTest, ChangesAreStampedOnTheTransformAndEveryoneBelowIt) {
    GameObject* parent = Make("parent");
    GameObject* child = Make("child", parent);
    GameObject* sibling = Make("sibling");
    // The flag stays set until the caller clears it, so it is reset here to make sure that what is
    // seen later comes from the parent's move.
    child->transform()->hasChanged = false;
    sibling->transform()->hasChanged = false;
    unsigned childStamp = child->transform()->changeStamp();
    parent->transform()->SetLocalPosition({1, 0, 0});
    EXPECT_TRUE(child->transform()->hasChanged);
    EXPECT_GT(child->transform()->changeStamp(), childStamp);
    // Despite its name, this object is a root beside the parent and not below it, so the move must
    // not reach it.
    EXPECT_FALSE(sibling->transform()->hasChanged);
}

TEST_F(TransformTest, DestroyingAChildLeavesTheParentAndItsOtherChildrenUnmoved) {
    GameObject* parent = Make("parent");
    GameObject* leaving = Make("leaving", parent);
    GameObject* staying = Make("staying", parent);
    parent->transform()->hasChanged = false;
    // Stamps and the world's change count are recorded after the hierarchy is built, so that only
    // the destruction can make a difference.
    unsigned parentStamp = parent->transform()->changeStamp();
    unsigned stayingStamp = staying->transform()->changeStamp();
    std::uint64_t changes = world.TransformChangeCount();
    world.DestroyImmediate(leaving);
    EXPECT_TRUE(parent->transform()->hasChanged) << "the parent lost a child";
    // The flag and the stamp differ here: losing a child sets hasChanged, but the stamp follows
    // pose changes, and no remaining pose moved. Code that compares stamps or the world count thus
    // has nothing to recompute.
    EXPECT_EQ(parent->transform()->changeStamp(), parentStamp);
    EXPECT_EQ(staying->transform()->changeStamp(), stayingStamp);
    EXPECT_EQ(world.TransformChangeCount(), changes);
}

TEST_F(TransformTest, LookAtAndSetForwardAimTheForwardAxis) {
    Transform* t = Make("t")->transform();
    t->SetPosition({1, 1, 1});
    t->LookAt({1, 1, 5});
    EXPECT_VEC3_NEAR(t->forward(), glm::vec3(0, 0, 1), 1e-5f);
    t->LookAt({4, 5, 1});
    // From (1, 1, 1) the target lies at (3, 4, 0), which has length 5, so the unit direction is
    // (0.6, 0.8, 0).
    EXPECT_VEC3_NEAR(t->forward(), glm::vec3(0.6f, 0.8f, 0), 1e-5f);
    EXPECT_NEAR(glm::dot(t->right(), Y), 0.0f, 1e-5f);  // no roll: right stays level
    // A level right axis would also be found on an object hanging upside down. The sign of up
    // rules that out.
    EXPECT_GT(t->up().y, 0.0f);

    glm::quat before = t->rotation();
    t->LookAt(t->position());  // nowhere to look: unchanged
    EXPECT_QUAT_NEAR(t->rotation(), before, 1e-3f);

    t->SetForward({-1, 0, 0});
    EXPECT_VEC3_NEAR(t->forward(), glm::vec3(-1, 0, 0), 1e-5f);
    EXPECT_VEC3_NEAR(t->up(), glm::vec3(0, 1, 0), 1e-5f);
    before = t->rotation();
    // A zero vector has no direction to normalise, so the call must keep the rotation it had.
    t->SetForward({0, 0, 0});
    EXPECT_QUAT_NEAR(t->rotation(), before, 1e-3f);
}

TEST_F(TransformTest, TranslateAndRotateInSelfAndWorldSpace) {
    Transform* t = Make("t")->transform();
    t->SetLocalRotation(Deg(90, Y));
    t->Translate({0, 0, 1});  // along its own forward, which is +X
    EXPECT_VEC3_NEAR(t->position(), glm::vec3(1, 0, 0), 1e-5f);
    // Passing true moves along the world axes, so this step adds to Z, whereas the same vector in
    // the object's own space added to X.
    t->Translate({0, 0, 1}, true);
    EXPECT_VEC3_NEAR(t->position(), glm::vec3(1, 0, 1), 1e-5f);

    t->Rotate({90, 0, 0});  // pitch about its own right axis (-Z): forward +X goes down
    EXPECT_VEC3_NEAR(t->forward(), glm::vec3(0, -1, 0), 1e-5f);
    // Starts again from yaw 90, so that the world-space turn is compared from the same pose as the
    // turn about the object's own axis.
    t->SetLocalRotation(Deg(90, Y));
    t->Rotate({90, 0, 0}, true);  // about world X: forward +X is unchanged, up goes to +Z
    EXPECT_VEC3_NEAR(t->forward(), glm::vec3(1, 0, 0), 1e-5f);
    EXPECT_VEC3_NEAR(t->up(), glm::vec3(0, 0, 1), 1e-5f);
}

TEST_F(TransformTest, LocalEulerAnglesRoundTrip) {
    Transform* t = Make("t")->transform();
    // The yaw of 200 must be read back as 200 and not as the equivalent -160. The pitch is well
    // inside 90 degrees, away from the point where yaw and roll can no longer be told apart.
    t->SetLocalEulerAngles({10, 200, 30});
    EXPECT_VEC3_NEAR(t->localEulerAngles(), glm::vec3(10, 200, 30), 1e-2f);
    EXPECT_QUAT_NEAR(t->localRotation(), Math::Euler(10, 200, 30), 1e-3f);
}

TEST_F(TransformTest, SetLocalRotationStoresAUnitQuaternion) {
    Transform* t = Make("t")->transform();
    // The constructor takes w first, so this is w = 2 and y = 2, with length 2 * sqrt(2).
    // Normalised, both become about 0.707, the cosine and sine of 45 degrees, which is a turn of
    // 90 degrees about Y.
    t->SetLocalRotation(glm::quat(2, 0, 2, 0));
    EXPECT_NEAR(glm::length(t->localRotation()), 1.0f, 1e-6f);
    EXPECT_QUAT_NEAR(t->localRotation(), Deg(90, Y), 1e-3f);
}

}  // namespace
