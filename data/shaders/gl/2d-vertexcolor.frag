#include "2d-saturation.glsl"

uniform float ALPHA_FACTOR;
uniform float COLOR_SATURATION;

varying vec4 vColour;

void main()
{
    gl_FragColor = vec4(saturate2D(vColour.rgb, COLOR_SATURATION), vColour.a * ALPHA_FACTOR);
}
