// Widget tests drive modal dialogs from a timer, since the call that shows one returns only when it
// closes.
#pragma once

#include <QString>

#include <functional>

class QDialog;

// Calls Open, and runs Act on the modal dialog named ObjectName as soon as it shows; Act must end it (a
// dialog Act leaves open is rejected, with a warning). True when the dialog showed.
bool RunOnModalDialog(const QString& objectName, const std::function<void()>& open,
                      const std::function<void(QDialog&)>& act);
