// Shared fixture of the file tests: a fresh file system with temporary folders mounted at
// "/assets/" (read-only) and "/saves/" (writable), and capture of the log's error output.
#pragma once

#include "core/KZLog.h"
#include "files/KZFileSystem.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <string>

class FilesTest : public ::testing::Test {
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

    // Log lines go to standard error as well as to the log file.
    void captureLog() { ::testing::internal::CaptureStderr(); }
    std::string capturedLog() { return ::testing::internal::GetCapturedStderr(); }

    KZFileSystem* fs = nullptr;
    std::string assets;
    std::string saves;
};
