// ComponentRegistry (component types by name) and EnumTable (enumeration members by name).

#include <stdexcept>

#include "CoreTestSupport.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Enum.h"

namespace CoreRegistryTest {

class RegisteredProbe final : public Engine::Component {
public:
    // A non-zero default lets a test see that the component was properly constructed when it was
    // created from its name alone.
    int value = 7;
};
ENGINE_COMPONENT(RegisteredProbe);

// Left out of the registry on purpose, to show what lookups give for a component type without an
// entry.
class UnregisteredProbe final : public Engine::Component {};

// Unnamed gets no entry in the table below, so a valid enumerator without a name can be tested.
enum class Fruit { Apple, Banana, Cherry, Unnamed };

}  // namespace CoreRegistryTest

ENGINE_ENUM(CoreRegistryTest::Fruit, {CoreRegistryTest::Fruit::Apple, "Apple"},
            {CoreRegistryTest::Fruit::Banana, "Banana"}, {CoreRegistryTest::Fruit::Cherry, "Cherry"});

namespace {

using namespace Engine;
using namespace CoreRegistryTest;
using CoreTest::LogCapture;
using CoreTest::WorldTest;

using ComponentRegistryTest = WorldTest;

// Creation by name returns a plain Component pointer, so the cast checks that the real type was
// built, and the typed lookup must find that same instance.
TEST_F(ComponentRegistryTest, AddComponentByRegisteredName) {
    GameObject* object = Make("object");
    Component* added = object->AddComponent("RegisteredProbe");
    ASSERT_NE(added, nullptr);
    auto* probe = dynamic_cast<RegisteredProbe*>(added);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->value, 7);
    EXPECT_EQ(object->GetComponent<RegisteredProbe>(), probe);
    EXPECT_EQ(probe->TypeName(), "RegisteredProbe");
}

TEST_F(ComponentRegistryTest, TypeNameIsKnownForComponentsAddedByType) {
    GameObject* object = Make("object");
    EXPECT_EQ(object->AddComponent<RegisteredProbe>()->TypeName(), "RegisteredProbe");
    // Adding by type needs no registration, and the type name is then simply empty.
    EXPECT_EQ(object->AddComponent<UnregisteredProbe>()->TypeName(), "");
}

TEST_F(ComponentRegistryTest, AnUnknownNameLogsAnErrorAndAddsNothing) {
    GameObject* object = Make("object");
    LogCapture log;
    EXPECT_EQ(object->AddComponent("NoSuchComponent"), nullptr);
    EXPECT_EQ(log.Count(LogType::Error), 1);
    EXPECT_TRUE(log.Contains(LogType::Error, "NoSuchComponent"));
    // A new object already holds one component, so a size of one means that nothing was added.
    EXPECT_EQ(object->Components().size(), 1u);
}

TEST_F(ComponentRegistryTest, LookUpByNameAndTypeAndListSorted) {
    const auto* byName = ComponentRegistry::Find("RegisteredProbe");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->type, std::type_index(typeid(RegisteredProbe)));
    // Comparing pointers shows that lookup by name and lookup by type lead to the same entry, not
    // to two equal copies.
    EXPECT_EQ(ComponentRegistry::Find(std::type_index(typeid(RegisteredProbe))), byName);
    EXPECT_EQ(ComponentRegistry::Find(std::type_index(typeid(UnregisteredProbe))), nullptr);
    auto all = ComponentRegistry::All();
    EXPECT_NE(std::find(all.begin(), all.end(), byName), all.end());
    // The list is ordered by name, so its order does not depend on the order of registration.
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](auto* a, auto* b) { return a->name < b->name; }));
}

// The refusal must also leave the first entry in place, which is why the name is looked up again
// after the throw.
TEST_F(ComponentRegistryTest, RegisteringANameTwiceIsRefused) {
    EXPECT_THROW(ComponentRegistry::Add<UnregisteredProbe>("RegisteredProbe"), std::logic_error);
    EXPECT_EQ(ComponentRegistry::Find("RegisteredProbe")->type, std::type_index(typeid(RegisteredProbe)));
}

TEST(EnumTable, NamesAndValuesBothWays) {
    // Whether an enumeration has a table is known at compile time, so a mistake here stops the
    // build instead of failing the test.
    static_assert(HasEnumTable<Fruit>);
    static_assert(!HasEnumTable<LogType>);
    struct Case {
        Fruit value;
        const char* name;
    };
    for (Case c : {Case{Fruit::Apple, "Apple"}, {Fruit::Banana, "Banana"}, {Fruit::Cherry, "Cherry"}}) {
        EXPECT_EQ(EnumName(c.value), c.name);
        EXPECT_EQ(EnumFromName<Fruit>(c.name), c.value);
    }
    // A value without a name gives an empty string, while an unknown name gives nullopt, so no
    // enumerator has to stand for failure.
    EXPECT_EQ(EnumName(Fruit::Unnamed), "");
    EXPECT_EQ(EnumFromName<Fruit>("Durian"), std::nullopt);
    EXPECT_EQ(EnumFromName<Fruit>("apple"), std::nullopt) << "names are case-sensitive";
}

}  // namespace
