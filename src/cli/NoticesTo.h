// Message boxes of a command-line tool: the scan's notices must never wait for a button, so for as long
// as one of these lives they go to an error stream, one line each.
#pragma once

#include "KsMsgBox.h"
#include "ToolSupport.h"

#include <ostream>
#include <utility>

class TNoticesTo {
public:
    explicit TNoticesTo(std::ostream& err)
        : FPrevious(SetMsgBoxHandler([&err](const TMessage& message) {
              err << message.Caption << ": " << WithPlainLineBreaks(message.Text) << '\n';
              return IDOK;
          })) {}
    ~TNoticesTo() { SetMsgBoxHandler(std::move(FPrevious)); }
    TNoticesTo(const TNoticesTo&) = delete;
    TNoticesTo& operator=(const TNoticesTo&) = delete;

private:
    TMsgBoxHandler FPrevious;
};
