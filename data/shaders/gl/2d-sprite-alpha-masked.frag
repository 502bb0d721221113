uniform sampler2D BASEMAP;
uniform sampler2D BASEMAP1;
uniform float ALPHA_FACTOR;

varying vec2 vImageUV;
varying vec2 vSpriteUV;

void main()
{
    vec4 image = texture2D(BASEMAP, vImageUV);
    float mask = texture2D(BASEMAP1, vSpriteUV).a;
    gl_FragColor = vec4(image.rgb, image.a * mask * ALPHA_FACTOR);
}
