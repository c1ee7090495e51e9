// The entries of the Main menu's Recent Files submenu, one action per file, rebuilt whenever the
// commands show a new list.
#pragma once

#include "WindowServices.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class QMenu;

class TRecentFilesMenu : public IRecentFilesMenu {
public:
    // Chosen gets the index (from 0) of the entry the user picked. The submenu starts empty and
    // disabled.
    TRecentFilesMenu(QMenu& menu, std::function<void(std::size_t)> chosen);

    void ShowRecentFiles(const std::vector<std::string>& paths) override;
    // The paths the entries show, as the commands gave them.
    [[nodiscard]] const std::vector<std::string>& Paths() const { return FPaths; }

private:
    QMenu& FMenu;
    std::function<void(std::size_t)> FChosen;
    std::vector<std::string> FPaths;
};
