/*
 * Rewrites one terminal line with the count, and keeps in FOnScreen whether there is a line to
 * erase.
 */
#include "BatchProgress.h"

namespace {

constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(100);

} // namespace

void TBatchProgress::Update(std::size_t done) {
    if (!FShown)
        return;
    const auto now = std::chrono::steady_clock::now();
    // After Clear the next count is drawn at once, even within the interval.
    if (FOnScreen && now - FLastShown < REDRAW_INTERVAL)
        return;
    std::fprintf(FStream, "\rchunkwell-dump: checked %zu of %zu files", done, FTotal);
    std::fflush(FStream);
    FOnScreen = true;
    FLastShown = now;
}

void TBatchProgress::Clear() {
    if (!FOnScreen)
        return;
    // Carriage return, then erase to the end of the line.
    std::fputs("\r\033[K", FStream);
    std::fflush(FStream);
    FOnScreen = false;
}
