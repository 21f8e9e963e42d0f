// Fixture of the file tests.
#pragma once

#include "support/MountedFilesTest.h"

class FilesTest : public MountedFilesTest {};
