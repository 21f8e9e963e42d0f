// A file writer for tests: writes to the real disk like the disk writer, but refuses a step on
// request with the error a full disk or a read-only folder gives, and records every step.
#pragma once

#include "os/OsFiles.h"

#include <map>
#include <string>
#include <vector>

namespace os {

class TestFileWriter : public FileWriter {
public:
    enum class Step { CreateTemp, SyncFile, Rename, SyncFolder };

    std::FILE* createTempFile(const std::string& pattern, std::string& createdPath) override;
    bool syncFile(std::FILE* stream) override;
    bool renamePath(const std::string& from, const std::string& to) override;
    bool syncFolder(const std::string& folder) override;

    // Every later call of the step fails with errno set to errorNumber; 0 lets it work again.
    void refuse(Step step, int errorNumber) { m_refused[step] = errorNumber; }
    void refuseNothing() { m_refused.clear(); }

    // The steps asked for, in order: "create <pattern>", "sync", "rename <from> <to>",
    // "syncFolder <folder>", each followed by " refused" when it was.
    const std::vector<std::string>& steps() const { return m_steps; }
    void clearSteps() { m_steps.clear(); }

private:
    // False (errno set) when the step is refused; records it either way.
    bool allowed(Step step, const std::string& record);

    std::unique_ptr<FileWriter> m_disk = createDiskFileWriter();
    std::map<Step, int> m_refused;
    std::vector<std::string> m_steps;
};

} // namespace os
