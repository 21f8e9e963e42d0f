// Sound fixtures made on the spot: tones as 16-bit PCM and their Ogg Vorbis encoding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testenv {

// A sine tone, interleaved, the same on every channel.
std::vector<int16_t> sineWave(double hz, double seconds, double amplitude, int channels, int rate);

// The whole Ogg Vorbis file (quality -0.1 .. 1); no samples still gives a valid file.
std::string encodeOgg(const std::vector<int16_t>& interleaved, int channels, int rate,
                      float quality = 0.0f);

} // namespace testenv
