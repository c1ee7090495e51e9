// chunkwell-dump --find-forms: the forms that start anywhere in a file, as text or JSON.
#pragma once

#include "DumpOptions.h"

#include <cstdio>
#include <ostream>

// Exit status 0 when the file was searched (whether or not forms were found), 1 when it cannot be read.
[[nodiscard]] int RunFindForms(const TDumpOptions& options, std::FILE* out, std::ostream& err);
