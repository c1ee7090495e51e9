// What a program prints for --help: its usage, what it is for, one line per option from the table its
// parser reads, its operands, its exit statuses and an example. The option lines come from the parser's
// own table, so an option cannot be accepted without being listed.
#pragma once

#include <ostream>
#include <span>

// One option as the parser matches it and --help lists it.
struct TOptionHelp {
    const char* Name;       // "--defs"
    const char* Argument;   // the word that follows it ("DIR"); empty when it takes none
    const char* Text;       // what it does, one line
    const char* Alias = ""; // a second name ("-h"), or empty
};

// The help's lines besides the options, each part already laid out in lines without a final break.
struct TToolHelp {
    const char* Usage;     // as a bad command line prints it
    const char* Purpose;   // a sentence or two
    const char* Operands;  // "  FILE   ..." lines; empty when the program takes none
    const char* ExitCodes; // "  0  ..." lines
    const char* Example;   // a command line or two
};

// The help's text; Options in the order they are listed.
void WriteToolHelp(std::ostream& out, const TToolHelp& help, std::span<const TOptionHelp> options);
