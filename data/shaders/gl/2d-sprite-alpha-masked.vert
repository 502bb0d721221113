// Texture-coordinate set 0 addresses the world-anchored image (BASEMAP), set 1 the
// sprite in its sheet (BASEMAP1), whose alpha cuts the image to the sprite's shape.
uniform mat4 WORLDTM;
uniform mat4 VIEWTM;
uniform mat4 PROJTM;

attribute vec4 DT_POSITION;
attribute vec2 DT_TEX0;
attribute vec2 DT_TEX1;

varying vec2 vImageUV;
varying vec2 vSpriteUV;

void main()
{
    vImageUV = DT_TEX0;
    vSpriteUV = DT_TEX1;
    gl_Position = PROJTM * (VIEWTM * (WORLDTM * DT_POSITION));
}
