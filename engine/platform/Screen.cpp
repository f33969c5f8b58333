/*
 * Keeps two sizes in one static state: the render size that drawing uses and the surface size the
 * picture is shown on. SetSize writes both, SetResolution only the render size, so the next resize
 * replaces a resolution chosen earlier.
 */
#include "engine/platform/Screen.h"

namespace Engine {

namespace {
struct ScreenState {
    int width = 1080;
    int height = 1920;
    float dpi = 420.0f;
    bool fullScreen = true;
    int systemWidth = 1080;
    int systemHeight = 1920;
};

ScreenState& State() {
    static ScreenState state;
    return state;
}
}  // namespace

int Screen::width() { return State().width; }
int Screen::height() { return State().height; }
float Screen::dpi() { return State().dpi; }
bool Screen::fullScreen() { return State().fullScreen; }
int Screen::systemWidth() { return State().systemWidth; }
int Screen::systemHeight() { return State().systemHeight; }

void Screen::SetResolution(int width, int height, bool fullScreen) {
    // A zero or negative side drops the whole request, the fullScreen change included.
    if (width <= 0 || height <= 0) return;
    State().width = width;
    State().height = height;
    State().fullScreen = fullScreen;
}

void Screen::SetSize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    State().systemWidth = width;
    State().systemHeight = height;
    SetResolution(width, height, State().fullScreen);
}
void Screen::SetDpi(float dpi) { State().dpi = dpi; }

}  // namespace Engine
