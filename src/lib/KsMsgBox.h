// The one road of every message the program shows. The GUI installs a handler that shows a real
// message box, the dump tool one that prints, tests one that records.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

inline constexpr std::uint32_t MB_ICONERROR = 16;
inline constexpr std::uint32_t MB_ICONWARNING = 48;
inline constexpr std::uint32_t MB_ICONINFORMATION = 64;
inline constexpr std::uint32_t MB_ICONMASK = 0xF0;
// Added to an icon: the box asks, with OK and Cancel, instead of telling with OK alone.
inline constexpr std::uint32_t MB_OKCANCEL = 1;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// An opaque owner window; 0 means the default owner.
using TWindowHandle = std::uintptr_t;

struct TMessage {
    std::string Text;
    std::string Caption;
    std::uint32_t Flags = 0;
    TWindowHandle Owner = 0;
};

using TMsgBoxHandler = std::function<int(const TMessage&)>;

// The default owner of message boxes; 0 until the main window stores its own handle.
extern TWindowHandle MainWindowHandle;

// Shows a message through the installed handler and returns the pressed button (IDOK without one).
// An Owner of 0 means MainWindowHandle.
int MsgBox(const std::string& text, const std::string& caption, std::uint32_t flags, TWindowHandle owner = 0);
// Shows a message made beforehand, as MsgBox shows its parts.
int ShowMessage(const TMessage& message);
// Installs Handler and returns the previous one.
TMsgBoxHandler SetMsgBoxHandler(TMsgBoxHandler handler);
