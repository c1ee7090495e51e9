#include "CompareTool.h"

#include "ChunkCompare.h"
#include "DumpInput.h"
#include "ErrorReport.h"
#include "JsonText.h"
#include "KsMsgBox.h"
#include "ToolScan.h"
#include "ToolSupport.h"

#include <exception>
#include <memory>
#include <string>

namespace {

// One file of the two: its input and its document, scanned as the dump scans a file.
struct TCompared {
    TDumpInput Input;
    std::unique_ptr<TChunkDocument> Document;
};

bool ScanCompared(const TDumpOptions& options, const std::string& fileName, TCompared& compared,
                  std::ostream& err) {
    if (!compared.Input.Open(fileName)) {
        err << "chunkwell-dump: " << compared.Input.Error() << '\n';
        return false;
    }
    // The window's notices, each naming the file it is about, since two files are read.
    const std::string shown = OneLine(compared.Input.ShownName());
    SetMsgBoxHandler([&err, shown](const TMessage& message) {
        err << shown << ": " << message.Caption << ": " << WithPlainLineBreaks(message.Text) << '\n';
        return IDOK;
    });
    compared.Document = std::make_unique<TChunkDocument>(options.DefinitionsDir);
    compared.Document->SetFileBytes(options.Bytes);
    compared.Document->SetReadableFields(options.ReadableFields);
    try {
        ScanAsTheWindowDoes(*compared.Document,
                            {{options.BigEndian, options.OddPadding, options.LenientSizes},
                             options.DetectByteOrder,
                             options.Fields},
                            compared.Input.ScanPath(), TDigitGrouping::User());
    } catch (const std::exception& error) {
        err << "chunkwell-dump: " << shown
            << ": scan failed: " << OneLine(ScanFailureText(error, compared.Document->Chunks().size()))
            << '\n';
        return false;
    }
    return true;
}

const char* KindName(TDifferenceKind kind) {
    switch (kind) {
    case TDifferenceKind::Missing:
        return "missing";
    case TDifferenceKind::Extra:
        return "extra";
    case TDifferenceKind::Size:
        return "size";
    case TDifferenceKind::Bytes:
        return "data";
    case TDifferenceKind::Field:
        break;
    }
    return "field";
}

void AppendOffset(std::string& out, const char* key, const std::optional<std::uint64_t>& offset) {
    out.append(",\"").append(key).append("\":");
    out.append(offset ? std::to_string(*offset) : "null");
}

std::string DifferencesJson(const TComparison& comparison, const std::string& good, const std::string& file) {
    std::string json = "{\"good\":";
    AppendJsonString(json, good);
    json += ",\"file\":";
    AppendJsonString(json, file);
    json += ",\"differences\":[";
    for (const TChunkDifference& difference : comparison.Differences) {
        if (&difference != &comparison.Differences.front())
            json += ',';
        json += "\n{\"path\":";
        AppendJsonString(json, difference.Path);
        json.append(",\"kind\":\"").append(KindName(difference.Kind)).append("\"");
        AppendOffset(json, "goodOffset", difference.GoodOffset);
        AppendOffset(json, "fileOffset", difference.FileOffset);
        if (difference.Kind == TDifferenceKind::Size)
            json += ",\"goodSize\":" + std::to_string(difference.GoodSize) +
                    ",\"fileSize\":" + std::to_string(difference.FileSize) +
                    ",\"goodReadSize\":" + std::to_string(difference.GoodRead) +
                    ",\"fileReadSize\":" + std::to_string(difference.FileRead);
        if (difference.Kind == TDifferenceKind::Bytes)
            json += ",\"firstByte\":" + std::to_string(difference.FirstByte);
        if (difference.Kind == TDifferenceKind::Field) {
            json += ",\"field\":";
            AppendJsonString(json, difference.Field);
            json += ",\"goodValue\":";
            AppendJsonString(json, difference.GoodValue);
            json += ",\"fileValue\":";
            AppendJsonString(json, difference.FileValue);
        }
        json += '}';
    }
    return json + "]}\n";
}

std::string DifferencesText(const TComparison& comparison) {
    if (comparison.Same())
        return "No differences.\n";
    std::string text;
    for (const TChunkDifference& difference : comparison.Differences)
        text += DifferenceText(difference) + '\n';
    return text;
}

std::string DifferencesIn(TOutputFormat format, const TComparison& comparison, const std::string& good,
                          const std::string& file) {
    switch (format) {
    case TOutputFormat::Json:
        return DifferencesJson(comparison, good, file);
    case TOutputFormat::Text:
        break;
    }
    return DifferencesText(comparison);
}

} // namespace

int RunCompare(const TDumpOptions& options, std::FILE* out, std::ostream& err) {
    TCompared good;
    TCompared file;
    if (!ScanCompared(options, options.CompareWith, good, err) ||
        !ScanCompared(options, options.FileName, file, err))
        return 1;
    const TComparison comparison = CompareDocuments(*good.Document, *file.Document);
    const std::string text =
        DifferencesIn(options.Format, comparison, good.Input.ShownName(), file.Input.ShownName());
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0)
        return 1;
    return comparison.Same() ? 0 : FILES_DIFFER;
}
