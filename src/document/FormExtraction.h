// A form found inside another file (a card image, files joined end to end) copied out on its own with
// its sizes mended as Mend Sizes mends them, so that it comes out playable: chunkwell-edit
// --extract-form and the window's list of the forms found share it.
#pragma once

#include "FormSearch.h"
#include "KsDescriptor.h"
#include "SizeMending.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

enum class TFormCopyRefusal {
    None,
    Unreadable, // the file cannot be opened
    NoForm,     // no form whose chunks chain starts at the offset
    NoFolder,   // the target's folder takes no unnamed file
    CopyFailed, // the form's bytes could not be read or written
};

// The form's bytes in an unnamed file in the folder the copy goes to, waiting for the mended copy.
struct TFormCopy {
    std::uint64_t Offset = 0;
    std::optional<TFoundForm> Form;
    std::unique_ptr<TDescriptor> Bytes; // null on a refusal
    TFormCopyRefusal Refusal = TFormCopyRefusal::None;
    int Error = 0; // the system's error number behind NoFolder and CopyFailed

    // Where the unnamed file is read by name.
    [[nodiscard]] std::string Path() const;
};

// The form that starts at Offset of FileName (where another form starts inside it, up to there), its
// bytes copied into an unnamed file beside Target, which is not made yet.
[[nodiscard]] TFormCopy CopyFormBeside(const std::string& fileName, std::uint64_t offset,
                                       const TProfileSnapshot& definitions, const std::string& target);

// Why Copy was refused, ShownName and ShownTarget the files as the text names them ("'take.wav'").
[[nodiscard]] std::string FormCopyRefusalText(const TFormCopy& copy, const std::string& shownName,
                                              const std::string& shownTarget);

struct TFormExtraction {
    TMendPlan Plan;
    // Empty when Target holds the form, mended and read back; else why nothing was written.
    std::string Error;
};

// The whole extraction: CopyFormBeside, a lenient scan of the copy in the byte order its form calls for
// ([Forms] of DefinitionsDir's RiffDef.ini; empty for the data directory), and its mends written to
// Target.
[[nodiscard]] TFormExtraction ExtractForm(const std::string& fileName, std::uint64_t offset,
                                          const std::string& definitionsDir, const std::string& target);
