#version 300 es
// Unlit, alpha-blended decal seen from both sides: base map times base colour, the map cropped
// by _BaseMap_ST.
layout(location = 0) in vec3 a_Position;
layout(location = 2) in vec2 a_UV;
layout(location = 3) in vec4 a_Color;
layout(location = 4) in vec4 i_Model0;
layout(location = 5) in vec4 i_Model1;
layout(location = 6) in vec4 i_Model2;
layout(location = 7) in vec4 i_Model3;
in vec4 i_BaseColor;
in vec4 i_BaseMap_ST;

uniform mat4 u_ViewProj;

out vec2 v_UV;
out vec4 v_Color;

void main() {
    mat4 model = mat4(i_Model0, i_Model1, i_Model2, i_Model3);
    vec2 uv = a_UV * i_BaseMap_ST.xy + i_BaseMap_ST.zw;
    v_UV = vec2(uv.x, 1.0 - uv.y);
    v_Color = a_Color * i_BaseColor;
    gl_Position = u_ViewProj * model * vec4(a_Position, 1.0);
}
