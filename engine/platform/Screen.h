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
    /// The pixels of the surface the picture is shown on (the window's drawable, a phone's
    /// screen). `SetResolution` leaves it; the platform's `SetSize` moves it with every resize.
    static int systemWidth();
    static int systemHeight();

    /// Platform side: the surface's current size (the render size follows it) and density.
    static void SetSize(int width, int height);
    static void SetDpi(float dpi);
};

}  // namespace Engine
