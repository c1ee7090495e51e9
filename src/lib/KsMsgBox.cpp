#include "KsMsgBox.h"

#include <utility>

TWindowHandle MainWindowHandle = 0;

namespace {
TMsgBoxHandler& Handler() {
    static TMsgBoxHandler handler;
    return handler;
}
} // namespace

int MsgBox(const std::string& text, const std::string& caption, std::uint32_t flags, TWindowHandle owner) {
    if (owner == 0)
        owner = MainWindowHandle;
    const TMsgBoxHandler& handler = Handler();
    return handler ? handler(TMessage{text, caption, flags, owner}) : IDOK;
}

TMsgBoxHandler SetMsgBoxHandler(TMsgBoxHandler handler) {
    return std::exchange(Handler(), std::move(handler));
}

int ShowMessage(const TMessage& message) {
    return MsgBox(message.Text, message.Caption, message.Flags, message.Owner);
}
