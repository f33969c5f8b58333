#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "Dsp.h"

namespace Sfx {

/// One sound the game uses: its file name (without extension) and how to make it.
struct Recipe {
    std::string_view name;
    std::function<Sound(Rng&)> make;
};

/// Every sound the synthesiser knows, in a stable order.
const std::vector<Recipe>& Recipes();
/// Appends the sounds of the player's actions and their answers (draw, hits, stingers).
void AddActionRecipes(std::vector<Recipe>& recipes);

}  // namespace Sfx
