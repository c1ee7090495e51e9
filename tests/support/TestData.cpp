#include "TestData.h"

const std::string& FixtureDir() {
    // A function's own, so that a test file's globals may be made from it in whatever order the files'
    // globals are made.
    static const std::string dir = CHUNKWELL_TEST_DATA_DIR;
    return dir;
}

std::string FixturePath(const std::string& name) {
    return FixtureDir() + "/" + name;
}

std::string ShippedDataPath(const std::string& name) {
    return std::string(CHUNKWELL_DATA_DIR) + "/" + name;
}
