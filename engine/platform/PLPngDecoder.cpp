// libpng's progressive reader fed in 20480-byte pieces.
#include "platform/PLImageDecoders.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

const uint32_t kChunk = 20480;
const double kDisplayExponent = 2.2;

struct PngContext {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Interlaced files only: the passes are combined here before each row is converted.
    std::vector<uint8_t> decoded;
    std::vector<png_bytep> rows;
    // Plain RGB files: one row converted before it is appended.
    std::vector<uint8_t> row;
    std::vector<uint8_t>* pixels = nullptr;
    png_uint_32 width = 0, height = 0;
    int channels = 0;
    bool bgra = false;
    bool interlaced = false;
    bool ready = false;
    bool failed = false;
    bool done = false;
};

void pngError(png_structp png, png_const_charp message) {
    std::fprintf(stderr, "readpng2 libpng error: %s\n", message);
    longjmp(png_jmpbuf(png), 1);
}

void pngWarning(png_structp, png_const_charp) {}

void infoCallback(png_structp png, png_infop info) {
    auto* ctx = static_cast<PngContext*>(png_get_progressive_ptr(png));
    int bitDepth = 0, colourType = 0;
    png_get_IHDR(png, info, &ctx->width, &ctx->height, &bitDepth, &colourType, nullptr, nullptr,
                 nullptr);
    png_set_expand(png);
    png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    if (ctx->bgra) {
        png_set_bgr(png);
    }
    double fileGamma = 0;
    if (png_get_gAMA(png, info, &fileGamma) && fileGamma > 0) {
        png_set_gamma(png, kDisplayExponent, fileGamma);
    } else {
        png_set_gamma(png, kDisplayExponent, 0.45455);
    }
    ctx->interlaced = png_set_interlace_handling(png) > 1;
    png_read_update_info(png, info);

    ctx->channels = png_get_channels(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    if ((ctx->channels != 3 && ctx->channels != 4) ||
        rowBytes < size_t(ctx->width) * ctx->channels ||
        int64_t(ctx->width) * ctx->height > kMaxImagePixels) {
        ctx->failed = true;
        return;
    }
    const size_t outBytes = size_t(ctx->width) * ctx->height * 4;
    try {
        if (ctx->interlaced) {
            ctx->decoded.assign(rowBytes * ctx->height, 0);
            ctx->rows.resize(ctx->height);
            for (png_uint_32 y = 0; y < ctx->height; ++y) {
                ctx->rows[y] = ctx->decoded.data() + y * rowBytes;
            }
            ctx->pixels->assign(outBytes, 0);
        } else {
            // Rows arrive once each, in order: the output grows a row at a time instead of
            // being cleared whole first.
            ctx->pixels->clear();
            ctx->pixels->reserve(outBytes);
        }
    } catch (const std::bad_alloc&) {
        ctx->failed = true;
        return;
    }
    ctx->ready = true;
}

// One row of 3 or 4 channels as RGBA (BGRA when libpng was asked for BGR).
void expandRow(const PngContext* ctx, const uint8_t* in, uint8_t* out) {
    if (ctx->channels == 3) {
        for (png_uint_32 x = 0; x < ctx->width; ++x, in += 3, out += 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = 255;
        }
    } else {
        std::memcpy(out, in, size_t(ctx->width) * 4);
    }
}

void rowCallback(png_structp png, png_bytep newRow, png_uint_32 rowNum, int) {
    auto* ctx = static_cast<PngContext*>(png_get_progressive_ptr(png));
    if (!ctx->ready || ctx->failed || rowNum >= ctx->height) {
        return;
    }
    const size_t outRowBytes = size_t(ctx->width) * 4;
    if (ctx->interlaced) {
        png_progressive_combine_row(png, ctx->rows[rowNum], newRow);
        expandRow(ctx, ctx->rows[rowNum], ctx->pixels->data() + rowNum * outRowBytes);
        return;
    }
    if (!newRow || ctx->pixels->size() != rowNum * outRowBytes) {
        return;
    }
    if (ctx->channels == 4) {
        // Appended straight from libpng's row: growing by resize would clear it first.
        ctx->pixels->insert(ctx->pixels->end(), newRow, newRow + outRowBytes);
        return;
    }
    ctx->row.resize(outRowBytes);
    expandRow(ctx, newRow, ctx->row.data());
    ctx->pixels->insert(ctx->pixels->end(), ctx->row.begin(), ctx->row.end());
}

void endCallback(png_structp png, png_infop) {
    static_cast<PngContext*>(png_get_progressive_ptr(png))->done = true;
}

// Kept apart so that nothing with a destructor lives in the frame libpng jumps back to.
bool feed(PngContext* ctx, png_bytep data, size_t size) {
    if (setjmp(png_jmpbuf(ctx->png))) {
        return false;
    }
    png_process_data(ctx->png, ctx->info, data, size);
    return true;
}

bool setUp(PngContext* ctx) {
    ctx->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, ctx, pngError, pngWarning);
    if (!ctx->png) {
        return false;
    }
    ctx->info = png_create_info_struct(ctx->png);
    if (!ctx->info) {
        return false;
    }
    if (setjmp(png_jmpbuf(ctx->png))) {
        return false;
    }
    // Refused in the header, before the image's memory is asked for.
    png_set_user_limits(ctx->png, kMaxImageSide, kMaxImageSide);
    png_set_chunk_malloc_max(ctx->png, 8u << 20);
    png_set_progressive_read_fn(ctx->png, ctx, infoCallback, rowCallback, endCallback);
    return true;
}

} // namespace

bool decodePng(PLByteReader& in, std::vector<uint8_t>& pixels, int32_t& width, int32_t& height,
               PLPixelOrder order) {
    pixels.clear();
    width = height = 0;
    PngContext ctx;
    ctx.pixels = &pixels;
    ctx.bgra = order == PLPixelOrder::BGRA;
    bool ok = setUp(&ctx);
    std::vector<uint8_t> chunk(kChunk);
    while (ok && !ctx.done && !ctx.failed) {
        const uint32_t got = in.read(chunk.data(), kChunk);
        if (got == 0) {
            break;
        }
        ok = feed(&ctx, chunk.data(), got);
    }
    png_destroy_read_struct(&ctx.png, &ctx.info, nullptr);
    // Only a file read to its end yields a picture: no half-decoded pixels get out.
    if (!ok || ctx.failed || !ctx.done || !ctx.ready) {
        pixels.clear();
        return false;
    }
    // Rows the file never delivered stay transparent black, as in an interlaced picture.
    pixels.resize(size_t(ctx.width) * ctx.height * 4);
    width = static_cast<int32_t>(ctx.width);
    height = static_cast<int32_t>(ctx.height);
    return true;
}

uint32_t PLMemoryReader::read(void* buffer, uint32_t count) {
    const size_t n = std::min<size_t>(count, m_size - m_at);
    if (n > 0) {
        std::memcpy(buffer, m_data + m_at, n);
    }
    m_at += n;
    return static_cast<uint32_t>(n);
}
