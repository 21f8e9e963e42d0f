// Text helpers shared by every subsystem: formatting, case, splitting, replacing, path pieces
// and the conversions between UTF-8 (std::string) and UTF-16 (std::u16string).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Lowers ASCII A-Z only; every other byte (UTF-8 sequences included) stays as it is.
std::string toLowerCase(const std::string& text);

// Pieces between runs of delimiter characters; no piece is empty. The pieces are appended to
// out (which is not cleared) and the count of this call's pieces is returned. Bytes that are not
// delimiters are kept exactly, whatever UTF-8 sequence they belong to.
std::size_t splitString(const std::string& text, const std::string& delimiters,
                        std::vector<std::string>& out);
// The same with blanks (U+0020) trimmed off each piece; a blank-only piece stays, empty.
std::size_t splitStringTrimmed(const std::string& text, const std::string& delimiters,
                               std::vector<std::string>& out);

// UTF-16 forms, following the same rules: return the size of out after appending.
std::size_t splitWide(const std::u16string& text, const std::u16string& delimiters,
                      std::vector<std::u16string>& out);
std::size_t splitWideTrimmed(const std::u16string& text, const std::u16string& delimiters,
                             std::vector<std::u16string>& out);
std::u16string trimBlanksWide(const std::u16string& text);

// Scans on after each inserted replacement; an empty search text changes nothing.
std::string replaceAll(const std::string& text, const std::string& search,
                       const std::string& replacement);
// Looks for the search text again from the start after each replacement, so replacements
// cascade (collapsing runs works). When the replacement holds the search text it scans on after
// the inserted text instead, so the call always ends.
std::u16string replaceAllWide(const std::u16string& text, const std::u16string& search,
                              const std::u16string& replacement);

// Path pieces: '/' and '\' separate folders; getFolderOfPath also cuts at ':'.
std::string getFolderOfPath(const std::string& path);
// Up to and with the last '/', empty without one: ':' and '\' are ordinary characters of virtual
// paths and of the paths the file system itself writes.
std::string getFolderBeforeLastSlash(const std::string& path);
std::string getFileName(const std::string& path);
std::string getFileBaseName(const std::string& path);
std::string getFileExtension(const std::string& path);
std::string removeFileExtension(const std::string& path);
// Whether the file name ends in "." and the extension, in any ASCII letter case, with a name
// before it: the one test of a file's kind, as the asset listings make it.
bool hasFileExtension(const std::string& path, const std::string& extension);

bool startsWith(const std::string& text, const std::string& prefix);

// One word of ASCII letters, digits and '_': what a table may name that becomes part of a
// save key or a file name.
bool isOneWord(const std::string& text);

// Basic Multilingual Plane only: bytes of four-byte sequences and stray bytes are dropped.
std::u16string utf8ToWide(const std::string& text);
std::string wideToUtf8(const std::u16string& text);
std::string utf8Bom();
