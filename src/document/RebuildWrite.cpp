/*
 * Writes the rebuild's splice plan to the target, with a proof that checks the result against the
 * source recording.
 */
#include "RebuildWrite.h"

TSpliceResult WriteRebuiltCopy(const std::string& fileName, const TWaveRebuild& rebuild,
                               const std::string& target, TSpliceOptions options) {
    options.Prove = [&](const std::string& path) { return HoldsWaveRebuild(path, fileName, rebuild); };
    return WriteSplicedCopy({fileName}, rebuild.Plan, target, options);
}
