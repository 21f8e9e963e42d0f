// Feeds arbitrary text to the entity-type reader as a type's definition: the reader must refuse
// bad input with messages, never crash, and leave a usable type either way. Two small types are
// known to the manager so that includes and references get exercised.
#include "core/KZErrorList.h"
#include "entity/KZEntityType.h"
#include "entity/KZEntityTypeMgr.h"
#include "files/KZFileSystem.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

KZEntityTypeMgr* setUp() {
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("kze-fuzz-" + std::to_string(getpid())))
            .string() +
        "/";
    std::filesystem::create_directories(folder);
    writeText(folder + "base.kze", R"({"children": [{"key": "a"}, "leaf"]})");
    writeText(folder + "leaf.kze", R"({"zorder": 2})");
    KZFileSystem::instance()->mountLocal("/assets/", folder, false);
    KZEntityTypeMgr* manager = KZEntityTypeMgr::instance();
    std::filesystem::remove_all(folder);
    return manager;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static KZEntityTypeMgr* manager = setUp();
    (void)manager;
    const std::string text(reinterpret_cast<const char*>(data), size);
    Json::Value value;
    std::string messages;
    if (!parseEntityTypeJson(text, value, messages)) {
        return 0;
    }
    KZEntityTypePtr type(new KZEntityType());
    KZErrorList errors;
    if (!type->interpret(value, nullptr, errors) && errors.empty()) {
        std::abort();
    }
    // A second reading replaces the first without leaking its connections.
    KZErrorList again;
    type->interpret(value, nullptr, again);
    if (again.size() != errors.size()) {
        std::abort();
    }
    return 0;
}
