#version 300 es
// Queue: Geometry
// Cull: Back
// Pass: Toon/Outline
// Property: _BaseColor 1 1 1 1
// Property: _BaseMap_ST 1 1 0 0
// Property: _EmissionColor 0 0 0 1
// Property: _ShadeColor 0.55 0.55 0.65 1
// Property: _OutlineColor 0 0 0 1
// Property: _OutlineWidth 0.02
precision highp float;
precision highp sampler2DShadow;

in vec3 v_WorldPosition;
in vec3 v_Normal;
in vec2 v_UV;
in vec4 v_Color;
in vec3 v_Emission;

uniform sampler2D _BaseMap;
uniform vec4 _ShadeColor;
uniform vec3 u_LightDirection;
uniform vec3 u_LightColor;
uniform vec3 u_Ambient;
uniform vec3 u_CameraPosition;
uniform vec3 u_CameraForward;
uniform sampler2DShadow u_ShadowMap;
uniform mat4 u_ShadowMatrices[2];
uniform vec2 u_CascadeSplits;
uniform int u_CascadeCount;
uniform vec4 u_ShadowParams;  // strength, enabled, normal offset, depth bias
uniform float u_ReceiveShadows;

out vec4 fragColor;

// Same sampling as Lit.frag.
float MainLightShadow(vec3 position, vec3 normal) {
    if (u_ReceiveShadows < 0.5 || u_ShadowParams.y < 0.5) return 1.0;
    float viewDepth = dot(position - u_CameraPosition, u_CameraForward);
    if (viewDepth > u_CascadeSplits.y) return 1.0;
    int cascade = (u_CascadeCount > 1 && viewDepth > u_CascadeSplits.x) ? 1 : 0;
    vec4 coord = u_ShadowMatrices[cascade] * vec4(position + normal * u_ShadowParams.z, 1.0);
    coord.z -= u_ShadowParams.w;
    vec2 texel = 1.0 / vec2(textureSize(u_ShadowMap, 0));
    float lit = 0.0;
    lit += texture(u_ShadowMap, vec3(coord.xy + vec2(-0.5, -0.5) * texel, coord.z));
    lit += texture(u_ShadowMap, vec3(coord.xy + vec2(0.5, -0.5) * texel, coord.z));
    lit += texture(u_ShadowMap, vec3(coord.xy + vec2(-0.5, 0.5) * texel, coord.z));
    lit += texture(u_ShadowMap, vec3(coord.xy + vec2(0.5, 0.5) * texel, coord.z));
    return mix(1.0, lit * 0.25, u_ShadowParams.x);
}

void main() {
    vec4 base = texture(_BaseMap, v_UV) * v_Color;
    vec3 normal = normalize(v_Normal);
    float diffuse = max(dot(normal, -u_LightDirection), 0.0);
    float shadow = diffuse > 0.0 ? MainLightShadow(v_WorldPosition, normal) : 1.0;
    // Two flat bands with a narrow soft edge between lit and shaded.
    float band = smoothstep(0.25, 0.3, diffuse * shadow);
    vec3 lit = base.rgb * (u_LightColor + u_Ambient * 0.5);
    vec3 shaded = base.rgb * _ShadeColor.rgb * (u_Ambient + u_LightColor * 0.35);
    fragColor = vec4(mix(shaded, lit, band) + v_Emission, base.a);
}
