#include "GuiFiles.h"

#include "ChunkBuilder.h"

std::string WriteDefinitions(const TTempDir& dir) {
    dir.WriteText("RiffDef.ini", "[Containers]\nRIFF=RIFF File\nLIST=List\n"
                                 "[Chunks]\nWAVE=Wave Audio\nfmt =Format\ndata=Sample Data\n");
    return dir.Path() + "/";
}

std::vector<std::uint8_t> SmallWave() {
    return TChunkBuilder()
        .Begin("RIFF", "WAVE")
        .Chunk("fmt ", std::vector<std::uint8_t>(16))
        .Chunk("data", std::vector<std::uint8_t>(100))
        .End()
        .Bytes();
}

std::vector<std::uint8_t> WaveWithTail() {
    std::vector<std::uint8_t> bytes = SmallWave();
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

void RecordMessages(std::vector<TMessage>& messages) {
    messages.clear();
    SetMsgBoxHandler([&messages](const TMessage& message) {
        messages.push_back(message);
        return IDOK;
    });
}
