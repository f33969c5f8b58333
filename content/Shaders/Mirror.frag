#version 300 es
// Queue: Geometry
// Cull: Back
// Property: _BaseColor 1 1 1 1
// Property: _BaseMap_ST 1 1 0 0
// Property: _EmissionColor 0 0 0 1
// Property: _SpecColor 1 1 1 1
// Property: _Shininess 48
// Property: _RimColor 0.6 0.7 0.8 1
// Property: _RimPower 2.5
// Property: _SkyTint 0.25 0.3 0.4 1
// Property: _StreakColor 0.35 0.4 0.45 1
precision highp float;
precision highp sampler2DShadow;

in vec3 v_WorldPosition;
in vec3 v_Normal;
in vec2 v_UV;
in vec4 v_Color;
in vec3 v_Emission;

uniform sampler2D _BaseMap;
uniform vec4 _SpecColor;
uniform float _Shininess;
uniform vec4 _RimColor;
uniform float _RimPower;
uniform vec4 _SkyTint;
uniform vec4 _StreakColor;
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
    vec3 light = u_Ambient + u_LightColor * diffuse * shadow;
    vec3 toEye = normalize(u_CameraPosition - v_WorldPosition);
    vec3 halfway = normalize(toEye - u_LightDirection);
    float highlight = diffuse > 0.0 ? pow(max(dot(normal, halfway), 0.0), _Shininess) * shadow : 0.0;
    float facing = max(dot(normal, toEye), 0.0);
    float rim = pow(1.0 - facing, _RimPower);
    // Stand-ins for a reflection: the sky brighter towards the top, and two slanted glints that
    // slide over the surface as the eye moves.
    float up = clamp(v_WorldPosition.y * 0.3 + reflect(-toEye, normal).y * 0.5, 0.0, 1.0);
    float band = fract((v_WorldPosition.x + v_WorldPosition.y * 0.8 + toEye.x * 2.0) * 0.3);
    float glint = smoothstep(0.0, 0.04, band) * (1.0 - smoothstep(0.1, 0.16, band)) +
                  0.6 * smoothstep(0.22, 0.24, band) * (1.0 - smoothstep(0.26, 0.28, band));
    vec3 color = base.rgb * light * (0.7 + 0.3 * up) + _SkyTint.rgb * up + _StreakColor.rgb * glint +
                 _SpecColor.rgb * u_LightColor * highlight + _RimColor.rgb * rim;
    fragColor = vec4(color + v_Emission, base.a);
}
