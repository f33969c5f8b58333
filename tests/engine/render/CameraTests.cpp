/*
 * Checks a perspective camera's conversions between world points, screen pixels and rays, and the
 * choice of the main camera. The camera is moved and turned away from the axes, so a mistake in
 * the order or sign of its transform shows up in the numbers. The same screen point carries the
 * pixel in x and y and the depth along the camera's forward axis in z.
 */
#include <gtest/gtest.h>

#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"

namespace Engine {

namespace {
// The screen size is global, so it is saved before each test and put back afterwards. At 1080 by
// 1920 the centre is at (540, 960).
class CameraProjection : public ::testing::Test {
protected:
    void SetUp() override {
        savedWidth = Screen::width();
        savedHeight = Screen::height();
        Screen::SetSize(1080, 1920);
        GameObject* object = world.CreateObject("Camera");
        camera = object->AddComponent<Camera>();
        camera->fieldOfView = 50.0f;
        object->transform()->SetPosition({2.0f, 3.0f, -7.0f});
        object->transform()->SetRotation(Math::Euler(15.0f, 20.0f, 0.0f));
    }
    void TearDown() override { Screen::SetSize(savedWidth, savedHeight); }

    World world;
    Camera* camera = nullptr;
    int savedWidth = 0, savedHeight = 0;
};

// Removes the part of the offset that runs along the ray and measures what is left. This holds
// only for a direction of length 1, and points behind the origin count too, so the caller checks
// both separately.
float DistanceToRay(const Ray& ray, glm::vec3 point) {
    glm::vec3 toPoint = point - ray.origin;
    return glm::length(toPoint - ray.direction * glm::dot(toPoint, ray.direction));
}
}  // namespace

TEST_F(CameraProjection, ScreenPointsRoundTripThroughRays) {
    const glm::vec3 points[] = {{0, 0, 0}, {3, 1, 4}, {-5, 8, 20}, {2.5f, 3.2f, -5.0f}, {40, -10, 200}};
    for (glm::vec3 p : points) {
        glm::vec3 screen = camera->WorldToScreenPoint(p);
        float depth = glm::dot(p - camera->transform()->position(), camera->transform()->forward());
        // The tolerance grows with depth, as float error does: 0.001 up to depth 1, but 0.2 at
        // depth 200.
        EXPECT_NEAR(screen.z, depth, 1e-3f * std::max(1.0f, depth)) << "depth of " << p.x << "," << p.y << "," << p.z;
        Ray ray = camera->ScreenPointToRay(glm::vec2(screen));
        EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
        EXPECT_LT(DistanceToRay(ray, p), 1e-3f * std::max(1.0f, depth)) << "ray misses " << p.x << "," << p.y << "," << p.z;
        EXPECT_GT(glm::dot(p - ray.origin, ray.direction), 0.0f) << "the ray runs towards the point";
        // Going back needs the depth in z, which the ray above did without.
        glm::vec3 back = camera->ScreenToWorldPoint(screen);
        EXPECT_LT(glm::length(back - p), 1e-3f * std::max(1.0f, depth));
    }
}

TEST_F(CameraProjection, ScreenAxesFollowTheCameraFrame) {
    glm::vec3 origin = camera->transform()->position();
    glm::vec3 ahead = origin + camera->transform()->forward() * 10.0f;
    glm::vec3 centre = camera->WorldToScreenPoint(ahead);
    EXPECT_NEAR(centre.x, 540.0f, 0.01f);
    EXPECT_NEAR(centre.y, 960.0f, 0.01f);
    EXPECT_NEAR(centre.z, 10.0f, 1e-4f);
    // +X of the camera is to the right on screen, +Y up (pixels count from the bottom-left).
    EXPECT_GT(camera->WorldToScreenPoint(ahead + camera->transform()->right()).x, centre.x);
    EXPECT_GT(camera->WorldToScreenPoint(ahead + camera->transform()->up()).y, centre.y);
    // Behind the camera the depth is negative, which is how callers tell it is not visible.
    EXPECT_LT(camera->WorldToScreenPoint(origin - camera->transform()->forward() * 3.0f).z, 0.0f);
    // The bottom-left pixel's ray leans left and down.
    Ray corner = camera->ScreenPointToRay(glm::vec2(0.0f, 0.0f));
    EXPECT_LT(glm::dot(corner.direction, camera->transform()->right()), 0.0f);
    EXPECT_LT(glm::dot(corner.direction, camera->transform()->up()), 0.0f);
    // Rays start on the near plane, not at the camera's position.
    EXPECT_NEAR(glm::dot(corner.origin - origin, camera->transform()->forward()), camera->nearClipPlane, 1e-4f);
}

TEST_F(CameraProjection, MainIsTheFirstEnabledMainCamera) {
    EXPECT_EQ(Camera::main(), camera);
    GameObject* second = world.CreateObject("Second");
    auto* other = second->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), camera);
    camera->SetEnabled(false);
    // The second camera takes over without being marked, so cameras count as main unless told
    // otherwise.
    EXPECT_EQ(Camera::main(), other);
    other->isMainCamera = false;
    // The first is disabled and the second no longer marked, so there is no main camera and
    // callers get null.
    EXPECT_EQ(Camera::main(), nullptr);
    world.DestroyImmediate(second);
    camera->SetEnabled(true);
    EXPECT_EQ(Camera::main(), camera);
    EXPECT_EQ(Camera::allCameras().size(), 1u);
}

}  // namespace Engine
