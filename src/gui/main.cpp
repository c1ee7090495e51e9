// chunkwell: the main window on the file named by the first argument, if any.
#include "AppIcon.h"
#include "ChunkwellWindow.h"
#include "DesktopServices.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // Names the user's configuration directory (~/.config/Chunkwell) of an installed program.
    QApplication::setApplicationName(QStringLiteral("Chunkwell"));
    QApplication::setWindowIcon(MainIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("chunkwell"));
    InstallMessageBoxes();
    TChunkwellWindow window;
    window.Start(QApplication::arguments());
    return QApplication::exec();
}
