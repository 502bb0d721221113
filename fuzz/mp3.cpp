// The MP3 decoder: the first frames, then reads of the PCM from several positions.

#include "AudioFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::readAudio(data, size, io::MP3);
    return 0;
}
