// The goods thumbnails a department's floor folder holds, as the goods games read them.
#pragma once

#include <map>
#include <string>

// goods name -> colour -> thumbnail picture.
using ThumbnailMap = std::map<std::string, std::map<std::string, std::string>>;

// Adds the department's thumbnails: names holding "goods" and "tmb" but not the negative or
// detective variants, split on "_" with the colour third and the goods fourth (from 0). A name
// with fewer tokens is left out with an error line naming the caller.
void scanThumbnails(const std::string& department, ThumbnailMap& into, const char* who);
