#include "ToolSupport.h"

#include "KsFile.h"

std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

std::string WithPlainLineBreaks(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out.push_back(text[i]);
    return out;
}

bool IsReadable(const std::string& path) {
    TBinaryFile file;
    return OpenBinaryFile(path, file, FILE_MODE_READ);
}
