#include "DesktopServices.h"

#include "FontDescriptions.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFontDialog>
#include <QGuiApplication>
#include <QMessageBox>

namespace {

QString FromLocal(const std::string& text) {
    return QString::fromLocal8Bit(text);
}

} // namespace

void InstallMessageBoxes() {
    SetMsgBoxHandler([](const TMessage& message) {
        QString text = FromLocal(message.Text);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const QMessageBox::Icon icon =
            message.Flags == MB_ICONWARNING ? QMessageBox::Warning : QMessageBox::Critical;
        QMessageBox box(icon, FromLocal(message.Caption), text, QMessageBox::Ok,
                        QWidget::find(static_cast<WId>(message.Owner)));
        box.exec();
        return IDOK;
    });
}

QStringList QtNameFilters(const std::vector<TFileFilter>& filters) {
    QStringList names;
    for (const TFileFilter& filter : filters) {
        QString patterns = FromLocal(filter.Pattern);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        names.append(FromLocal(filter.Description) + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return names;
}

bool TQtClipboard::CopyText(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(FromLocal(text));
    return true;
}

std::optional<std::string> TQtOpenDialog::Run(const TKsFileDialog& dialog) {
    QFileDialog box(&FOwner, FromLocal(dialog.FTitle), FromLocal(dialog.FInitialDir));
    box.setFileMode(QFileDialog::ExistingFile);
    box.setAcceptMode(QFileDialog::AcceptOpen);
    box.setOption(QFileDialog::HideNameFilterDetails);
    const QStringList names = QtNameFilters(dialog.Filters());
    box.setNameFilters(names);
    const int entry = std::max(dialog.FFilterIndex, 1) - 1;
    if (entry < names.size())
        box.selectNameFilter(names[entry]);
    if (!dialog.FFileName.empty())
        box.selectFile(FromLocal(dialog.FFileName));
    if (!dialog.FDefaultExt.empty())
        box.setDefaultSuffix(FromLocal(dialog.FDefaultExt));
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return std::nullopt;
    return box.selectedFiles().front().toLocal8Bit().toStdString();
}

std::optional<std::string> TQtFontDialog::Choose(const std::string& current) {
    bool chosen = false;
    const QFont font =
        QFontDialog::getFont(&chosen, StringToFont(current), &FOwner, QStringLiteral("Tree Font"));
    if (!chosen)
        return std::nullopt;
    return FontToString(font);
}
