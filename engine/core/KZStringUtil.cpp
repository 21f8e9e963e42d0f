/*
 * Works on text in two encodings: std::string is handled as UTF-8 bytes and std::u16string as
 * UTF-16 units. The functions keep no state between calls; results are returned by value, or
 * appended to the caller's vector by the splitters. The two UTF-8 splitters share one scanner that
 * decodes characters only to recognise delimiters and cuts the pieces from the untouched bytes.
 * The path helpers build on each other: the file name is cut off first, then its extension is
 * looked for, so a dot in a folder name does not count.
 */
#include "core/KZStringUtil.h"

#include "core/PLMisc.h"

#include <algorithm>

std::string formatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string result = PLMisc::instance()->formatV(format, args);
    // Must run before the function returns, which is why the text is kept in a local first.
    va_end(args);
    return result;
}

std::string toLowerCase(const std::string& text) {
    std::string result = text;
    for (char& c : result) {
        // A plain range test depends on no locale, and bytes from 0x80 up fail it whether char is
        // signed or not.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return result;
}

namespace {

const int kNotACharacter = -1;

// Bytes 0x80 to 0xBF, binary 10xxxxxx, which UTF-8 uses only after a lead byte.
bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The UTF-8 character at i: its UTF-16 code unit (kNotACharacter for a byte that does not start a
// whole, shortest one- to three-byte sequence) and its length in bytes. An ASCII byte is always a
// character of its own and overlong forms are not characters, so ASCII delimiters match bytes.
std::size_t characterAt(const std::string& text, std::size_t i, int& code) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t left = text.size() - i;
    if (byte < 0x80) {
        code = byte;
        return 1;
    }
    if ((byte & 0xE0) == 0xC0 && left >= 2 && isContinuation(text[i + 1])) {
        // For C3 A9 this is (0x03 << 6) | 0x29 = 0xE9. C0 AF would give 0x2F, a slash in overlong
        // form; it fails the test below and falls through to the one-byte answer.
        code = ((byte & 0x1F) << 6) | (text[i + 1] & 0x3F);
        if (code >= 0x80) {
            return 2;
        }
    }
    if ((byte & 0xF0) == 0xE0 && left >= 3 && isContinuation(text[i + 1]) &&
        isContinuation(text[i + 2])) {
        // For E2 82 AC this is 0x2000 | 0x80 | 0x2C = 0x20AC. Results under 0x800 would have
        // fitted two bytes and are refused as overlong.
        code = ((byte & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F);
        if (code >= 0x800) {
            return 3;
        }
    }
    code = kNotACharacter;
    // Length 1 even for a broken sequence, so the callers' loops move on and look at the next byte
    // afresh.
    return 1;
}

// Splits on the original bytes rather than through UTF-16, so characters outside the Basic
// Multilingual Plane and stray bytes survive in the pieces.
std::size_t splitUtf8(const std::string& text, const std::string& delimiters, bool trim,
                      std::vector<std::string>& out) {
    std::vector<int> delimiterCodes;
    for (std::size_t i = 0; i < delimiters.size();) {
        int code = 0;
        i += characterAt(delimiters, i, code);
        if (code != kNotACharacter) {
            delimiterCodes.push_back(code);
        }
    }
    const auto isDelimiter = [&](int code) {
        // A stray byte in the text is part of a piece; without the first test it would need the
        // delimiter list never to hold kNotACharacter.
        return code != kNotACharacter && std::find(delimiterCodes.begin(), delimiterCodes.end(),
                                                   code) != delimiterCodes.end();
    };

    std::size_t count = 0;
    const auto addPiece = [&](std::size_t begin, std::size_t end) {
        // Comparing bytes with a blank is enough, since 0x20 never occurs inside a longer UTF-8
        // sequence. With "," as delimiter, "a, b" gives "a" and "b"; a piece of blanks shrinks
        // until begin equals end and is still added and counted.
        if (trim) {
            while (begin < end && text[begin] == ' ') {
                ++begin;
            }
            while (end > begin && text[end - 1] == ' ') {
                --end;
            }
        }
        out.push_back(text.substr(begin, end - begin));
        ++count;
    };

    const std::size_t none = std::string::npos;
    // The value none means that no piece is open. A delimiter closes an open piece and does
    // nothing otherwise, so runs of delimiters and delimiters at either end add no empty piece.
    std::size_t pieceStart = none;
    for (std::size_t i = 0; i < text.size();) {
        int code = 0;
        const std::size_t length = characterAt(text, i, code);
        if (isDelimiter(code)) {
            if (pieceStart != none) {
                addPiece(pieceStart, i);
                pieceStart = none;
            }
        } else if (pieceStart == none) {
            pieceStart = i;
        }
        i += length;
    }
    // The last piece has no delimiter after it to close it.
    if (pieceStart != none) {
        addPiece(pieceStart, text.size());
    }
    return count;
}

} // namespace

std::size_t splitString(const std::string& text, const std::string& delimiters,
                        std::vector<std::string>& out) {
    return splitUtf8(text, delimiters, false, out);
}

std::size_t splitStringTrimmed(const std::string& text, const std::string& delimiters,
                               std::vector<std::string>& out) {
    return splitUtf8(text, delimiters, true, out);
}

std::size_t splitWide(const std::u16string& text, const std::u16string& delimiters,
                      std::vector<std::u16string>& out) {
    const std::size_t none = std::u16string::npos;
    // With u"," and u",a,,b" start and end go 1 and 2, giving u"a", then 4 and none, giving u"b".
    // Empty delimiters leave a non-empty text as one piece.
    std::size_t start = text.find_first_not_of(delimiters);
    std::size_t end = start == none ? none : text.find_first_of(delimiters, start);
    while (start != none) {
        out.push_back(text.substr(start, end == none ? none : end - start));
        start = end == none ? none : text.find_first_not_of(delimiters, end);
        end = start == none ? none : text.find_first_of(delimiters, start);
    }
    return out.size();
}

std::size_t splitWideTrimmed(const std::u16string& text, const std::u16string& delimiters,
                             std::vector<std::u16string>& out) {
    // Entries the caller already had in out lie before this index and are not trimmed.
    const std::size_t first = out.size();
    splitWide(text, delimiters, out);
    for (std::size_t i = first; i < out.size(); ++i) {
        out[i] = trimBlanksWide(out[i]);
    }
    return out.size();
}

std::u16string trimBlanksWide(const std::u16string& text) {
    const std::size_t begin = text.find_first_not_of(u' ');
    // A blank or empty text has to leave here: substr throws when its start is beyond the end.
    if (begin == std::u16string::npos) {
        return std::u16string();
    }
    const std::size_t end = text.find_last_not_of(u' ');
    return text.substr(begin, end - begin + 1);
}

std::string replaceAll(const std::string& text, const std::string& search,
                       const std::string& replacement) {
    std::string result = text;
    // An empty search text is found at every position, so the loop below would not end.
    if (search.empty()) {
        return result;
    }
    std::size_t position = 0;
    while ((position = result.find(search, position)) != std::string::npos) {
        result.replace(position, search.size(), replacement);
        // Steps over the inserted text, so replacing "a" by "aa" ends. Halving blanks takes one
        // pass only: four blanks become two.
        position += replacement.size();
    }
    return result;
}

std::u16string replaceAllWide(const std::u16string& text, const std::u16string& search,
                              const std::u16string& replacement) {
    std::u16string result = text;
    if (search.empty()) {
        return result;
    }
    const bool feedsItself = replacement.find(search) != std::u16string::npos;
    std::size_t position = 0;
    while ((position = result.find(search, position)) != std::u16string::npos) {
        result.replace(position, search.size(), replacement);
        if (feedsItself) {
            position += replacement.size();
        } else {
            // Nothing before the replaced text matched before, so a new match can start at
            // most search.size() - 1 characters back: the same result as scanning from the start.
            position = position >= search.size() - 1 ? position - (search.size() - 1) : 0;
        }
    }
    return result;
}

namespace {

bool isFolderSeparator(char c) {
    return c == '/' || c == '\\';
}

} // namespace

// The separator stays on the result: "a/b.txt" gives "a/" and "C:x" gives "C:". A path without a
// separator comes back whole, where getFolderBeforeLastSlash answers with an empty string.
std::string getFolderOfPath(const std::string& path) {
    const std::size_t last = path.find_last_of("/\\:");
    if (last == std::string::npos) {
        return path;
    }
    return path.substr(0, last + 1);
}

std::string getFolderBeforeLastSlash(const std::string& path) {
    const size_t cut = path.rfind('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string getFileName(const std::string& path) {
    const std::size_t last = path.find_last_of("/\\");
    if (last == std::string::npos) {
        return path;
    }
    // A path that ends in a separator gives an empty name, since substr accepts a start equal to
    // the size.
    return path.substr(last + 1);
}

std::string getFileBaseName(const std::string& path) {
    // Only the last extension goes: "dir/a.tar.gz" gives "a.tar".
    return removeFileExtension(getFileName(path));
}

std::string getFileExtension(const std::string& path) {
    const std::string name = getFileName(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        return std::string();
    }
    // The dot is left out; "a." gives an empty string, the same answer as a name without a dot.
    return name.substr(dot + 1);
}

bool hasFileExtension(const std::string& path, const std::string& extension) {
    const std::string name = toLowerCase(getFileName(path));
    const std::string tail = "." + toLowerCase(extension);
    // The extension is passed without its dot. The strict comparison demands a name before the
    // tail: "x.PNG" matches "png" (5 against 4 characters), ".png" does not.
    return name.size() > tail.size() &&
           name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

std::string removeFileExtension(const std::string& path) {
    // The index runs one ahead of the character, so the unsigned counter can stop at 0 without
    // wrapping.
    for (std::size_t i = path.size(); i > 0; --i) {
        const char c = path[i - 1];
        if (c == '.') {
            return path.substr(0, i - 1);
        }
        // A dot further left belongs to a folder: "v1.2/readme" comes back unchanged.
        if (isFolderSeparator(c)) {
            break;
        }
    }
    return path;
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool isOneWord(const std::string& text) {
    // all_of is true for an empty range, so emptiness needs its own test.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

std::u16string utf8ToWide(const std::string& text) {
    std::u16string result;
    // Each byte yields at most one unit, so this capacity is enough.
    result.reserve(text.size());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const std::size_t left = size - i;
        if (byte < 0x80) {
            result.push_back(byte);
            i += 1;
        } else if ((byte & 0xE0) == 0xC0 && left >= 2) {
            result.push_back(static_cast<char16_t>(((byte & 0x1F) << 6) | (text[i + 1] & 0x3F)));
            i += 2;
        } else if ((byte & 0xF0) == 0xE0 && left >= 3) {
            result.push_back(static_cast<char16_t>(
                ((byte & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F)));
            i += 3;
        } else {
            // A four-byte lead matches no branch above and neither do its continuation bytes, so
            // such a character disappears one byte at a time.
            i += 1;
        }
    }
    return result;
}

std::string wideToUtf8(const std::u16string& text) {
    std::string result;
    result.reserve(text.size());
    for (const char16_t unit : text) {
        if (unit < 0x80) {
            result.push_back(static_cast<char>(unit));
        } else if (unit < 0x800) {
            result.push_back(static_cast<char>(0xC0 | (unit >> 6)));
            result.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
        } else {
            // Splits the 16 bits into 4, 6 and 6: 0x20AC becomes E2 82 AC.
            result.push_back(static_cast<char>(0xE0 | (unit >> 12)));
            result.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
        }
    }
    return result;
}

std::string utf8Bom() {
    return std::string("\xEF\xBB\xBF");
}
