// Fixture of tests that need the file system: a fresh one with temporary folders mounted at
// "/assets/" (read-only) and "/saves/" (writable, so the log goes there), file helpers
// relative to the asset folder, and capture of what the log writes to standard error.
#pragma once

#include "core/KZLog.h"
#include "files/KZFileSystem.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class MountedFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        KZFileSystem::destroy();
        fs = KZFileSystem::instance();
        assets = testenv::makeTempDir("assets") + "/";
        saves = testenv::makeTempDir("saves") + "/";
        fs->mountLocal("/saves/", saves, true);
        fs->mountLocal("/assets/", assets, false);
        // The log file moves with "/saves/".
        restartLog();
    }
    void TearDown() override {
        KZFileSystem::destroy();
        restartLog();
    }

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
    std::string saves;
};
