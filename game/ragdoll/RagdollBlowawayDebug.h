#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace Engine {
class RigidBody;
}

namespace PIDRagdoll {

class BlowawayCsvFile;
class RagdollController;

/// A development aid for finding out why an enemy is suddenly blown away. Every physics step it
/// compares each rigid body under its object with the step before and reports jumps of velocity,
/// angular velocity and of rotation that the angular velocity does not explain; it also reports
/// every impact push of the enemy's controller and, through the `BoneContactLogger` it adds to
/// each bone, every strong contact. Reports go to the log and, with `exportToCsv`, to
/// "blowaway_debug_<start time>.csv" in the persistent data folder. It never touches the bodies.
///
/// Engine-driven (`FixedUpdate`); not placed on enemies in normal play.
class RagdollBlowawayDebug final : public Engine::Component {
public:
    // Settings (serialised)
    float deltaVThreshold = 2.0f;           ///< velocity change per step that counts as a spike, m/s
    float deltaOmegaThreshold = 15.0f;      ///< angular velocity change per step that counts as a spike, rad/s
    float contactImpulseThreshold = 0.5f;   ///< passed to each `BoneContactLogger`, N·s
    bool exportToCsv = false;               ///< also write the CSV file
    bool logOmegaTrend = true;              ///< periodic angular-speed rows (CSV only)
    float omegaTrendInterval = 0.1f;        ///< period of those rows, s
    float omegaTrendMinRad = 5.0f;          ///< only bodies spinning at least this fast get a row, rad/s
    float rotJumpThresholdDeg = 15.0f;      ///< rotation beyond what the angular velocity explains, degrees

    void Describe(Engine::Fields& f) override;

    /// Writes a row (only with `exportToCsv`); the bone contact loggers write theirs through it.
    void WriteCsvLinePublic(double time, std::string_view type, std::string_view bone, float value,
                            std::string_view detail);
    /// Reports one push of the controller's hit reactions (subscribed to `OnImpactForceApplied`).
    void LogImpactForce(Engine::RigidBody* hitRb, const glm::vec3& impulse);

    /// The CSV file this component writes to (named when it starts).
    const std::filesystem::path& CsvPath() const { return csvPath; }

    void Start() override;
    void FixedUpdate() override;
    void OnDestroy() override;

private:
    void WriteCsvLine(double time, std::string_view type, std::string_view bone, float value, std::string_view detail);
    void CheckBone(std::size_t i, Engine::RigidBody& bone, double time, float fixedStep);
    void WriteOmegaTrend(double time);

    std::vector<Engine::Ref<Engine::RigidBody>> bones;  ///< every rigid body under this object (active ones)
    std::vector<glm::vec3> prevVel;                     ///< last step's velocity per bone, m/s
    std::vector<glm::vec3> prevAngVel;                  ///< last step's angular velocity per bone, rad/s
    std::vector<glm::quat> prevRot;                     ///< last step's rotation per bone
    Engine::Ref<RagdollController> controller;          ///< the controller on the same object, if any
    int impactSubscription = 0;
    std::filesystem::path csvPath;
    std::shared_ptr<BlowawayCsvFile> csvWriter;          ///< open CSV file, none until the first row
    float omegaTrendTimer = 0.0f;                        ///< time since the last trend rows, s
};

}  // namespace PIDRagdoll
