/*
 * Holds the parts shared by the file-system back ends: closing a file through its owner, a
 * recursive listing built from the two flat ones, and the test a virtual path must pass before it
 * is used.
 */
#include "files/KZFSAbstract.h"

#include "core/KZLog.h"

// The derived file classes close in their own destructors, because a back end's close may need
// their members. By the time this runs they have cleared the owner, and the call does nothing.
KZFile::~KZFile() {
    closeIfOpen();
}

void KZFile::closeIfOpen() {
    if (m_owner) {
        m_owner->close(this);
    }
}

void KZFSAbstract::listRecursive(std::vector<std::string>& out, const std::string& folder,
                                 const std::string& extension) {
    list(out, folder, extension);
    std::vector<std::string> folders;
    listFolders(folders, folder);
    for (const std::string& sub : folders) {
        listRecursive(out, sub, extension);
    }
}

bool KZFSAbstract::isSafePath(const std::string& path) {
    if (path.find('\\') != std::string::npos || path.find('\0') != std::string::npos) {
        return false;
    }
    // A leading "/" and a final "/" are part of the form; an empty piece elsewhere would
    // make an absolute path of what follows.
    size_t start = 0;
    const size_t length = path.size();
    // Runs up to and including length, so the empty piece after a final "/" is looked at too.
    // "/a/" gives "", "a" and "" and passes; "/a//b" has its empty piece in the middle and fails.
    while (start <= length) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = length;
        }
        const size_t pieceLength = end - start;
        const bool first = start == 0;
        const bool last = end == length;
        if (pieceLength == 0 && !first && !last) {
            return false;
        }
        // The whole piece must be "..": a name such as "..." or "a..b" passes.
        if (pieceLength == 2 && path.compare(start, 2, "..") == 0) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool KZFSAbstract::checkPath(const std::string& path) {
    if (isSafePath(path)) {
        return true;
    }
    std::string shown = path;
    // The message is printed as a C string, so a zero byte would cut the path short at the very
    // place that caused the refusal.
    for (char& c : shown) {
        if (c == '\0') {
            c = '?';
        }
    }
    KZLOG_ERROR("Refused unsafe path: %s", shown.c_str());
    return false;
}
