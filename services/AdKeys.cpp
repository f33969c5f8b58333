/*
 * Creates the application's keys object through the derivative registry.
 */
#include "services/AdKeys.h"

#include "services/InstantiateDerivative.h"

namespace Norvik {

std::shared_ptr<AdKeys> AdKeys::Instantiate() { return InstantiateDerivative<AdKeys>("AdKeys"); }

}  // namespace Norvik
