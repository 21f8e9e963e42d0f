/*
 * Makes tones as 16-bit samples and encodes interleaved samples as an Ogg Vorbis stream held in a
 * string. encodeOgg sets up the libvorbis and libogg states of one Encoder, queues the three
 * header packets and then feeds the samples in chunks. After each chunk drain moves the finished
 * packets into pages and appends them to out. A write of zero samples ends the stream, and a last
 * flush collects the page still being filled.
 */
#include "support/OggEncoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>

namespace testenv {

std::vector<int16_t> sineWave(double hz, double seconds, double amplitude, int channels, int rate) {
    const size_t frames = static_cast<size_t>(seconds * rate);
    std::vector<int16_t> samples(frames * channels);
    for (size_t i = 0; i < frames; ++i) {
        const double value = amplitude * 32767.0 * std::sin(2.0 * M_PI * hz * i / rate);
        for (int c = 0; c < channels; ++c) {
            // An amplitude of 1 peaks at 32767, the largest int16_t; a larger one would leave the
            // range.
            samples[i * channels + c] = static_cast<int16_t>(std::lround(value));
        }
    }
    return samples;
}

namespace {

struct Encoder {
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    std::string out;

    void appendPage(const ogg_page& page) {
        out.append(reinterpret_cast<const char*>(page.header), page.header_len);
        out.append(reinterpret_cast<const char*>(page.body), page.body_len);
    }

    // Must run after each vorbis_analysis_wrote, or finished blocks pile up inside dsp. Pageout
    // yields a page only once libogg holds enough data for it, so packets can stay in stream until
    // a later call or the final flush.
    void drain() {
        ogg_packet packet;
        ogg_page page;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page)) {
                    appendPage(page);
                }
            }
        }
    }
};

} // namespace

std::string encodeOgg(const std::vector<int16_t>& interleaved, int channels, int rate,
                      float quality) {
    Encoder e;
    vorbis_info_init(&e.info);
    if (vorbis_encode_init_vbr(&e.info, channels, rate, quality) != 0) {
        vorbis_info_clear(&e.info);
        return std::string();
    }
    vorbis_comment_init(&e.comment);
    vorbis_analysis_init(&e.dsp, &e.info);
    vorbis_block_init(&e.dsp, &e.block);
    ogg_stream_init(&e.stream, 1);

    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&e.dsp, &e.comment, &header, &comments, &codebooks);
    ogg_stream_packetin(&e.stream, &header);
    ogg_stream_packetin(&e.stream, &comments);
    ogg_stream_packetin(&e.stream, &codebooks);
    ogg_page page;
    // Flush instead of pageout: the headers must end their page, because Vorbis in Ogg starts the
    // audio on a fresh one.
    while (ogg_stream_flush(&e.stream, &page)) {
        e.appendPage(page);
    }

    const size_t frames = interleaved.size() / channels;
    const size_t chunk = 4096;
    for (size_t start = 0; start < frames; start += chunk) {
        const size_t count = std::min(chunk, frames - start);
        float** buffer = vorbis_analysis_buffer(&e.dsp, static_cast<int>(count));
        for (size_t i = 0; i < count; ++i) {
            for (int c = 0; c < channels; ++c) {
                // Scales to floats from -1.0 (-32768) to just below 1.0.
                buffer[c][i] = interleaved[(start + i) * channels + c] / 32768.0f;
            }
        }
        vorbis_analysis_wrote(&e.dsp, static_cast<int>(count));
        e.drain();
    }
    vorbis_analysis_wrote(&e.dsp, 0);
    e.drain();
    while (ogg_stream_flush(&e.stream, &page)) {
        e.appendPage(page);
    }

    // Torn down in reverse order of setup, since the block refers to dsp and dsp to info.
    ogg_stream_clear(&e.stream);
    vorbis_block_clear(&e.block);
    vorbis_dsp_clear(&e.dsp);
    vorbis_comment_clear(&e.comment);
    vorbis_info_clear(&e.info);
    return e.out;
}

} // namespace testenv
