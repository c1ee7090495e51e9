// Typing over bytes in the hex pane is a mode the user turns on (Edit / Overwrite Bytes). While it is
// off a key typed in the pane writes nothing and is refused, so that the pane beeps: a key pressed where
// the keyboard is by accident never changes the file.
#pragma once

#include "ByteTyping.h"
#include "Interfaces.h"

class TOverwriteGate : public IByteTyping {
public:
    // Typing: where the keys go while Menu has Overwrite Bytes checked.
    TOverwriteGate(IByteTyping& typing, const IMenu& menu) : FTyping(typing), FMenu(menu) {}

    TTypedResult TypeHexDigit(std::uint64_t offset, char digit) override {
        return Overwriting() ? FTyping.TypeHexDigit(offset, digit) : TTypedResult::Refused;
    }
    TTypedResult TypeCharacter(std::uint64_t offset, char32_t character) override {
        return Overwriting() ? FTyping.TypeCharacter(offset, character) : TTypedResult::Refused;
    }
    void EndRun() override { FTyping.EndRun(); }
    [[nodiscard]] std::optional<THalfByte> PendingDigit() const override { return FTyping.PendingDigit(); }

    [[nodiscard]] bool Overwriting() const { return FMenu.Checked(TMenuItem::OverwriteBytes1); }

private:
    IByteTyping& FTyping;
    const IMenu& FMenu;
};
