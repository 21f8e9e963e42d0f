// libjpeg fed through a source manager of 4096-byte reads, like its standard file source.
#include "platform/PLImageDecoders.h"

#include <csetjmp>
#include <cstdio>
// libjpeg's header needs size_t and FILE declared first.
#include <jpeglib.h>
// After jpeglib.h: the message codes depend on its version and build settings.
#include <jerror.h>

#include <memory>
#include <new>

namespace {

const size_t kBufferSize = 4096;

struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    void (*standardEmit)(j_common_ptr, int);
};

void errorExit(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// libjpeg only warns of a file cut short or of damaged scan data, and then fills the missing
// pixels with grey: those warnings end the decode like an error. The others (an unknown JFIF
// revision, padding between markers, odd scan parameters it reads past) leave the picture whole.
bool picturePartMissing(int code) {
    switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
        return true;
    default:
        return false;
    }
}

void emitMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && picturePartMissing(cinfo->err->msg_code)) {
        (*cinfo->err->error_exit)(cinfo);
    }
    (*reinterpret_cast<ErrorManager*>(cinfo->err)->standardEmit)(cinfo, level);
}

struct SourceManager {
    jpeg_source_mgr pub;
    PLByteReader* reader;
    JOCTET buffer[kBufferSize];
    bool startOfFile;
};

void initSource(j_decompress_ptr cinfo) {
    reinterpret_cast<SourceManager*>(cinfo->src)->startOfFile = true;
}

boolean fillInputBuffer(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
    uint32_t got = src->reader->read(src->buffer, kBufferSize);
    if (got == 0) {
        if (src->startOfFile) {
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        }
        // The warning ends the decode (see emitMessage); the marker is only there so that
        // libjpeg's own source behaviour is kept.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        got = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = got;
    src->startOfFile = false;
    return TRUE;
}

void skipInputData(j_decompress_ptr cinfo, long count) {
    auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
    if (count <= 0) {
        return;
    }
    while (count > static_cast<long>(src->pub.bytes_in_buffer)) {
        count -= static_cast<long>(src->pub.bytes_in_buffer);
        fillInputBuffer(cinfo);
    }
    src->pub.next_input_byte += count;
    src->pub.bytes_in_buffer -= static_cast<size_t>(count);
}

void termSource(j_decompress_ptr) {}

struct JpegJob {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    SourceManager src;
    std::vector<uint8_t>* pixels;
    int32_t width, height;
    bool bgra;
    bool created;
};

// Copies one scanline of 1 or 3 components into an RGBA row, or a BGRA one.
void convertRow(const JSAMPLE* in, int components, uint32_t width, bool bgra, uint8_t* out) {
    const int red = bgra ? 2 : 0, blue = bgra ? 0 : 2;
    for (uint32_t x = 0; x < width; ++x, out += 4) {
        if (components == 3) {
            out[red] = in[x * 3];
            out[1] = in[x * 3 + 1];
            out[blue] = in[x * 3 + 2];
        } else {
            out[0] = out[1] = out[2] = in[x];
        }
        out[3] = 255;
    }
}

// Returns 1 on success, 0 on a libjpeg error, -1 on a refused or unaffordable picture. Kept
// apart so that nothing with a destructor lives in the frame libjpeg jumps back to.
int runDecode(JpegJob* job) {
    jpeg_decompress_struct* cinfo = &job->cinfo;
    cinfo->err = jpeg_std_error(&job->err.pub);
    job->err.pub.error_exit = errorExit;
    job->err.standardEmit = job->err.pub.emit_message;
    job->err.pub.emit_message = emitMessage;
    if (setjmp(job->err.jump)) {
        return 0;
    }
    jpeg_create_decompress(cinfo);
    job->created = true;
    cinfo->src = &job->src.pub;
    job->src.pub.init_source = initSource;
    job->src.pub.fill_input_buffer = fillInputBuffer;
    job->src.pub.skip_input_data = skipInputData;
    job->src.pub.resync_to_restart = jpeg_resync_to_restart;
    job->src.pub.term_source = termSource;
    job->src.pub.bytes_in_buffer = 0;
    job->src.pub.next_input_byte = nullptr;

    jpeg_read_header(cinfo, TRUE);
    // Checked before the decoder allocates anything of the picture's size.
    if (cinfo->image_width > uint32_t(kMaxImageSide) ||
        cinfo->image_height > uint32_t(kMaxImageSide) ||
        int64_t(cinfo->image_width) * cinfo->image_height > kMaxImagePixels) {
        return -1;
    }
    // Four-component (CMYK, YCCK) pictures have no RGB form here; they are refused whole.
    if (cinfo->num_components != 1 && cinfo->num_components != 3) {
        return -1;
    }
    jpeg_start_decompress(cinfo);
    const int components = cinfo->output_components;
    if (components != 1 && components != 3) {
        return -1;
    }
    const uint32_t w = cinfo->output_width, h = cinfo->output_height;
    try {
        job->pixels->assign(size_t(w) * h * 4, 0);
    } catch (const std::bad_alloc&) {
        return -2;
    }
    JSAMPARRAY line = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo),
                                                  JPOOL_IMAGE, w * components, 1);
    while (cinfo->output_scanline < h) {
        const uint32_t y = cinfo->output_scanline;
        // A row short is a picture short: never handed out with rows left blank.
        if (jpeg_read_scanlines(cinfo, line, 1) != 1) {
            return 0;
        }
        convertRow(line[0], components, w, job->bgra, job->pixels->data() + size_t(y) * w * 4);
    }
    jpeg_finish_decompress(cinfo);
    job->width = static_cast<int32_t>(w);
    job->height = static_cast<int32_t>(h);
    return 1;
}

int decodeJob(PLByteReader& in, std::vector<uint8_t>& pixels, int32_t& width, int32_t& height,
              bool bgra) {
    pixels.clear();
    width = height = 0;
    auto job = std::make_unique<JpegJob>();
    job->src.reader = &in;
    job->pixels = &pixels;
    job->width = job->height = 0;
    job->bgra = bgra;
    job->created = false;
    const int result = runDecode(job.get());
    if (job->created) {
        jpeg_destroy_decompress(&job->cinfo);
    }
    if (result != 1) {
        pixels.clear();
        return result;
    }
    width = job->width;
    height = job->height;
    return 1;
}

} // namespace

bool decodeJpeg(PLByteReader& in, std::vector<uint8_t>& pixels, int32_t& width, int32_t& height,
                PLJpegFailure* failure, PLPixelOrder order) {
    const int result = decodeJob(in, pixels, width, height, order == PLPixelOrder::BGRA);
    if (failure) {
        *failure = result == -1   ? PLJpegFailure::Refused
                   : result == -2 ? PLJpegFailure::OutOfMemory
                                  : PLJpegFailure::Damaged;
    }
    return result == 1;
}
