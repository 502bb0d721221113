// Positions arrive in normalised device coordinates; colours as 0 to 1.
uniform mat4 WORLDTM;
uniform mat4 PROJTM;

attribute vec4 DT_POSITION;
attribute vec4 DT_DIFFUSE;

varying vec4 vColour;

void main()
{
    vColour = DT_DIFFUSE;
    gl_Position = PROJTM * (WORLDTM * DT_POSITION);
}
