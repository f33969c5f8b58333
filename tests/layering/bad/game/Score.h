// A fixture for the layering check: a game header that includes its neighbour the right way.
#pragma once
#include "engine/core/Clock.h"
