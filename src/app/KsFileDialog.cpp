/*
 * Splits the filter text into description and pattern pairs, and runs the dialog through its
 * owner, storing the chosen path only after a confirmed run.
 */
#include "KsFileDialog.h"

#include "WindowServices.h"

std::vector<TFileFilter> TKsFileDialog::Filters() const {
    std::vector<std::string> texts;
    std::size_t start = 0;
    while (start < FFilter.size()) {
        const std::size_t bar = FFilter.find('|', start);
        const std::size_t end = bar == std::string::npos ? FFilter.size() : bar;
        texts.push_back(FFilter.substr(start, end - start));
        // Without a closing bar this passes the text's length and ends the loop.
        start = end + 1;
    }
    // A description without its pattern is no entry.
    std::vector<TFileFilter> filters;
    for (std::size_t i = 0; i + 1 < texts.size(); i += 2)
        filters.push_back({texts[i], texts[i + 1]});
    return filters;
}

bool TKsFileDialog::Execute() {
    const std::optional<std::string> chosen = FOwner.Run(*this);
    if (!chosen)
        return false;
    FFileName = *chosen;
    return true;
}
