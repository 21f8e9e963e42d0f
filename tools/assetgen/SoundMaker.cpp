/*
 * Synthesises sounds from description lines and encodes them as Ogg Vorbis in memory. run splits
 * the lines into blocks, each opened by a "sound" line; synthesise mixes a block's tones and
 * melodies into one mono buffer, and the buffer then passes through a soft limiter into
 * encodeVorbis. Tones are added to the buffer, so notes may overlap and their order does not
 * matter beyond rounding. Noise seed and stream serial are constants, so neither makes the output
 * vary between runs.
 */
#include "SoundMaker.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Every stream gets the same serial: the files stay byte for byte the same from build to build.
constexpr int kStreamSerial = 0x4D524B33;

// phase counts whole cycles, and only its fraction selects the point on the wave. noise is the
// caller's generator state, carried from sample to sample; a wave name that matches none of the
// branches uses it.
double waveAt(const std::string& wave, double phase, uint32_t& noise) {
    const double t = phase - std::floor(phase);
    if (wave == "sine") {
        return std::sin(2 * kPi * t);
    }
    if (wave == "triangle") {
        // Rises from -1 at t = 0 to 1 at t = 0.5, then falls back to -1.
        return t < 0.5 ? 4 * t - 1 : 3 - 4 * t;
    }
    if (wave == "square") {
        return t < 0.5 ? 0.6 : -0.6;
    }
    if (wave == "saw") {
        return (2 * t - 1) * 0.7;
    }
    // A fixed linear congruential generator: noise repeats exactly between builds.
    noise = noise * 1664525u + 1013904223u;
    // The upper 24 bits are scaled to the range from -1 up to just below 1.
    return (noise >> 8) / double(1 << 24) * 2 - 1;
}

// Adds one note: an attack ramp, then exponential decay, a short release at its end and an
// optional glide to a second frequency.
void addTone(std::vector<float>& out, double start, double length, double freq, double glideTo,
             const std::string& wave, double amp, double attack, double decay) {
    const size_t first = static_cast<size_t>(start * kSampleRate);
    const size_t count = static_cast<size_t>(length * kSampleRate);
    // At most 10 ms, and a quarter of the note when it is short: a note of 0.02 s fades over 0.005
    // s. Without the fade, a note cut off in mid-wave would click.
    const double release = std::min(0.01, length / 4);
    double phase = 0;
    uint32_t noise = 12345u;
    // The buffer's length is fixed, so a note that runs past the end of the sound is cut there.
    for (size_t i = 0; i < count && first + i < out.size(); ++i) {
        const double t = double(i) / kSampleRate;
        const double f = glideTo > 0 ? freq + (glideTo - freq) * (t / length) : freq;
        // The phase is summed step by step instead of computed as f * t, so the wave stays
        // continuous while a glide changes the frequency.
        phase += f / kSampleRate;
        double envelope = attack > 0 ? std::min(1.0, t / attack) : 1.0;
        envelope *= std::exp(-decay * t);
        envelope *= std::min(1.0, (length - t) / release);
        // A bell's partials are not harmonic: that is what makes it ring rather than buzz.
        const double value =
            wave == "bell" ? (std::sin(2 * kPi * phase) + 0.4 * std::sin(2 * kPi * phase * 2.76) +
                              0.2 * std::sin(2 * kPi * phase * 5.4)) /
                                 1.6
                           : waveAt(wave, phase, noise);
        out[first + i] += static_cast<float>(amp * envelope * value);
    }
}

} // namespace

// Turns a name such as "C#5" into hertz by counting semitones from A4, which is 440. C5 has
// semitone 0 and octave 5, so fromA4 is 12 + 0 - 9 = 3, about 523.25 Hz.
double noteFrequency(const Line& line, const std::string& name) {
    static const int semitones[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G from C
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') {
        line.fail("bad note " + name);
    }
    int semitone = semitones[name[0] - 'A'];
    size_t i = 1;
    // The result may leave the octave's 0 to 11: B#4 counts as 12 and so gives the same pitch as
    // C5.
    if (name[i] == '#') {
        ++semitone, ++i;
    } else if (name[i] == 'b') {
        --semitone, ++i;
    }
    if (i >= name.size() || !std::isdigit(static_cast<unsigned char>(name[i]))) {
        line.fail("bad note " + name);
    }
    const int octave = name[i] - '0';
    const int fromA4 = (octave - 4) * 12 + semitone - 9;
    return 440.0 * std::pow(2.0, fromA4 / 12.0);
}

// tone START LENGTH FREQ|NOTE [wave=] [amp=] [attack=] [decay=] [glide=FREQ|NOTE]
// melody START BEAT NOTE:BEATS ... [wave=] [amp=] [decay=] (R is a rest)
std::vector<float> SoundMaker::synthesise(const std::vector<Line>& block, double seconds) {
    std::vector<float> out(static_cast<size_t>(seconds * kSampleRate), 0.0f);
    for (const Line& line : block) {
        const std::string wave = line.optionText("wave", "sine");
        const double amp = line.option("amp", 0.5);
        const double attack = line.option("attack", 0.005);
        const double decay = line.option("decay", 0);
        // A word that starts with a digit is a frequency in hertz; anything else is read as a note
        // name.
        auto frequency = [&](const std::string& word) {
            return std::isdigit(static_cast<unsigned char>(word[0])) ? std::atof(word.c_str())
                                                                     : noteFrequency(line, word);
        };
        if (line.word(0) == "tone") {
            const std::string glide = line.optionText("glide", "");
            addTone(out, line.number_(1), line.number_(2), frequency(line.word(3)),
                    glide.empty() ? 0 : frequency(glide), wave, amp, attack, decay);
        } else if (line.word(0) == "melody") {
            double at = line.number_(1);
            const double beat = line.number_(2);
            for (size_t i = 3; i < line.words.size(); ++i) {
                const std::string& note = line.words[i];
                const size_t colon = note.find(':');
                const double beats =
                    colon == std::string::npos ? 1 : std::atof(note.c_str() + colon + 1);
                // Without a colon, substr takes the whole word, and the note lasts one beat.
                const std::string name = note.substr(0, colon);
                if (name != "R") {
                    // The note sounds for 95 percent of its time, but the position moves on by all
                    // of it, which separates repeated notes. With a beat of 0.5, "C4:2" sounds for
                    // 0.95 s and the next note starts 1 s later.
                    addTone(out, at, beats * beat * 0.95, frequency(name), 0, wave, amp, attack,
                            decay);
                }
                at += beats * beat;
            }
        } else {
            line.fail("unknown sound command " + line.word(0));
        }
    }
    return out;
}

void SoundMaker::run(const std::vector<Line>& lines) {
    for (size_t i = 0; i < lines.size();) {
        const Line& head = lines[i];
        if (head.word(0) != "sound") {
            head.fail("expected: sound PATH SECONDS");
        }
        std::vector<Line> block;
        // Steps past the head line, then collects up to the next "sound"; i is left on that line
        // for the outer loop.
        for (++i; i < lines.size() && lines[i].word(0) != "sound"; ++i) {
            block.push_back(lines[i]);
        }
        std::vector<float> samples = synthesise(block, head.number_(2));
        // Loud overlaps are limited softly rather than clipped.
        const double gain = head.option("gain", 1.0);
        for (float& s : samples) {
            // tanh stays within -1 and 1 and is nearly linear for quiet samples: 0.1 stays about
            // 0.1, 1.0 becomes 0.76 and 2.0 becomes 0.96.
            s = static_cast<float>(std::tanh(s * gain));
        }
        if (!m_sounds
                 .emplace(head.word(1),
                          encodeVorbis(samples, static_cast<float>(head.option("quality", 0.3))))
                 .second) {
            head.fail("sound made twice: " + head.word(1));
        }
    }
}

// Passes mono samples through the libvorbis chain of analysis, packets and Ogg pages. The objects
// are built on each other: the block on the dsp state, and that on the info.
std::string encodeVorbis(const std::vector<float>& samples, float quality) {
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 1, kSampleRate, quality) != 0) {
        vorbis_info_clear(&info);
        throw std::runtime_error("vorbis encoder refused its settings");
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, kStreamSerial);

    std::string out;
    ogg_page page;
    // The page points into the stream's own memory, so its bytes are copied out before the next
    // Ogg call.
    auto appendPage = [&] {
        out.append(reinterpret_cast<const char*>(page.header), page.header_len);
        out.append(reinterpret_cast<const char*>(page.body), page.body_len);
    };
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &header, &comments, &codebooks);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &comments);
    ogg_stream_packetin(&stream, &codebooks);
    // Flushing forces the three header packets out now, since Vorbis in Ogg requires the audio to
    // begin on a fresh page.
    while (ogg_stream_flush(&stream, &page)) {
        appendPage();
    }
    // Takes out every block the encoder has ready. pageout returns a page only when enough data
    // has gathered, so some packets may wait until a later call.
    auto drain = [&] {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page)) {
                    appendPage();
                }
            }
        }
    };
    const size_t chunk = 4096;
    for (size_t start = 0; start < samples.size(); start += chunk) {
        const size_t count = std::min(chunk, samples.size() - start);
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
        std::copy(samples.begin() + start, samples.begin() + start + count, buffer[0]);
        vorbis_analysis_wrote(&dsp, static_cast<int>(count));
        drain();
    }
    // Writing zero samples tells the encoder that the input has ended; the drain after it fetches
    // the last blocks.
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page)) {
        appendPage();
    }
    // Cleared in reverse order of setup; the info goes last because the dsp state refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

} // namespace assetgen
