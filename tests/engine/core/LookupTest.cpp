// Look-ups: GetComponent, GetComponent(s)InParent, GetComponent(s)InChildren and FindObjectsOfType,
// all self first and in hierarchy order (depth-first pre-order).

#include "CoreTestSupport.h"

namespace {

using namespace Engine;
using CoreTest::Lines;
using CoreTest::WorldTest;

// A component with a text label, so that look-up results can be compared as readable lists and not
// as pointers.
class Tag : public Component {
public:
    explicit Tag(std::string label) : label(std::move(label)) {}
    std::string label;
};

// Derives from Tag to check that a search for the base type also returns derived components, while
// a search for SpecialTag leaves plain tags out.
class SpecialTag final : public Tag {
public:
    using Tag::Tag;
};

// Not attached to an object in these tests, so searching for it gives the "nothing found" result:
// nullptr or an empty list.
class Other final : public Component {};

// Keeps the order of the input, which is what the tests compare. Each pointer is dereferenced, so
// the list must not hold nullptr.
template <class T>
Lines Labels(const std::vector<T*>& tags) {
    Lines out;
    for (const T* tag : tags) out.push_back(tag->label);
    return out;
}

// Turns a missing component into the text "(none)", so found and not found can be checked by one
// string comparison.
std::string LabelOf(const Tag* tag) { return tag ? tag->label : "(none)"; }

/// root
///   a            (tag "a")
///     a1         (tag "a1", special "a1*")
///     a2         (inactive; tag "a2")
///       a21      (tag "a21")
///   b            (tag "b")
///     b1         (tag "b1")
/// second root    (tag "second")
/// inactive root  (inactive; tag "inactive")
class LookupTest : public WorldTest {
protected:
    // Builds the tree first, then adds the tags, and deactivates objects last. Siblings and roots
    // are made in the order of the diagram, which the expected lists depend on.
    void SetUp() override {
        root = Make("root");
        a = Make("a", root);
        a1 = Make("a1", a);
        a2 = Make("a2", a);
        a21 = Make("a21", a2);
        b = Make("b", root);
        b1 = Make("b1", b);
        second = Make("second root");
        inactiveRoot = Make("inactive root");
        // Tags are added out of hierarchy order, so creation order cannot pass for hierarchy order.
        for (auto [object, label] : {std::pair{b1, "b1"}, {a21, "a21"}, {b, "b"}, {a1, "a1"}, {a2, "a2"}, {a, "a"},
                                     {second, "second"}, {inactiveRoot, "inactive"}})
            object->AddComponent<Tag>(label);
        // Added after the plain tag of a1, so a search for Tag on a1 gives "a1" first and "a1*"
        // second.
        a1->AddComponent<SpecialTag>("a1*");
        // Only a2 is switched off. Its child a21 keeps its own setting but counts as inactive
        // because of its parent, which several expected lists rely on.
        a2->SetActive(false);
        inactiveRoot->SetActive(false);
    }

    // These hold no valid value until SetUp has run. GoogleTest makes a new fixture for each test,
    // so changes to the tree do not carry over.
    GameObject *root, *a, *a1, *a2, *a21, *b, *b1, *second, *inactiveRoot;
};

TEST_F(LookupTest, GetComponentFindsTheFirstOfTheTypeOrABaseOfIt) {
    EXPECT_EQ(a1->GetComponent<Tag>()->label, "a1");
    EXPECT_EQ(a1->GetComponent<SpecialTag>()->label, "a1*");
    EXPECT_EQ(a1->GetComponent<Other>(), nullptr);
    EXPECT_EQ(root->GetComponent<Tag>(), nullptr);
    // The Transform is found by the same look-up as other components, and must be the very object
    // that transform() returns.
    EXPECT_EQ(a1->GetComponent<Transform>(), a1->transform());
    std::vector<Tag*> all;
    // Fills a vector supplied by the caller, in the order in which the components were added.
    a1->GetComponents(all);
    EXPECT_EQ(Labels(all), (Lines{"a1", "a1*"}));
}

TEST_F(LookupTest, GetComponentInParentLooksAtItselfFirst) {
    struct Row {
        GameObject* from;
        bool includeInactive;
        const char* expected;  ///< nullptr: none
    };
    const Row rows[] = {
        {a1, false, "a1"},       // self first
        {a, false, "a"},
        {root, false, nullptr},  // nothing at or above the root
        {a21, false, "a"},       // a21 and a2 are inactive: the first active one with a tag
        {a21, true, "a21"},
        {b1, false, "b1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.from->name + (row.includeInactive ? " including inactive" : ""));
        EXPECT_EQ(LabelOf(row.from->GetComponentInParent<Tag>(row.includeInactive)),
                  row.expected ? row.expected : "(none)");
    }
    // Skips to the first parent that has one.
    GameObject* bare = Make("bare", a1);
    // The new object has no tag of its own, so the search moves up one level to a1, which supplies
    // both the plain and the special tag.
    EXPECT_EQ(bare->GetComponentInParent<Tag>()->label, "a1");
    EXPECT_EQ(bare->GetComponentInParent<SpecialTag>()->label, "a1*");
    // Nearest object first, and within one object in component order: both tags of a1, then the
    // one of a. The root has none and adds nothing.
    EXPECT_EQ(Labels(bare->GetComponentsInParent<Tag>()), (Lines{"a1", "a1*", "a"}));
}

TEST_F(LookupTest, GetComponentsInChildrenIsSelfFirstDepthFirstPreOrder) {
    struct Case {
        GameObject* from;
        bool includeInactive;
        Lines expected;
    };
    // With inactive objects left out, a2 hides its whole subtree, so "a21" goes missing along with
    // "a2". This also holds when the search starts at a2 itself, which gives an empty list.
    const Case cases[] = {
        {root, false, {"a", "a1", "a1*", "b", "b1"}},
        {root, true, {"a", "a1", "a1*", "a2", "a21", "b", "b1"}},
        {a, false, {"a", "a1", "a1*"}},
        {a2, false, {}},
        {a2, true, {"a2", "a21"}},
        {b1, false, {"b1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from->name + (c.includeInactive ? " including inactive" : ""));
        EXPECT_EQ(Labels(c.from->GetComponentsInChildren<Tag>(c.includeInactive)), c.expected);
        // The single look-up must agree with the front of the list, so each row checks both
        // functions against one expectation.
        EXPECT_EQ(LabelOf(c.from->GetComponentInChildren<Tag>(c.includeInactive)),
                  c.expected.empty() ? "(none)" : c.expected.front());
    }
}

TEST_F(LookupTest, GetComponentInChildrenFindsTheFirstInPreOrderNotTheShallowest) {
    // b is shallower than a1 but comes after the whole of a's subtree.
    world.DestroyImmediate(a->GetComponent<Tag>());
    // With the tag of a gone, a1 is two levels below the root and b only one, yet a1 is visited
    // earlier. A breadth-first search would answer "b".
    EXPECT_EQ(root->GetComponentInChildren<Tag>()->label, "a1");
    EXPECT_EQ(root->GetComponentInChildren<SpecialTag>()->label, "a1*");
}

TEST_F(LookupTest, SiblingOrderIsHierarchyOrder) {
    b->transform()->SetAsFirstSibling();
    // Moving a21 from the inactive a2 to the active a makes it active in the hierarchy, so "a21"
    // now shows up in a search that skips inactive objects.
    a21->transform()->SetParent(a->transform());
    // Has to follow SetParent, as the position is among the children of the new parent. It puts
    // a21 ahead of a1.
    a21->transform()->SetAsFirstSibling();
    EXPECT_EQ(Labels(root->GetComponentsInChildren<Tag>()), (Lines{"b", "b1", "a", "a21", "a1", "a1*"}));
}

TEST_F(LookupTest, FindObjectsOfTypeWalksEveryRootInHierarchyOrder) {
    EXPECT_EQ(Labels(world.FindObjectsOfType<Tag>()), (Lines{"a", "a1", "a1*", "b", "b1", "second"}));
    // Including inactive objects adds "a2" and "a21" at their places in the tree, not at the end,
    // and "inactive" as the last root.
    EXPECT_EQ(Labels(world.FindObjectsOfType<Tag>(true)),
              (Lines{"a", "a1", "a1*", "a2", "a21", "b", "b1", "second", "inactive"}));
    EXPECT_EQ(Labels(world.FindObjectsOfType<SpecialTag>()), (Lines{"a1*"}));
    EXPECT_TRUE(world.FindObjectsOfType<Other>().empty());

    second->transform()->SetAsFirstSibling();
    // The free functions take no world, so they must find the fixture's world by themselves and
    // give the same kind of result. Moving the second root to the front changes the order of the
    // roots.
    EXPECT_EQ(Labels(FindObjectsOfType<Tag>()), (Lines{"second", "a", "a1", "a1*", "b", "b1"}));
    EXPECT_EQ(FindObjectOfType<Tag>()->label, "second");
    EXPECT_EQ(FindObjectOfType<Other>(), nullptr);
    EXPECT_EQ(FindObjectOfType<Tag>(true)->label, "second");
}

TEST_F(LookupTest, ObjectsMarkedForDestroyAreNotFound) {
    // Unlike DestroyImmediate this only marks the component. No update runs before the checks, so
    // the look-ups themselves must skip marked components, and the search upward from b1 goes on
    // to b.
    world.Destroy(b1->GetComponent<Tag>());
    EXPECT_EQ(Labels(world.FindObjectsOfType<Tag>()), (Lines{"a", "a1", "a1*", "b", "second"}));
    EXPECT_EQ(b1->GetComponent<Tag>(), nullptr);
    EXPECT_EQ(b1->GetComponentInParent<Tag>()->label, "b");
}

TEST_F(LookupTest, VisitHierarchySkipsASubtreeWhenAsked) {
    Lines visited;
    root->VisitHierarchy([&](GameObject* o) {
        visited.push_back(o->name);
        // Returning false for a skips what lies below it but does not end the walk: a is still
        // listed, and b and b1 follow.
        return o != a;
    });
    EXPECT_EQ(visited, (Lines{"root", "a", "b", "b1"}));
    visited.clear();
    // The last argument leaves out inactive objects, so a2, a21 and the inactive root are missing
    // although the callback always returns true.
    world.VisitObjects([&](GameObject* o) { visited.push_back(o->name); return true; }, false);
    EXPECT_EQ(visited, (Lines{"root", "a", "a1", "b", "b1", "second root"}));
}

}  // namespace
