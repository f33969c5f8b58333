#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace Showcase {

class Stage;

/// One picture the tool can take: how big it is, and what to build and play before the frame
/// is captured.
struct Shot {
    const char* name;
    const char* description;
    int width;
    int height;
    unsigned seed;
    /// Builds the scene on a started stage and plays it up to the frame to capture; false when a
    /// template is missing or the scene did not reach the state the picture is meant to show.
    bool (*stage)(Stage& stage, std::string& error);
};

/// A scene given on the command line: templates on the ground, a camera, a settling time.
struct Arrangement {
    struct Placement {
        std::string path;
        glm::vec3 position{0.0f};
        float yaw = 0.0f;
    };
    std::vector<Placement> placements;
    glm::vec3 camera{0.0f, 1.6f, -6.0f};
    glm::vec3 lookAt{0.0f, 0.9f, 0.0f};
    float settleSeconds = 0.0f;  ///< simulated before the picture
};

/// Builds `arrangement` on a started stage and plays it up to the frame to capture.
bool Arrange(Stage& stage, const Arrangement& arrangement, std::string& error);

const std::vector<Shot>& Shots();
/// The shot of that name, or nullptr.
const Shot* FindShot(const std::string& name);

}  // namespace Showcase
