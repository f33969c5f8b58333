#version 300 es
// Queue: Geometry
// Cull: Front
// Property: _OutlineColor 0 0 0 1
// Property: _OutlineWidth 0.02
precision mediump float;

in vec4 v_Color;

out vec4 fragColor;

void main() {
    fragColor = vec4(v_Color.rgb, 1.0);
}
