#pragma once

namespace Norvik::Sdk {

/// Which third-party SDKs the application carries. On the phone the build decides (a product
/// test build leaves the Firebase SDK out). The desktop build carries only our stand-ins, so it
/// reports no Firebase SDK unless told otherwise.
class LinkedSdks {
public:
    static bool Firebase();
    static void SetFirebase(bool linked);
};

}  // namespace Norvik::Sdk
