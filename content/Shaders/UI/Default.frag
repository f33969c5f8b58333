#version 300 es
// Queue: Overlay
// Blend: Alpha
// Cull: Off
// ZWrite: Off
// Property: _Color 1 1 1 1
precision mediump float;

in vec2 v_UV;
in vec4 v_Color;

uniform sampler2D u_MainTex;
uniform float u_AlphaTexture;  // 1: the texture is glyph coverage, colour comes from the vertices
uniform vec4 _Color;

out vec4 fragColor;

void main() {
    vec4 texel = texture(u_MainTex, v_UV);
    vec4 color = u_AlphaTexture > 0.5 ? vec4(v_Color.rgb, v_Color.a * texel.r * texel.a) : texel * v_Color;
    fragColor = color * _Color;
}
