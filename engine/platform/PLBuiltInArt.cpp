/*
 * Picks one of three compiled-in PNG arrays, decodes it from memory and makes a new image from the
 * pixels.
 */
#include "platform/PLBuiltInArt.h"

#include "WindowArt.h"
#include "core/KZLog.h"
#include "platform/PLImageDecoders.h"

#include <cstdint>
#include <vector>

PLImage::Ptr builtInPicture(PLBuiltInPicture which) {
    // The title is the starting choice, so any value not matched below yields it. The size is
    // taken from the array itself, since sizeof(bytes) would only measure the pointer.
    const unsigned char* bytes = kNoticeTitlePng;
    size_t size = sizeof(kNoticeTitlePng);
    if (which == PLBuiltInPicture::NoticeText) {
        bytes = kNoticeTextPng;
        size = sizeof(kNoticeTextPng);
    } else if (which == PLBuiltInPicture::NoticeOk) {
        bytes = kNoticeOkPng;
        size = sizeof(kNoticeOkPng);
    }
    PLMemoryReader reader(bytes, size);
    std::vector<uint8_t> rgba;
    int32_t width = 0;
    int32_t height = 0;
    if (!decodePng(reader, rgba, width, height)) {
        KZLOG_ERROR("a built-in picture does not decode");
        return nullptr;
    }
    return PLImage::createFromRGBA(rgba.data(), width, height);
}
