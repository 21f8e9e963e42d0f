// Synthesises the sounds that a description file lists (tones, noise bursts, melodies) and
// encodes them as Ogg Vorbis with a fixed stream serial, so the same notes give the same bytes.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Description.h"

namespace assetgen {

constexpr int kSampleRate = 44100;

class SoundMaker {
public:
    void run(const std::vector<Line>& lines);

    // Encoded files by asset path.
    const std::map<std::string, std::string>& sounds() const { return m_sounds; }

    // Mono samples in -1..1 of the sound last described (kept for the tests of the synthesis).
    static std::vector<float> synthesise(const std::vector<Line>& block, double seconds);

private:
    std::map<std::string, std::string> m_sounds;
};

// Ogg Vorbis bytes of mono samples at kSampleRate.
std::string encodeVorbis(const std::vector<float>& samples, float quality);

// Frequency of a note name such as "A4", "C#5" or "Eb3" (equal temperament, A4 = 440 Hz).
double noteFrequency(const Line& line, const std::string& name);

} // namespace assetgen
