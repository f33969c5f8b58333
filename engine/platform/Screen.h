#pragma once

namespace Engine {

/// The size of what the game draws into, in pixels, and the display's density. The platform
/// layer sets it when the window or offscreen surface is made and on every resize; headless runs
/// keep the size they were given.
struct Screen {
    static int width();
    static int height();
    static float dpi();
    /// Sets the render resolution (the window keeps its size on desktop; the back buffer scales).
    static void SetResolution(int width, int height, bool fullScreen);
    static bool fullScreen();

    /// Platform side: the current size and density.
    static void SetSize(int width, int height);
    static void SetDpi(float dpi);
};

}  // namespace Engine
