/*
 * Each override asks allowed() first and reaches the real disk writer only when the step is let
 * through, so a refused step leaves the disk untouched.
 */
#include "os/test/TestFileWriter.h"

#include <cerrno>

namespace os {

bool TestFileWriter::allowed(Step step, const std::string& record) {
    const auto refused = m_refused.find(step);
    // An entry of 0 counts as no refusal. The plain record means the step was let through, not
    // that the disk call succeeded.
    if (refused == m_refused.end() || refused->second == 0) {
        m_steps.push_back(record);
        return true;
    }
    m_steps.push_back(record + " refused");
    // Set last, since building the record may allocate and change errno.
    errno = refused->second;
    return false;
}

std::FILE* TestFileWriter::createTempFile(const std::string& pattern, std::string& createdPath) {
    if (!allowed(Step::CreateTemp, "create " + pattern)) {
        return nullptr;
    }
    return m_disk->createTempFile(pattern, createdPath);
}

bool TestFileWriter::syncFile(std::FILE* stream) {
    return allowed(Step::SyncFile, "sync") && m_disk->syncFile(stream);
}

bool TestFileWriter::renamePath(const std::string& from, const std::string& to) {
    return allowed(Step::Rename, "rename " + from + " " + to) && m_disk->renamePath(from, to);
}

bool TestFileWriter::syncFolder(const std::string& folder) {
    return allowed(Step::SyncFolder, "syncFolder " + folder) && m_disk->syncFolder(folder);
}

} // namespace os
