// chunkwell: the main window on the file named by the first argument, if any.
#include "ChunkwellWindow.h"
#include "DesktopServices.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    InstallMessageBoxes();
    TChunkwellWindow window;
    window.Start(QApplication::arguments());
    return QApplication::exec();
}
