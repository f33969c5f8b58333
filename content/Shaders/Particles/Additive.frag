#version 300 es
// Queue: Transparent
// Blend: Additive
// ZWrite: Off
// Cull: Off
// Property: _BaseColor 1 1 1 1
precision mediump float;

in vec2 v_UV;
in vec4 v_Color;

uniform sampler2D _BaseMap;

out vec4 fragColor;

void main() {
    fragColor = texture(_BaseMap, v_UV) * v_Color;
}
