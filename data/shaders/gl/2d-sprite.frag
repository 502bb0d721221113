#include "2d-saturation.glsl"

uniform sampler2D BASEMAP;
uniform float ALPHA_FACTOR;
uniform float COLOR_SATURATION;

varying vec2 vUV;

void main()
{
    vec4 texel = texture2D(BASEMAP, vUV);
    gl_FragColor = vec4(saturate2D(texel.rgb, COLOR_SATURATION), texel.a * ALPHA_FACTOR);
}
