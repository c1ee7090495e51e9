// data/readme.txt, which the About box opens and which is installed beside the programs, against the
// programs it describes: it names every item of the window's menus with the menu that holds it, every key
// of those items, and every option of the tools, so that none goes undescribed.
#include "DumpOptions.h"
#include "EditOptions.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>

#ifdef CHUNKWELL_GUI
#include "MainMenus.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#endif

namespace {

// readme.txt with each run of blanks and line breaks as one blank, so that a name may break a line.
std::string ReadmeText() {
    std::ifstream file(CHUNKWELL_DATA_DIR "/readme.txt");
    std::ostringstream words;
    for (std::string word; file >> word;)
        words << word << ' ';
    return words.str();
}

bool PartOfAName(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '+';
}

// True when Text holds Name, not as a part of a longer name ("--padding" in "--no-padding", "F1" in
// "Shift+F10").
bool Names(const std::string& text, const std::string& name) {
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        const std::size_t end = at + name.size();
        if ((at == 0 || !PartOfAName(text[at - 1])) && (end == text.size() || !PartOfAName(text[end])))
            return true;
    }
    return false;
}

TEST(ReadmeText, NamesEveryOptionOfTheTools) {
    const std::string readme = ReadmeText();
    ASSERT_NE(readme, "") << "readme.txt cannot be read";
    for (const auto& [tool, options] : {std::pair{"chunkwell-dump", HelpLines(DumpOptionTable())},
                                        std::pair{"chunkwell-edit", HelpLines(EditOptionTable())}}) {
        EXPECT_TRUE(Names(readme, tool));
        for (const TOptionHelp& option : options)
            EXPECT_TRUE(Names(readme, option.Name)) << tool << ' ' << option.Name;
    }
}

#ifdef CHUNKWELL_GUI
// An item's text as the menu shows it: without the & that marks its access key.
std::string Shown(const QString& text) {
    return QString(text).remove(QLatin1Char('&')).toStdString();
}

void ExpectNamesItsKeys(const std::string& readme, const QAction& item) {
    for (const QKeySequence& key : item.shortcuts())
        EXPECT_TRUE(Names(readme, key.toString(QKeySequence::PortableText).toStdString()))
            << "the key " << key.toString().toStdString() << " of " << Shown(item.text());
}

TEST(ReadmeText, NamesEveryMenuItemWithItsMenuAndKeys) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "test_docs";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    QMainWindow window;
    QWidget tree;
    QWidget hexPane;
    const TMainMenus menus(window, tree, hexPane);
    const std::string readme = ReadmeText();

    std::size_t items = 0;
    for (const QAction* menuAction : window.menuBar()->actions()) {
        const std::string menu = Shown(menuAction->text());
        for (const QAction* item : menuAction->menu()->actions()) {
            if (item->isSeparator())
                continue;
            ++items;
            // "Main / Open File...": the way readme.txt leads to an item.
            const std::string path = menu + " / " + Shown(item->text());
            EXPECT_NE(readme.find(path), std::string::npos) << path;
            ExpectNamesItsKeys(readme, *item);
        }
    }
    for (const QAction* item : menus.PopupMenu1()->actions()) {
        if (item->isSeparator())
            continue;
        ++items;
        EXPECT_NE(readme.find(Shown(item->text())), std::string::npos) << Shown(item->text());
        ExpectNamesItsKeys(readme, *item);
    }
    EXPECT_GE(items, MENU_ITEM_COUNT) << "every item the commands know is built";
}
#endif

} // namespace
