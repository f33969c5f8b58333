// A fixture for the layering check: an engine header that reaches up into the game.
#pragma once
#include "game/flow/Level.h"
