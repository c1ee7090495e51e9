// The warning given when the definitions file cannot be used: the window shows it in a message box as it
// starts, chunkwell-dump writes it to standard error before the dump. Either goes on without names.
// The text keeps its words "program directory", but RiffDef.ini is looked for in the definitions
// directory in use: the one given (a tool's --defs DIR), else DataDir (the executable's directory when it
// holds RiffDef.ini, as a build tree or a portable copy does; else the installed program's data directory).
#pragma once

inline constexpr char DEFINITIONS_MISSING_CAPTION[] = "File Error";
inline constexpr char DEFINITIONS_MISSING_TEXT[] =
    "The file \"RiffDef.ini\" was not found in the program directory.\r\n"
    "Chunk analysing will not function properly.";
