/*
 * Numbers objects as they are built and nulls their shared life token on destruction.
 */
#include "engine/core/Object.h"

namespace Engine {

namespace {
int nextInstanceId = 1;
}

Object::Object() : instanceId(nextInstanceId++), life(std::make_shared<LifeToken>(LifeToken{this})) {}

Object::~Object() { life->object = nullptr; }

}  // namespace Engine
