// The one road of every message the program shows. The GUI installs a handler that shows a real
// message box, the dump tool one that prints, tests one that records.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// A message's flags: one set of buttons (OK alone when none is given) and one icon.
inline constexpr std::uint32_t MB_YESNO = 4;
inline constexpr std::uint32_t MB_TYPEMASK = 0x0F;
inline constexpr std::uint32_t MB_ICONERROR = 16;
inline constexpr std::uint32_t MB_ICONWARNING = 48;
inline constexpr std::uint32_t MB_ICONINFORMATION = 64;
inline constexpr std::uint32_t MB_ICONMASK = 0xF0;
// With OK and Cancel, the box asks whether to go on; with Yes and No, a question (No the default).
inline constexpr std::uint32_t MB_OKCANCEL = 1;
// The second button (Cancel) is the default: an Enter typed ahead leaves a change that destroys bytes
// unmade. The first is the default without it.
inline constexpr std::uint32_t MB_DEFBUTTON2 = 0x100;
inline constexpr std::uint32_t MB_DEFMASK = 0xF00;
// The pressed button. A question asked where no one can answer (no handler, the dump tool) gets IDOK,
// which is neither Yes nor No: whoever asks must take anything but IDYES as No.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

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
