// A rebuild's plan in words, as chunkwell-edit prints it before it writes and the window shows it before
// it asks where to write the copy: what comes from the good file or the settings, what is kept of the
// broken file, where its samples start and how many frames they hold.
#pragma once

#include "GoodFileRebuild.h"
#include "LibRiffChunks.h"
#include "WaveRebuild.h"

#include <string>

// ShownName and ShownGood: the files as the lines name them ("'take.wav'"). Each line ends with "\n".
[[nodiscard]] std::string GoodFileRebuildPlanText(const TGoodFileRebuild& plan, const std::string& shownName,
                                                  const std::string& shownGood);
[[nodiscard]] std::string SettingsRebuildPlanText(const TWaveSettings& settings, const TSampleStart& start,
                                                  const TWaveRebuild& rebuild, const std::string& shownName);
// The IDs Reader's definitions name: only a header of one of them is taken for one that survived the
// destroyed region. Reader must outlive the result.
[[nodiscard]] TNamedId NamedBy(const TRiffChunkReader& reader);
