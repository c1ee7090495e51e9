// The count of files a batch has checked, on one line of a terminal rewritten in place, so that a long
// batch shows it is moving; results printed to the same terminal start on a clean line.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>

class TBatchProgress {
public:
    // Shown: whether anything is written at all (Stream is a terminal).
    TBatchProgress(std::FILE* stream, bool shown, std::size_t total)
        : FStream(stream), FShown(shown), FTotal(total) {}
    ~TBatchProgress() { Clear(); }
    TBatchProgress(const TBatchProgress&) = delete;
    TBatchProgress& operator=(const TBatchProgress&) = delete;

    // Shows Done of the total; a line already shown is rewritten at most ten times a second.
    void Update(std::size_t done);
    // Takes the line off, before results are printed or at the end.
    void Clear();

private:
    std::FILE* FStream;
    bool FShown;
    std::size_t FTotal;
    bool FOnScreen = false;
    std::chrono::steady_clock::time_point FLastShown;
};
