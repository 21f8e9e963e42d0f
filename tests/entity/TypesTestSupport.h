// Fixture of the resource-manager and entity-type tests.
#pragma once

#include "support/LogCapture.h"
#include "support/MountedFilesTest.h"

#include <gmock/gmock.h>

class AssetsTest : public MountedFilesTest {};
