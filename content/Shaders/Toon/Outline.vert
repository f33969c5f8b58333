#version 300 es
// The toon outline: the back faces pushed out along their normals, drawn in the outline colour.
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 4) in vec4 i_Model0;
layout(location = 5) in vec4 i_Model1;
layout(location = 6) in vec4 i_Model2;
layout(location = 7) in vec4 i_Model3;
in vec4 i_OutlineColor;
in float i_OutlineWidth;  // world units

uniform mat4 u_ViewProj;

out vec4 v_Color;

// The inverse transpose of the model's 3x3 part up to a positive scale: its cofactor matrix, which
// keeps normals right under uneven scale without a per-vertex inverse.
mat3 NormalMatrix(mat3 m) {
    mat3 cofactor = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    return dot(m[0], cofactor[0]) < 0.0 ? -cofactor : cofactor;
}

void main() {
    mat4 model = mat4(i_Model0, i_Model1, i_Model2, i_Model3);
    vec3 normal = normalize(NormalMatrix(mat3(model)) * a_Normal);
    vec4 world = model * vec4(a_Position, 1.0);
    world.xyz += normal * i_OutlineWidth;
    v_Color = i_OutlineColor;
    gl_Position = u_ViewProj * world;
}
