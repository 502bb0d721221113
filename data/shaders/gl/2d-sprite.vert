// Positions arrive in normalised device coordinates. Sprites carry no vertex colour.
uniform mat4 WORLDTM;
uniform mat4 PROJTM;

attribute vec4 DT_POSITION;
attribute vec2 DT_TEX0;

varying vec2 vUV;

void main()
{
    vUV = DT_TEX0;
    gl_Position = PROJTM * (WORLDTM * DT_POSITION);
}
