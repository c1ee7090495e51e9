// Begin and End of one piece of long work on an IProgress, also when the work throws.
#pragma once

#include "Interfaces.h"

#include <cstdint>
#include <string>

class TProgressRun {
public:
    // Nothing is told without a progress (Progress null).
    TProgressRun(IProgress* progress, const std::string& caption, std::uint64_t total) : FProgress(progress) {
        if (FProgress)
            FProgress->Begin(caption, total);
    }
    ~TProgressRun() {
        if (FProgress)
            FProgress->End();
    }
    TProgressRun(const TProgressRun&) = delete;
    TProgressRun& operator=(const TProgressRun&) = delete;

private:
    IProgress* FProgress;
};
