// Pictures drawn at build time and compiled into the program, for what must show when the
// game's own files (and the fonts among them) cannot be read.
#pragma once

#include "platform/PLImage.h"

enum class PLBuiltInPicture {
    // The damaged-data notice's title, its two lines of text and its OK, in dark ink.
    NoticeTitle,
    NoticeText,
    NoticeOk,
};

// A picture of its own each call; null only if the compiled bytes failed to decode.
PLImage::Ptr builtInPicture(PLBuiltInPicture which);
