#version 300 es
// Queue: Geometry
// Cull: Back
// Property: _BaseColor 1 1 1 1
// Property: _PupilColor 0.05 0.05 0.08 1
// Property: _PupilDirection 0 0 1 0
// Property: _PupilRadius 0.25
precision highp float;

in vec3 v_LocalPosition;
in vec3 v_WorldPosition;
in vec3 v_Normal;
in vec4 v_Color;
in vec3 v_PupilDirection;
in float v_PupilRadius;

uniform vec4 _PupilColor;
uniform vec3 u_LightDirection;
uniform vec3 u_LightColor;
uniform vec3 u_Ambient;

out vec4 fragColor;

void main() {
    // The pupil is the cap of the eye within radius x 90 degrees of the look direction.
    vec3 fromCentre = normalize(v_LocalPosition);
    float angle = acos(clamp(dot(fromCentre, v_PupilDirection), -1.0, 1.0));
    float edge = clamp(v_PupilRadius, 0.0, 1.0) * 1.5707963;
    float pupil = 1.0 - smoothstep(edge - 0.03, edge + 0.03, angle);
    vec3 surface = mix(v_Color.rgb, _PupilColor.rgb, pupil);
    float diffuse = max(dot(normalize(v_Normal), -u_LightDirection), 0.0);
    fragColor = vec4(surface * (u_Ambient + u_LightColor * diffuse), v_Color.a);
}
