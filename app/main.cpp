#include <cstdio>

#include "engine/core/World.h"

int main() {
    Engine::World world;
    for (int i = 0; i < 10; ++i) world.Frame(1.0f / 60.0f);
    std::printf("brakefin: ran %d frames\n", world.clock.frameCount);
    return 0;
}
