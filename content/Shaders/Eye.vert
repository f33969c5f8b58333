#version 300 es
// Cartoon eye: a sclera with a round pupil that looks along "_PupilDirection", a unit direction
// in the renderer's own local frame; "_PupilRadius" sizes the pupil (0.25 at rest, larger dilates).
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 4) in vec4 i_Model0;
layout(location = 5) in vec4 i_Model1;
layout(location = 6) in vec4 i_Model2;
layout(location = 7) in vec4 i_Model3;
in vec4 i_BaseColor;
in vec4 i_PupilDirection;
in float i_PupilRadius;

uniform mat4 u_ViewProj;

out vec3 v_LocalPosition;
out vec3 v_WorldPosition;
out vec3 v_Normal;
out vec4 v_Color;
out vec3 v_PupilDirection;
out float v_PupilRadius;

// The inverse transpose of the model's 3x3 part up to a positive scale: its cofactor matrix, which
// keeps normals right under uneven scale without a per-vertex inverse.
mat3 NormalMatrix(mat3 m) {
    mat3 cofactor = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    return dot(m[0], cofactor[0]) < 0.0 ? -cofactor : cofactor;
}

void main() {
    mat4 model = mat4(i_Model0, i_Model1, i_Model2, i_Model3);
    vec4 world = model * vec4(a_Position, 1.0);
    v_LocalPosition = a_Position;
    v_WorldPosition = world.xyz;
    v_Normal = normalize(NormalMatrix(mat3(model)) * a_Normal);
    v_Color = i_BaseColor;
    float length2 = dot(i_PupilDirection.xyz, i_PupilDirection.xyz);
    v_PupilDirection = length2 > 1e-10 ? i_PupilDirection.xyz * inversesqrt(length2) : vec3(0.0, 0.0, 1.0);
    v_PupilRadius = i_PupilRadius;
    gl_Position = u_ViewProj * world;
}
