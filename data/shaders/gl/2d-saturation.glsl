// The colour moved towards its luma (Rec. 601 weights): 1 keeps it, 0 gives grey,
// values above 1 push it further from grey.
vec3 saturate2D(vec3 colour, float saturation)
{
    float luma = dot(colour, vec3(0.299, 0.587, 0.114));
    return mix(vec3(luma), colour, saturation);
}
