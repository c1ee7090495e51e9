// The file chunkwell-dump scans. The scanner reads by position, so input that can only be read once (a
// pipe, standard input, a /proc file whose size reads as 0) is first copied to a temporary file.
#pragma once

#include <string>

class TDumpInput {
public:
    TDumpInput() = default;
    ~TDumpInput();
    TDumpInput(const TDumpInput&) = delete;
    TDumpInput& operator=(const TDumpInput&) = delete;

    // Prepares FileName ("-": standard input) for the scan; may read all of it. False when it cannot be
    // dumped (missing, a directory, unreadable, a device, or the copy failed): Error() then says why.
    bool Open(const std::string& fileName);

    // The path the scanner opens: FileName itself, or the copy.
    [[nodiscard]] const std::string& ScanPath() const { return FScanPath; }
    // The name the output shows for the file: FileName, or "standard input" for "-".
    [[nodiscard]] const std::string& ShownName() const { return FShownName; }
    // One line, without the program's name.
    [[nodiscard]] const std::string& Error() const { return FError; }

private:
    // KeepWhenEmpty: a source that yields nothing is scanned as itself, with no copy.
    bool CopyFrom(int source, bool keepWhenEmpty);
    bool Fail(std::string error);
    // Error, then what errno says.
    bool FailWithErrno(const std::string& error);

    int FCopy = -1; // the copy's descriptor; its directory entry is removed at once
    std::string FScanPath;
    std::string FShownName;
    std::string FQuotedName; // as messages name the input
    std::string FError;
};
