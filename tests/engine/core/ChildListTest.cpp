// Child lists: kept inside the transform up to four children, on the heap beyond and back inside
// once they shrink; order, look-ups and change marking the same either way.

#include "CoreTestSupport.h"
#include "engine/core/InlineVector.h"

namespace {

using namespace Engine;
using CoreTest::WorldTest;

// Copies the list into a plain vector, so that one ASSERT_EQ checks length and order together and
// prints both sides when they differ.
std::vector<int> Items(const InlineVector<int, 4>& list) { return {list.begin(), list.end()}; }

std::vector<std::string> Names(const Transform* parent) {
    std::vector<std::string> out;
    for (Transform* child : parent->Children()) out.push_back(child->gameObject()->name);
    return out;
}

// A std::vector goes through the same edits as the list and serves as the model: after each insert
// and erase both must hold the same items in the same order.
TEST(InlineVectorTest, GrowsPastItsBufferAndMovesBackInWithOrderKept) {
    InlineVector<int, 4> list;
    std::vector<int> expected;
    // Inserts at the front, middle and back, across the move to the heap and back.
    for (int i = 0; i < 9; ++i) {
        // The place cycles through front, middle and back. At i = 4 the list holds four items and
        // the insert goes to 2, so the item that forces the move to the heap lands between the
        // others.
        const std::size_t at = static_cast<std::size_t>(i % 3 == 0 ? 0 : i % 3 == 1 ? list.size() / 2 : list.size());
        list.insert(list.begin() + at, i);
        expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at), i);
        ASSERT_EQ(Items(list), expected) << "after inserting " << i;
        EXPECT_EQ(list.OnHeap(), list.size() > 4);
    }
    EXPECT_EQ(list.at(8), expected[8]);
    EXPECT_THROW(list.at(9), std::out_of_range);
    // Erasing from the middle takes the list from nine items to none. The erase that leaves four
    // must already bring it back inside, since OnHeap is expected to be false at exactly four.
    while (!list.empty()) {
        const std::size_t at = list.size() / 2;
        list.erase(list.begin() + at);
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
        ASSERT_EQ(Items(list), expected) << "with " << list.size() << " left";
        EXPECT_EQ(list.OnHeap(), list.size() > 4);
    }
    // An item of the list itself inserted while the list moves to the heap.
    for (int i = 0; i < 4; ++i) list.push_back(i);
    // Four items fill the buffer, so this insert is the one that moves them. The 3 being inserted
    // must survive the move, and the original stays at the end.
    list.insert(list.begin(), list.back());
    EXPECT_EQ(Items(list), (std::vector<int>{3, 0, 1, 2, 3}));
}

using ChildListTest = WorldTest;

TEST_F(ChildListTest, ManyChildrenKeepOrderThroughReparentingSiblingMovesAndDestroys) {
    GameObject* parent = Make("parent");
    std::vector<GameObject*> made;
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g"}) made.push_back(Make(name, parent));
    Transform* t = parent->transform();
    EXPECT_EQ(Names(t), (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g"}));
    EXPECT_EQ(t->GetChild(6)->gameObject()->name, "g");
    EXPECT_EQ(t->Find("e"), made[4]->transform());
    made[6]->transform()->SetSiblingIndex(1);
    EXPECT_EQ(Names(t), (std::vector<std::string>{"a", "g", "b", "c", "d", "e", "f"}));

    GameObject* other = Make("other");
    // Three children leave in three ways: c to another parent, e by destruction and a to the root.
    // Four remain, which is the size that fits inside the transform again.
    made[2]->transform()->SetParent(other->transform());
    world.DestroyImmediate(made[4]);
    made[0]->transform()->SetParent(nullptr);
    EXPECT_EQ(Names(t), (std::vector<std::string>{"g", "b", "d", "f"}));
    EXPECT_EQ(made[5]->transform()->GetSiblingIndex(), 3);
    // A fifth child takes the list past four once more, so the sibling move of d works on a list
    // that has shrunk and regrown.
    Make("h", parent);
    made[3]->transform()->SetAsLastSibling();
    EXPECT_EQ(Names(t), (std::vector<std::string>{"g", "b", "f", "h", "d"}));

    // A move of the parent still reaches every child, whichever storage the list is in.
    for (Transform* child : t->Children()) child->hasChanged = false;
    t->SetLocalPosition({0, 1, 0});
    for (Transform* child : t->Children()) {
        EXPECT_TRUE(child->hasChanged) << child->gameObject()->name;
        EXPECT_FLOAT_EQ(child->position().y, 1.0f) << child->gameObject()->name;
    }
}

TEST_F(ChildListTest, ReparentingEveryChildWhileWalkingACopyOfTheList) {
    GameObject* parent = Make("parent");
    GameObject* other = Make("other");
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) Make(name, parent);
    // Children() is a view of the live list, which each SetParent below edits, so the walk goes
    // over a copy.
    const std::span<Transform* const> live = parent->transform()->Children();
    const std::vector<Transform*> copy(live.begin(), live.end());
    // Walking backwards makes the result tell: each child joins the end of the new list, so the
    // order there is f to a.
    for (auto it = copy.rbegin(); it != copy.rend(); ++it) (*it)->SetParent(other->transform());
    EXPECT_EQ(parent->transform()->childCount(), 0);
    EXPECT_EQ(Names(other->transform()), (std::vector<std::string>{"f", "e", "d", "c", "b", "a"}));

    // Detached children become roots behind those already there, in the order they had as
    // children.
    other->transform()->DetachChildren();
    std::vector<std::string> roots;
    for (GameObject* root : world.Roots()) roots.push_back(root->name);
    EXPECT_EQ(roots, (std::vector<std::string>{"parent", "other", "f", "e", "d", "c", "b", "a"}));
}

}  // namespace
