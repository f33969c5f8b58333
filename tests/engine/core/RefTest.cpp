// Ref<T> to component types whose own members reuse names of the engine's object base.

#include "CoreTestSupport.h"

namespace {

using namespace Engine;
using CoreTest::WorldTest;

using RefTest = WorldTest;

/// A component with a gameplay property called `Life`, like a projectile's flight life.
class Mortal final : public Component {
public:
    float Life() const { return 3.0f; }
};

TEST_F(RefTest, AMemberNamedLifeDoesNotHideTheLifeToken) {
    Mortal* mortal = Make("mortal")->AddComponent<Mortal>();
    Ref<Mortal> ref(mortal);
    Ref<Mortal> assigned;
    assigned = mortal;
    ASSERT_TRUE(ref);
    EXPECT_EQ(assigned->Life(), 3.0f);
    world.Destroy(mortal);
    Step(1);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(assigned);
}

}  // namespace
