#version 300 es
// Queue: Transparent
// Blend: Alpha
// ZWrite: Off
// Cull: Off
// Property: _BaseColor 1 1 1 1
// Property: _BaseMap_ST 1 1 0 0
precision mediump float;

in vec2 v_UV;
in vec4 v_Color;

uniform sampler2D _BaseMap;

out vec4 fragColor;

void main() {
    fragColor = texture(_BaseMap, v_UV) * v_Color;
}
