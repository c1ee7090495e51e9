// The formats chunkwell-dump prints its results in. The dump's option table maps the command line to
// them (--json). Add new ones here: every writer chooses by a switch over the format, so the compiler
// names each writer that has yet to learn a new one.
#pragma once

enum class TOutputFormat {
    // Lines for a reader: the tree, the problems or the differences; of a batch, a line per file and a
    // summary line.
    Text,
    // One JSON object; of a batch, JSON Lines: an object per file and one for the summary.
    Json,
};
