// World::HierarchyChangeCount: the count moves on with every change that can alter what a hierarchy walk
// finds, and stands still through frames, moves and renames, so a list gathered from a subtree
// can be trusted until it does.

#include <functional>

#include "CoreTestSupport.h"

namespace {

using namespace Engine;
using CoreTest::WorldTest;

using HierarchyChangesTest = WorldTest;

/// A component with no hooks, to add and destroy.
class Marker final : public Component {};

// Each case applies one change and needs only a different count afterwards. The size of the jump
// is left open, so one change may count more than once.
TEST_F(HierarchyChangesTest, EveryStructuralChangeMovesTheCountOn) {
    struct Case {
        const char* change;
        std::function<void(World&, GameObject& parent, GameObject& child, GameObject& other)> apply;
    };
    const Case cases[] = {
        {"object created", [](World& w, GameObject&, GameObject&, GameObject&) { w.CreateObject("new"); }},
        {"object re-parented", [](World&, GameObject&, GameObject& child, GameObject& other) {
             child.transform()->SetParent(other.transform(), true);
         }},
        {"object moved among its siblings", [](World& w, GameObject& parent, GameObject& child, GameObject&) {
             w.CreateObject("sibling", parent.transform());
             // Creating the sibling has already moved the count on, so the reorder is measured
             // from a fresh reading. Without it the outer check would pass even if the reorder did
             // not count.
             std::uint64_t before = w.HierarchyChangeCount();
             child.transform()->SetAsLastSibling();
             EXPECT_NE(w.HierarchyChangeCount(), before);
         }},
        {"object switched off", [](World&, GameObject& parent, GameObject&, GameObject&) { parent.SetActive(false); }},
        {"component added", [](World&, GameObject&, GameObject& child, GameObject&) { child.AddComponent<Marker>(); }},
        {"component destroyed", [](World& w, GameObject&, GameObject& child, GameObject&) {
             auto* marker = child.AddComponent<Marker>();
             std::uint64_t before = w.HierarchyChangeCount();
             // A marked component is no longer found by GetComponent, so a gathered list is out of
             // date from the mark onwards and not just from the removal. Both moments must count.
             w.Destroy(marker);
             EXPECT_NE(w.HierarchyChangeCount(), before) << "marked at once";
             before = w.HierarchyChangeCount();
             w.Frame(0.02f);
             EXPECT_NE(w.HierarchyChangeCount(), before) << "removed at the flush";
         }},
        {"object destroyed later", [](World& w, GameObject&, GameObject& child, GameObject&) {
             w.Destroy(&child, 0.01f);
             // Read after the delayed Destroy, so that only the removal in the coming frame can
             // satisfy the check. The frame of 0.02 s passes the delay of 0.01 s.
             std::uint64_t before = w.HierarchyChangeCount();
             w.Frame(0.02f);
             EXPECT_NE(w.HierarchyChangeCount(), before);
         }},
        {"object destroyed now", [](World& w, GameObject&, GameObject& child, GameObject&) { w.DestroyImmediate(&child); }},
    };
    for (const Case& c : cases) {
        // Each case gets its own world with the same three objects, so a change made by one case
        // does not reach the next.
        World w;
        GameObject* parent = w.CreateObject("parent");
        GameObject* child = w.CreateObject("child", parent->transform());
        GameObject* other = w.CreateObject("other");
        std::uint64_t before = w.HierarchyChangeCount();
        c.apply(w, *parent, *child, *other);
        EXPECT_NE(w.HierarchyChangeCount(), before) << c.change;
    }
}

TEST_F(HierarchyChangesTest, FramesMovesAndRenamesLeaveTheCountAlone) {
    GameObject* parent = Make("parent");
    GameObject* child = Make("child", parent);
    // One frame goes by before the count is read, so the first frame of the new objects is kept
    // out of the comparison.
    Step();
    std::uint64_t before = world.HierarchyChangeCount();
    Step(3);
    child->transform()->SetPosition({1.0f, 2.0f, 3.0f});
    child->transform()->SetRotation(Math::AngleAxis(30.0f, Math::kUp));
    child->name = "renamed";
    // Name and layer can be read from the object itself and do not decide which objects or
    // components a walk reaches, so changing them leaves the count alone.
    child->SetLayer(5);
    child->transform()->SetParent(parent->transform(), true);   // already there
    child->SetActive(true);                                     // already on
    EXPECT_EQ(world.HierarchyChangeCount(), before);
}

}  // namespace
