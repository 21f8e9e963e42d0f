// Shared fixture of the resource-manager and entity-type tests: a fresh file system with a
// temporary asset folder at "/assets/", file helpers relative to it, and log capture.
#pragma once

#include "files/KZFileSystem.h"

#include "support/TestEnv.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class AssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        KZFileSystem::destroy();
        fs = KZFileSystem::instance();
        assets = testenv::makeTempDir("assets") + "/";
        fs->mountLocal("/assets/", assets, false);
    }
    void TearDown() override { KZFileSystem::destroy(); }

    // Writes a file below the asset folder (folders made as needed); returns its virtual path.
    std::string writeAsset(const std::string& relative, const std::string& contents) {
        EXPECT_TRUE(testenv::writeFile(assets + relative, contents));
        return "/assets/" + relative;
    }
    std::string deleteAsset(const std::string& relative) {
        std::filesystem::remove(assets + relative);
        return "/assets/" + relative;
    }

    // Log lines go to standard error as well as to the log file.
    void captureLog() { ::testing::internal::CaptureStderr(); }
    std::string capturedLog() { return ::testing::internal::GetCapturedStderr(); }

    KZFileSystem* fs = nullptr;
    std::string assets;
};

inline int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}
