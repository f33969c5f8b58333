#version 300 es
// Mirror surface: the lit inputs, with a sharp highlight and a bright rim so a panel reads as polished.
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec2 a_UV;
layout(location = 3) in vec4 a_Color;
layout(location = 4) in vec4 i_Model0;
layout(location = 5) in vec4 i_Model1;
layout(location = 6) in vec4 i_Model2;
layout(location = 7) in vec4 i_Model3;
// Per-instance material inputs, filled from the renderer's overrides or the material.
in vec4 i_BaseColor;
in vec4 i_BaseMap_ST;
#ifdef _EMISSION
in vec4 i_EmissionColor;
#endif

uniform mat4 u_ViewProj;

out vec3 v_WorldPosition;
out vec3 v_Normal;
out vec2 v_UV;
out vec4 v_Color;
out vec3 v_Emission;

// The inverse transpose of the model's 3x3 part up to a positive scale: its cofactor matrix, which
// keeps normals right under uneven scale without a per-vertex inverse.
mat3 NormalMatrix(mat3 m) {
    mat3 cofactor = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    return dot(m[0], cofactor[0]) < 0.0 ? -cofactor : cofactor;
}

void main() {
    mat4 model = mat4(i_Model0, i_Model1, i_Model2, i_Model3);
    vec4 world = model * vec4(a_Position, 1.0);
    v_WorldPosition = world.xyz;
    v_Normal = normalize(NormalMatrix(mat3(model)) * a_Normal);
    vec2 uv = a_UV * i_BaseMap_ST.xy + i_BaseMap_ST.zw;
    // Texture rows are stored from the top; mesh UVs count v from the bottom.
    v_UV = vec2(uv.x, 1.0 - uv.y);
    v_Color = a_Color * i_BaseColor;
#ifdef _EMISSION
    v_Emission = i_EmissionColor.rgb;
#else
    v_Emission = vec3(0.0);
#endif
    gl_Position = u_ViewProj * world;
}
