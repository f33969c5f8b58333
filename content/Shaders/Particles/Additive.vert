#version 300 es
// Particles and lines: world-space vertices built on the CPU each frame, coloured per vertex.
layout(location = 0) in vec3 a_Position;
layout(location = 2) in vec2 a_UV;
layout(location = 3) in vec4 a_Color;
layout(location = 4) in vec4 i_Model0;
layout(location = 5) in vec4 i_Model1;
layout(location = 6) in vec4 i_Model2;
layout(location = 7) in vec4 i_Model3;
in vec4 i_BaseColor;

uniform mat4 u_ViewProj;

out vec2 v_UV;
out vec4 v_Color;

void main() {
    mat4 model = mat4(i_Model0, i_Model1, i_Model2, i_Model3);
    v_UV = vec2(a_UV.x, 1.0 - a_UV.y);
    v_Color = a_Color * i_BaseColor;
    gl_Position = u_ViewProj * model * vec4(a_Position, 1.0);
}
