// The environment that loads tests/shim/SyncShim.cpp into a tool run by RunTool, with the shim's own
// settings: a failing or slow fsync, a folder without unnamed files, a reading back that fails.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

// "NAME=value" entries for TToolInput::Environment: the shim at ShimPath loaded, and Settings besides.
inline std::vector<std::string> SyncShimEnvironment(const std::string& shimPath,
                                                    const std::vector<std::string>& settings) {
    std::vector<std::string> environment{"LD_PRELOAD=" + shimPath};
    // A sanitized tool wants its runtime first among the libraries loaded; the shim comes before it.
    std::string sanitizer = "ASAN_OPTIONS=verify_asan_link_order=0";
    if (const char* set = std::getenv("ASAN_OPTIONS"); set && *set) {
        sanitizer += ':';
        sanitizer += set;
    }
    environment.push_back(sanitizer);
    environment.insert(environment.end(), settings.begin(), settings.end());
    return environment;
}
