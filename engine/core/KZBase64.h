// Standard Base64 (RFC 4648 alphabet, '=' padding) for binary data kept in text files.
#pragma once

#include <string>

std::string base64Encode(const std::string& bytes);
// Reads up to the first character outside the alphabet ('=' or a line break included) and
// ignores the rest; a single dangling character gives no byte.
std::string base64Decode(const std::string& text);
