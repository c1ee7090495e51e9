// The folders of the source tree that tests read, by absolute paths, so that a test finds them whatever
// its working directory.
#pragma once

#include <string>

// tests/data: the fixtures, files made by other programs and named after their maker and what they hold.
[[nodiscard]] const std::string& FixtureDir();
// The fixture (or the sub-folder of tests/data) Name.
[[nodiscard]] std::string FixturePath(const std::string& name);
// The file Name of data/, the definitions the program ships (RiffDef.ini, KnownChunks.ini).
[[nodiscard]] std::string ShippedDataPath(const std::string& name);
