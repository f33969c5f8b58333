// The list of enabled renderers the frame draws from: enable order kept through the holes that
// disabling and destroying leave.

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"

namespace Engine {

TEST(EnabledRenderers, KeepTheOrderTheyWereEnabledInThroughDisablesAndDestroys) {
    World world;
    std::vector<MeshRenderer*> made;
    for (int i = 0; i < 8; ++i) made.push_back(world.CreateObject("R" + std::to_string(i))->AddComponent<MeshRenderer>());
    auto names = [&] {
        std::string out;
        for (const RendererComponent* r : RendererComponent::Enabled())
            if (r->world() == &world) out += r->gameObject()->name + " ";
        return out;
    };
    made[1]->SetEnabled(false);
    made[3]->gameObject()->SetActive(false);
    made[5]->SetEnabled(false);
    made[5]->SetEnabled(false);  // twice is harmless
    EXPECT_EQ(names(), "R0 R2 R4 R6 R7 ");
    made[1]->SetEnabled(true);
    world.DestroyImmediate(made[4]->gameObject());
    made[0]->SetEnabled(false);
    made[6]->SetEnabled(false);  // half of the entries are holes by now
    EXPECT_EQ(names(), "R2 R7 R1 ");
    made[3]->gameObject()->SetActive(true);
    made[0]->SetEnabled(true);
    EXPECT_EQ(names(), "R2 R7 R1 R3 R0 ");
}

}  // namespace Engine
