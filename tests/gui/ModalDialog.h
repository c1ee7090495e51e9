// Widget tests drive modal dialogs from a timer, since the call that shows one returns only when it
// closes.
#pragma once

#include <QString>

#include <functional>

class QDialog;
class QWidget;

// Makes Window the active window and lets the activation requests still pending arrive: on the offscreen
// platform activation is asynchronous, and a request made earlier could otherwise take the activation
// from a dialog after it opened. True when Window is active at the end.
bool ActivateAndSettle(QWidget& window);

// Calls Open, and runs Act on the modal dialog named ObjectName as soon as it shows and is active; Act must
// end it (a dialog Act leaves open is rejected, with a warning). True when the dialog showed.
bool RunOnModalDialog(const QString& objectName, const std::function<void()>& open,
                      const std::function<void(QDialog&)>& act);
// The same for the first modal dialog that Matches, for dialogs with no object name of their own, such as
// those Qt's static functions build.
bool RunOnModalDialogIf(const std::function<bool(const QDialog&)>& matches, const std::function<void()>& open,
                        const std::function<void(QDialog&)>& act);
