#version 300 es
// Screen-space UI: positions in pixels from the bottom-left corner.
layout(location = 0) in vec2 a_Position;
layout(location = 1) in float a_Mode;  // 0 texture times colour, 1 glyph coverage, 2 colour alone
layout(location = 2) in vec2 a_UV;
layout(location = 3) in vec4 a_Color;

uniform vec2 u_ScreenSize;

out vec2 v_UV;
out vec4 v_Color;
flat out float v_Mode;

void main() {
    v_UV = a_UV;
    v_Color = a_Color;
    v_Mode = a_Mode;
    gl_Position = vec4(a_Position / u_ScreenSize * 2.0 - 1.0, 0.0, 1.0);
}
