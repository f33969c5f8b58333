/*
 * Keeps one process-wide flag, false until `SetFirebase` changes it.
 */
#include "services/sdk/LinkedSdks.h"

namespace Norvik::Sdk {

namespace {
bool firebaseLinked = false;
}

bool LinkedSdks::Firebase() { return firebaseLinked; }

void LinkedSdks::SetFirebase(bool linked) { firebaseLinked = linked; }

}  // namespace Norvik::Sdk
