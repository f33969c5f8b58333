#pragma once

namespace Engine {
class World;
}

namespace Brakefin {

/// What the executable shows until the game's own start-up exists: a lit floor, a ring of
/// shadow-casting cubes that turn, a capsule figure and a title label.
void BuildDemoScene(Engine::World& world);

}  // namespace Brakefin
