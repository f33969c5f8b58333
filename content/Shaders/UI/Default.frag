#version 300 es
// Queue: Overlay
// Blend: Alpha
// Cull: Off
// ZWrite: Off
// Property: _Color 1 1 1 1
precision mediump float;

in vec2 v_UV;
in vec4 v_Color;
// Per vertex, so text and untextured images of one material share a draw: 0 the texture times
// the colour, 1 the texture is glyph coverage and the colour comes from the vertices, 2 the colour alone.
flat in float v_Mode;

uniform sampler2D u_MainTex;
uniform vec4 _Color;

out vec4 fragColor;

void main() {
    vec4 texel = texture(u_MainTex, v_UV);
    vec4 color = v_Mode > 1.5 ? v_Color : v_Mode > 0.5 ? vec4(v_Color.rgb, v_Color.a * texel.r * texel.a) : texel * v_Color;
    fragColor = color * _Color;
}
