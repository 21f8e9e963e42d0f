// Test environment: every test process runs with its per-user and runtime folders in a
// temporary folder, and with SDL's headless drivers.
#pragma once

#include <string>

namespace testenv {

// The temporary root made for this test process ("/tmp/mercanto-test-XXXXXX").
const std::string& rootDir();

// A fresh, empty folder below rootDir(); each call makes a new one.
std::string makeTempDir(const std::string& hint = "dir");

// Writes a file (creating its folders); returns false on failure.
bool writeFile(const std::string& path, const std::string& contents);

// Reads a whole file; "" when it cannot be read.
std::string readFile(const std::string& path);

bool fileExists(const std::string& path);

} // namespace testenv
