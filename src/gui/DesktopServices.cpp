#include "DesktopServices.h"

#include "FileNames.h"
#include "FontDescriptions.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

namespace {

// Qt centres a box over its owner, also over one that has not appeared yet, which gives the user nothing
// to relate the box to: such a box is centred on the screen instead.
class TMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        const QWidget* owner = parentWidget();
        if (!owner || owner->isVisible())
            return;
        if (const QScreen* screen = owner->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
};

// Shows Qt's file dialog as Dialog describes it; the chosen path, or nothing when cancelled.
std::optional<std::string> RunFileDialog(QWidget& owner, const TKsFileDialog& dialog,
                                         QFileDialog::AcceptMode mode) {
    QFileDialog box(&owner, QString::fromUtf8(dialog.FTitle), ShownPath(dialog.FInitialDir));
    const bool save = mode == QFileDialog::AcceptSave;
    box.setObjectName(save ? QStringLiteral("SaveDialog") : QStringLiteral("OpenDialog"));
    box.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    box.setAcceptMode(mode);
    box.setOption(QFileDialog::HideNameFilterDetails);
    const QStringList names = QtNameFilters(dialog.Filters());
    box.setNameFilters(names);
    const int entry = std::max(dialog.FFilterIndex, 1) - 1;
    if (entry < names.size())
        box.selectNameFilter(names[entry]);
    if (!dialog.FFileName.empty())
        box.selectFile(ShownPath(dialog.FFileName));
    if (!dialog.FDefaultExt.empty())
        box.setDefaultSuffix(QString::fromUtf8(dialog.FDefaultExt));
    if (box.exec() != QDialog::Accepted || box.selectedUrls().isEmpty())
        return std::nullopt;
    // From the address: a dialog of the desktop's gives it with the name's bytes escaped.
    return LocalFileBytes(box.selectedUrls().front());
}

} // namespace

void InstallMessageBoxes() {
    SetMsgBoxHandler([](const TMessage& message) {
        QString text = QString::fromUtf8(message.Text);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const std::uint32_t shownIcon = message.Flags & MB_ICONMASK;
        const QMessageBox::Icon icon = shownIcon == MB_ICONWARNING       ? QMessageBox::Warning
                                       : shownIcon == MB_ICONINFORMATION ? QMessageBox::Information
                                                                         : QMessageBox::Critical;
        const std::uint32_t buttons = message.Flags & MB_TYPEMASK;
        const bool question = buttons == MB_YESNO;
        const bool asks = buttons == MB_OKCANCEL;
        TMessageBox box(icon, QString::fromUtf8(message.Caption), text,
                        question ? QMessageBox::Yes | QMessageBox::No
                        : asks   ? QMessageBox::Ok | QMessageBox::Cancel
                                 : QMessageBox::Ok,
                        QWidget::find(static_cast<WId>(message.Owner)));
        // A question put before a change to the file is answered No by an Enter typed ahead, and so is
        // the confirmation of a change that destroys bytes.
        if (question)
            box.setDefaultButton(QMessageBox::No);
        else if (asks)
            box.setDefaultButton((message.Flags & MB_DEFMASK) == MB_DEFBUTTON2 ? QMessageBox::Cancel
                                                                               : QMessageBox::Ok);
        const int pressed = box.exec();
        if (question)
            return pressed == QMessageBox::Yes ? IDYES : IDNO;
        return asks && pressed != QMessageBox::Ok ? IDCANCEL : IDOK;
    });
}

QStringList QtNameFilters(const std::vector<TFileFilter>& filters) {
    QStringList names;
    for (const TFileFilter& filter : filters) {
        QStringList patterns = QString::fromUtf8(filter.Pattern).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // "*.*" means every file; to Qt it means the names with a dot.
        for (QString& pattern : patterns)
            if (pattern == QStringLiteral("*.*"))
                pattern = QStringLiteral("*");
        names.append(QString::fromUtf8(filter.Description) + QStringLiteral(" (") +
                     patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    return names;
}

bool TQtClipboard::CopyText(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(QString::fromUtf8(text));
    return true;
}

std::optional<std::string> TQtOpenDialog::Run(const TKsFileDialog& dialog) {
    const std::optional<std::string> path = RunFileDialog(FOwner, dialog, QFileDialog::AcceptOpen);
    if (!path || !MayScan(*path))
        return std::nullopt;
    return path;
}

std::optional<std::string> TQtSaveDialog::Run(const TKsFileDialog& dialog) {
    return RunFileDialog(FOwner, dialog, QFileDialog::AcceptSave);
}

std::optional<std::string> TQtFontDialog::Choose(const std::string& current) {
    // The dialog starts on the face the tree shows: a stored face that is not installed falls back to a
    // fixed-pitch one there, and an OK without a change must keep that one, not Qt's first face.
    QFont requested = StringToFont(current);
    requested.setStyleHint(QFont::TypeWriter);
    const QFontInfo shown(requested);
    QFont start = requested;
    start.setFamily(shown.family());
    start.setStyleHint(QFont::AnyStyle);
    // Named as the face names its styles ("Book", not Qt's "Normal"), and in points: the dialog picks its
    // first style ("Oblique") for a name it does not list, and a size in pixels it rounds.
    start.setStyleName(shown.styleName());
    start.setPointSizeF(shown.pointSizeF());
    QFontDialog dialog(&FOwner);
    dialog.setWindowTitle(QStringLiteral("Tree Font"));
    // The labels are columns: while the tree shows a fixed-pitch face only such faces are offered. The
    // dialog lists its faces when the font is set, so the option goes first.
    dialog.setOption(QFontDialog::MonospacedFonts, shown.fixedPitch());
    dialog.setCurrentFont(start);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return FontToString(dialog.selectedFont());
}
