// Arbitrary INI text through the profile layer and the settings file: a written key reads back, every
// other key keeps its value, and writing the same value again leaves the file as it was. The same text
// then serves as the field layouts of a small file that is scanned and decoded.
//
// Input: the INI text; optionally a zero byte and after the last one the write to make: a flag byte,
// then section, key and value separated by byte 1. A part left out is taken from the text (an existing
// section and key) or made up, so that plain INI files are useful seeds.
#include "FormChunkwell.h"
#include "FuzzSupport.h"
#include "KsFormat.h"
#include "KsIni.h"
#include "KsMsgBox.h"
#include "KsProfile.h"
#include "PlainWindowParts.h"
#include "TreeStore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct TState {
    TScratchDir Dir;
    std::string Layouts; // the INI file under test, named as the decoder expects its layouts
    std::string Data;
    // Kept across inputs, as a window is across opened files, so that the definitions are parsed once.
    // The layouts are re-read for every input: each is a new file (a rename), which a refresh notices.
    TMenuState Menu;
    TStatusTexts Status;
    TTreeStore Tree;
    std::unique_ptr<TFormChunkwell> Form;
};

TState* State = nullptr;

constexpr std::string_view MISSING = "\x01missing";
// TKsIni reads through a 4096-byte buffer.
constexpr std::size_t READ_LIMIT = 4095;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The matching form of a name as KsProfile.h describes it.
std::string Normal(std::string_view name) {
    std::string result(Trim(name));
    for (char& c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return result;
}

std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

struct TName {
    std::string Section;
    std::string Key;
};

// Section and key names as written in the text, by the line rules of KsProfile.h. Only a source of
// names to look up: the profile layer decides what they hold.
std::vector<TName> NamesIn(std::string_view text) {
    std::vector<TName> names;
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::optional<std::string> section;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        line = Trim(line);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            const std::size_t close = line.rfind(']');
            section = close == std::string_view::npos ? std::nullopt
                                                      : std::optional<std::string>(line.substr(1, close - 1));
            if (section)
                names.push_back({*section, {}});
            continue;
        }
        const std::size_t equals = line.find('=');
        if (section && equals != std::string_view::npos)
            names.push_back({*section, std::string(line.substr(0, equals))});
    }
    return names;
}

std::string Without(std::string text, std::string_view bytes) {
    std::erase_if(text, [&](char c) { return bytes.find(c) != std::string_view::npos; });
    return text;
}

struct TWrite {
    bool Raw = false; // WritePrivateProfileString itself rather than TKsIni::WriteString
    std::string Section;
    std::string Key;
    std::string Value;
};

// The write an input asks for, made fit for the writers' rules: one line each, no '=' in the key and no
// ']' in the section, neither empty, and a key that cannot read as a comment or a section line.
TWrite ChooseWrite(std::string_view command, const std::vector<TName>& names) {
    TWrite write;
    const std::uint8_t flags = command.empty() ? 0 : static_cast<std::uint8_t>(command.front());
    if (!command.empty())
        command.remove_prefix(1);
    write.Raw = (flags & 1) != 0;
    std::vector<std::string> parts;
    while (!command.empty() && parts.size() < 3) {
        const std::size_t split = std::min(command.find('\x01'), command.size());
        parts.emplace_back(parts.size() == 2 ? command : command.substr(0, split));
        command.remove_prefix(std::min(split + 1, command.size()));
    }
    const TName* existing = nullptr;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const TName& name = names[(flags / 2 + i) % names.size()];
        if (!name.Key.empty()) {
            existing = &name;
            break;
        }
    }
    write.Section = Without(parts.size() > 0 ? parts[0] : existing ? existing->Section : "Section", "\r\n]");
    write.Key = Without(parts.size() > 1 ? parts[1] : existing ? existing->Key : "Key", "\r\n=");
    write.Value = Without(parts.size() > 2 ? parts[2] : "value", "\r\n").substr(0, READ_LIMIT);
    if (Trim(write.Section).empty())
        write.Section = "Section";
    if (Trim(write.Key).empty())
        write.Key = "Key";
    if (Trim(write.Key).front() == ';' || Trim(write.Key).front() == '[')
        write.Key.insert(0, "k");
    return write;
}

bool Perform(const TWrite& write) {
    if (write.Raw)
        return WritePrivateProfileString(write.Section, write.Key, write.Value, State->Layouts);
    TKsIni ini(State->Layouts);
    return ini.WriteString(write.Section, write.Key, write.Value);
}

std::optional<std::string> Lookup(const TProfileSnapshot& snapshot, const TName& name) {
    const auto value = snapshot.Find(name.Section, name.Key);
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

void CheckWrite(const std::vector<TName>& names, const TWrite& write) {
    const TProfileSnapshot before = TProfileSnapshot::Parse(ReadWholeFile(State->Layouts));
    // The reader that reads the file on every call must agree with a snapshot of it.
    for (std::size_t i = 0; i < std::min<std::size_t>(names.size(), 3); ++i) {
        const std::string direct =
            GetPrivateProfileString(names[i].Section, names[i].Key, MISSING, READ_LIMIT + 1, State->Layouts);
        const std::string snapshot =
            Lookup(before, names[i]).value_or(std::string(MISSING)).substr(0, READ_LIMIT);
        FUZZ_CHECK(direct == snapshot, Escaped(names[i].Section) + "/" + Escaped(names[i].Key));
    }

    const std::string where = std::string(write.Raw ? "raw" : "TKsIni") + " [" + Escaped(write.Section) +
                              "] " + Escaped(write.Key) + "=" + Escaped(write.Value);
    FUZZ_CHECK(Perform(write), where);
    const std::string written = ReadWholeFile(State->Layouts);
    if (write.Raw) {
        const std::string expected(Unquote(Trim(write.Value)).substr(0, READ_LIMIT));
        FUZZ_CHECK(GetPrivateProfileString(write.Section, write.Key, MISSING, READ_LIMIT + 1,
                                           State->Layouts) == expected,
                   where);
    } else {
        const TKsIni ini(State->Layouts);
        FUZZ_CHECK(ini.ReadString(write.Section, write.Key, MISSING) == write.Value, where);
    }

    const TProfileSnapshot after = TProfileSnapshot::Parse(written);
    const std::string section = Normal(write.Section);
    const std::string key = Normal(write.Key);
    for (const TName& name : names)
        if (Normal(name.Section) != section || Normal(name.Key) != key)
            FUZZ_CHECK(Lookup(after, name) == Lookup(before, name),
                       where + "; changed " + Escaped(name.Section) + "/" + Escaped(name.Key));

    FUZZ_CHECK(Perform(write), where);
    FUZZ_CHECK(ReadWholeFile(State->Layouts) == written, where + "; the second write changed the file");
}

// A chunk record as the scanner would list it, with the ID taken from a section name.
TRiffChunk ChunkNamed(std::string_view name, std::uint32_t size) {
    TRiffChunk chunk{};
    std::memset(chunk.ID, ' ', sizeof chunk.ID);
    std::memcpy(chunk.ID, name.data(), std::min(name.size(), sizeof chunk.ID));
    chunk.Size = size;
    chunk.SetWalkSize(size);
    chunk.SetIsValid(true);
    return chunk;
}

// The section the decoder reads a chunk's layout from: the readable "[ID+]" where the text has one, else
// the plain one; a soundfont's inst (records of 22 bytes) by "inst-soundfont".
std::string LayoutSectionOf(const TProfileSnapshot& layouts, const TRiffChunk& chunk) {
    constexpr std::uint32_t soundfontInstrument = 22;
    std::string plain(TFieldDecoder::SectionOf(chunk));
    if (std::string_view(chunk.ID, 4) == "inst" && chunk.Size != 0 && chunk.Size % soundfontInstrument == 0)
        plain = "inst-soundfont";
    const std::string readable = plain + "+";
    return layouts.HasSection(readable) ? readable : plain;
}

// Whether a chunk has a layout, remembered per ID, must not change with the order of the questions
// (also for "strf", whose section depends on the size). No field "0" means no layout; a field "0" with
// width, kind and description (within the 259 characters a layout value is cut to) means one.
void CheckLayouts(const std::vector<std::string>& sections, std::string_view input) {
    TFieldDecoder decoder(State->Layouts);
    decoder.RefreshLayouts();
    const TProfileSnapshot layouts = TProfileSnapshot::Parse(ReadWholeFile(State->Layouts));
    std::vector<TRiffChunk> chunks;
    for (const std::string& section : sections)
        chunks.push_back(ChunkNamed(section, static_cast<std::uint32_t>(input.size())));
    for (const std::uint32_t size : {40u, 16u, 40u})
        chunks.push_back(ChunkNamed("strf", size));
    chunks.push_back(ChunkNamed("fmt ", 16));
    std::vector<bool> first;
    for (const TRiffChunk& chunk : chunks)
        first.push_back(decoder.HasLayout(chunk));
    for (std::size_t i = chunks.size(); i-- > 0;) {
        const std::string id = Escaped(std::string_view(chunks[i].ID, 4));
        const bool has = decoder.HasLayout(chunks[i]);
        FUZZ_CHECK(has == first[i], id);
        const std::string_view field0 =
            layouts.Value(LayoutSectionOf(layouts, chunks[i]), "0").substr(0, 259);
        if (field0.empty())
            FUZZ_CHECK(!has, id);
        const std::size_t tab = field0.find('\t');
        if (tab != std::string_view::npos && field0.find('\t', tab + 1) != std::string_view::npos)
            FUZZ_CHECK(has, id);
    }
    TRiffChunk container = ChunkNamed("LIST", 4);
    container.SetIsContainer(true);
    FUZZ_CHECK(!decoder.HasLayout(container));
}

// A RIFF file with one chunk per section of the text, its data bytes from the input, scanned and
// decoded with the text as the layouts.
void CheckDecoding(const std::vector<std::string>& sections, std::string_view input) {
    std::string file("RIFF\0\0\0\0WAVE", 12);
    std::size_t from = 0;
    for (const std::string& section : sections) {
        const bool video = Normal(section) == "strf-video";
        const std::uint32_t size = video ? 40u
                                   : input.empty()
                                       ? 0u
                                       : static_cast<std::uint8_t>(input[from % input.size()]) % 48u;
        const TRiffChunk chunk = ChunkNamed(section, size);
        file.append(chunk.ID, sizeof chunk.ID);
        for (int shift = 0; shift < 32; shift += 8)
            file.push_back(static_cast<char>(size >> shift));
        for (std::uint32_t i = 0; i < size; ++i)
            file.push_back(input.empty() ? '\0' : input[(from + i) % input.size()]);
        if (size % 2 != 0)
            file.push_back('\0');
        from += size + 1;
    }
    const auto riffSize = static_cast<std::uint32_t>(file.size() - 8);
    for (int i = 0; i < 4; ++i)
        file[4 + static_cast<std::size_t>(i)] = static_cast<char>(riffSize >> (8 * i));
    WriteWholeFile(State->Data, file);

    const TTreeStore& tree = State->Tree;
    try {
        State->Form->ScanAndBuild(State->Data);
    } catch (const EFormatError&) {
        // The text's templates are as arbitrary as the rest of it.
        return;
    } catch (const std::exception& error) {
        FuzzFail(__FILE__, __LINE__, "ScanAndBuild threw something other than EFormatError", error.what());
    }
    std::string label;
    for (std::uint32_t i = 0; i < tree.ItemsCount(); ++i)
        tree.AppendText(label, tree.GetNodeFromIndex(i));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    State = new TState;
    State->Layouts = State->Dir.File("KnownChunks.ini");
    State->Data = State->Dir.File("data.wav");
    CopyFile(CHUNKWELL_DATA_DIR "RiffDef.ini", State->Dir.File("RiffDef.ini"));
    SetMsgBoxHandler([](const TMessage&) { return IDOK; });
    State->Form =
        std::make_unique<TFormChunkwell>(State->Tree, State->Status, State->Menu, State->Dir.Path());
    // libFuzzer ends a timed run with exit(): the scratch directory goes with the state.
    std::atexit([] {
        delete State;
        State = nullptr;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = input.rfind('\0');
    const std::string_view text = input.substr(0, zero);
    const std::string_view command =
        zero == std::string_view::npos ? std::string_view() : input.substr(zero + 1);

    WriteWholeFile(State->Layouts, text);
    const std::vector<TName> names = NamesIn(text);
    CheckWrite(names, ChooseWrite(command, names));

    std::vector<std::string> sections;
    for (const TName& name : names)
        if (name.Key.empty() && sections.size() < 8)
            sections.push_back(name.Section);
    CheckLayouts(sections, input);
    CheckDecoding(sections, input);
    return 0;
}
