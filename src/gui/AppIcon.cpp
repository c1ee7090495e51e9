#include "AppIcon.h"

#include <QString>

QIcon MainIcon() {
    QIcon icon;
    for (const int size : MAIN_ICON_SIZES)
        icon.addFile(QStringLiteral(":/icons/chunkwell-%1.png").arg(size), QSize(size, size));
    return icon;
}
