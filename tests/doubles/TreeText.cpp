#include "TreeText.h"

#include "FormChunkwell.h"

std::string TreeAsDumpText(const TTreeStore& tree, const TStatusTexts& status,
                           std::uint32_t maxIndentedLevel) {
    std::string text;
    for (std::uint32_t i = 0; i < tree.ItemsCount(); ++i) {
        const TNodeId node = tree.GetNodeFromIndex(i);
        std::uint32_t level = tree.Level(node);
        if (level > maxIndentedLevel) {
            text.append("[").append(std::to_string(level)).append("] ");
            level = maxIndentedLevel;
        }
        text.append(2 * std::size_t{level}, ' ');
        const std::string label = tree.Text(node);
        for (std::size_t k = 0; k < label.size(); ++k) {
            const auto c = static_cast<unsigned char>(label[k]);
            const bool latin1Control = c == 0xC2 && k + 1 < label.size() &&
                                       static_cast<unsigned char>(label[k + 1]) >= 0x80 &&
                                       static_cast<unsigned char>(label[k + 1]) <= 0x9F;
            text.push_back(c < 32 || c == 127 || latin1Control ? '.' : label[k]);
            k += latin1Control ? 1 : 0;
        }
        text.push_back('\n');
    }
    text.append(status.Text(PANEL_COUNT)).append("\n");
    return text.append(status.Text(PANEL_TOTAL)).append("\n");
}
