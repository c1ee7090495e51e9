// The built-in application icon: every size is present and drawn at its own size, not scaled from another.
#include "AppIcon.h"

#include <QImage>
#include <QPixmap>
#include <QtTest>

class AppIconTest : public QObject {
    Q_OBJECT

private slots:
    void holdsEverySizeAtItsOwnSize() {
        const QIcon icon = MainIcon();
        QVERIFY(!icon.isNull());
        QList<QSize> expected;
        for (const int size : MAIN_ICON_SIZES)
            expected.append(QSize(size, size));
        QCOMPARE(icon.availableSizes(), expected);
        for (const int size : MAIN_ICON_SIZES) {
            const QString name = QStringLiteral(":/icons/chunkwell-%1.png").arg(size);
            const QImage picture(name);
            QVERIFY2(!picture.isNull(), qPrintable(name));
            QCOMPARE(picture.size(), QSize(size, size));
            // The picture Qt hands out for this size is the file itself, not a rescale of another one.
            // Pixmaps hold premultiplied colours, so both sides are compared in that form.
            QCOMPARE(
                icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        }
    }

    void isOpaqueInsideAndTransparentAtTheCorners() {
        // The drawing's rounded frame leaves the corners clear and fills the middle; a blank or
        // mis-rendered picture fails here.
        for (const int size : MAIN_ICON_SIZES) {
            const QImage picture = QImage(QStringLiteral(":/icons/chunkwell-%1.png").arg(size))
                                       .convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(qAlpha(picture.pixel(0, 0)), 0);
            QCOMPARE(qAlpha(picture.pixel(size / 2, size / 2)), 255);
        }
    }
};

QTEST_MAIN(AppIconTest)
#include "AppIconTest.moc"
