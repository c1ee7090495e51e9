#include "RecentFilesMenu.h"

#include "FileNames.h"
#include "RecentFiles.h"

#include <QAction>
#include <QMenu>

TRecentFilesMenu::TRecentFilesMenu(QMenu& menu, std::function<void(std::size_t)> chosen)
    : FMenu(menu), FChosen(std::move(chosen)) {
    ShowRecentFiles({});
}

void TRecentFilesMenu::ShowRecentFiles(const std::vector<std::string>& paths) {
    FPaths = paths;
    // Choosing an entry opens its file, which shows a new list while the entry's action is still being
    // triggered: the old actions go once control is back in the event loop.
    for (QAction* action : FMenu.actions()) {
        FMenu.removeAction(action);
        action->deleteLater();
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // Shown as file names are shown, so that a name that is not UTF-8 still reads as far as it can;
        // the entry opens the path's own bytes, which the commands keep.
        QAction* action = FMenu.addAction(ShownPath(RecentFileCaption(i, paths[i])));
        action->setObjectName(QStringLiteral("RecentFile%1").arg(i + 1));
        QObject::connect(action, &QAction::triggered, &FMenu, [this, i] { FChosen(i); });
    }
    FMenu.menuAction()->setEnabled(!paths.empty());
}
