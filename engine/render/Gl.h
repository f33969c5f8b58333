#pragma once

// OpenGL ES 3.0, the one graphics API of the engine (desktop Mesa and Android alike).
#include <GLES3/gl3.h>
