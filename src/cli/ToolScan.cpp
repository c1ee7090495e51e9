#include "ToolScan.h"

#include "KsPath.h"

void ScanAsTheWindowDoes(TChunkDocument& document, const TToolScan& scan, const std::string& path,
                         const TDigitGrouping& grouping) {
    TScanOptions options = scan.Options;
    if (scan.DetectByteOrder)
        if (const std::optional<TFileForm> form = document.DetectForm(path)) {
            options.BigEndian = form->BigEndian;
            options.OddPadding = form->OddPadding;
        }
    document.SetScanOptions(options);
    document.Scan(path);
    {
        // Also without decoding, the pass reads the layouts, so that a file too large is reported.
        TFieldPass fields(document, scan.DecodeFields, options.BigEndian);
        for (std::size_t chunk = 0; chunk < document.Chunks().size(); ++chunk)
            fields.Decode(chunk);
    }
    for (const TMessage& notice : document.SizeNotices(document.Totals(), FileSizeByName(path), grouping))
        ShowMessage(notice);
    if (document.DefinitionsTooLarge())
        ShowMessage(OversizedDefinitionsMessage("RiffDef.ini"));
    if (document.LayoutsTooLarge())
        ShowMessage(OversizedDefinitionsMessage("KnownChunks.ini"));
}
