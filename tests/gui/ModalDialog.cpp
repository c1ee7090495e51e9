#include "ModalDialog.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

bool ActivateAndSettle(QWidget& window) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (QApplication::activeWindow() != &window) {
            window.activateWindow();
            (void)QTest::qWaitForWindowActive(&window, 200);
        }
        QTest::qWait(20);
        if (QApplication::activeWindow() == &window)
            return true;
    }
    return false;
}

bool RunOnModalDialog(const QString& objectName, const std::function<void()>& open,
                      const std::function<void(QDialog&)>& act) {
    return RunOnModalDialogIf([&](const QDialog& dialog) { return dialog.objectName() == objectName; }, open,
                              act);
}

bool RunOnModalDialogIf(const std::function<bool(const QDialog&)>& matches, const std::function<void()>& open,
                        const std::function<void(QDialog&)>& act) {
    bool shown = false;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !matches(*dialog))
            return;
        watch.stop();
        shown = true;
        if (!ActivateAndSettle(*dialog))
            qWarning("the dialog did not become active");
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
