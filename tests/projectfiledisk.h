#pragma once

// A test of project files on the disk, in a folder of its own that goes with the test.

#include "tests/testfiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class ProjectFileDisk : public testing::Test
{
protected:
    std::string path(const char *name) const { return dir.filePath(name); }
    std::vector<std::string> entries() const { return ::entries(dir.path()); }

    TemporaryDir dir;
};
