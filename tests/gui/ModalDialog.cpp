#include "ModalDialog.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

bool RunOnModalDialog(const QString& objectName, const std::function<void()>& open,
                      const std::function<void(QDialog&)>& act) {
    bool shown = false;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != objectName)
            return;
        watch.stop();
        shown = true;
        act(*dialog);
        // A step that went wrong must fail the test, not leave the dialog waiting for ever.
        if (dialog->isVisible()) {
            qWarning("the dialog was left open");
            dialog->reject();
        }
    });
    watch.start();
    open();
    return shown;
}
