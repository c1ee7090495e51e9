#include "ToolHelp.h"

#include <algorithm>
#include <string>

namespace {

std::string Label(const TOptionHelp& option) {
    std::string label = *option.Alias ? std::string(option.Alias) + ", " : std::string();
    label += option.Name;
    if (*option.Argument)
        label.append(" ").append(option.Argument);
    return label;
}

} // namespace

void WriteToolHelp(std::ostream& out, const TToolHelp& help, std::span<const TOptionHelp> options) {
    std::size_t width = 0;
    for (const TOptionHelp& option : options)
        width = std::max(width, Label(option).size());
    out << help.Usage << "\n\n" << help.Purpose << "\n\nOptions:\n";
    for (const TOptionHelp& option : options) {
        const std::string label = Label(option);
        out << "  " << label << std::string(width - label.size() + 2, ' ') << option.Text << '\n';
    }
    if (*help.Operands)
        out << "\nOperands:\n" << help.Operands << '\n';
    out << "\nExit status:\n" << help.ExitCodes << "\n\nExample:\n" << help.Example << '\n';
}
