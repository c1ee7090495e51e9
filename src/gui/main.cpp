// chunkwell: the main window on the file named by the first argument, if any.
#include "AppIcon.h"
#include "ChunkwellWindow.h"
#include "DesktopServices.h"
#include "KsInterruptedWrites.h"

#include <QApplication>

#include <csignal>

#include <string>
#include <vector>

int main(int argc, char** argv) {
    // A new version that meets a file-size limit fails its write with EFBIG, which is reported, and its
    // temporary file is removed; the signal's default would end the program and leave that file behind.
    std::signal(SIGXFSZ, SIG_IGN);
    // A new version under a temporary name (a folder without unnamed files) goes when the window is
    // interrupted, terminated or hung up on.
    RemoveTemporaryOnSignals();
    QApplication application(argc, argv);
    // Names the user's configuration directory (~/.config/Chunkwell) of an installed program.
    QApplication::setApplicationName(QStringLiteral("Chunkwell"));
    QApplication::setWindowIcon(MainIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("chunkwell"));
    InstallMessageBoxes();
    TChunkwellWindow window;
    // From argv, which QApplication has stripped of its own options: QApplication::arguments() decodes
    // the bytes, and a file name that is not valid UTF-8 would no longer name its file.
    window.Start(std::vector<std::string>(argv, argv + argc));
    return QApplication::exec();
}
