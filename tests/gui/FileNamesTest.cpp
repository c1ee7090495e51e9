// File names that are not valid UTF-8 on their way through Qt: addresses and decoded paths back to the
// bytes of the file they name.
#include "FileNames.h"
#include "GuiFiles.h"

#include <QUrl>
#include <QtTest>

#include <sys/stat.h>

class FileNamesTest : public QObject {
    Q_OBJECT

private:
    static QString Decoded(const std::string& path) {
        return QFile::decodeName(QByteArray::fromStdString(path));
    }

    TTempDir FDir;

private slots:
    void decodedPathsGetTheirBytesBack_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("found");
        QTest::newRow("UTF-8") << QByteArray("caf\xC3\xA9.wav") << QByteArray("caf\xC3\xA9.wav");
        QTest::newRow("Latin-1") << QByteArray(NOT_UTF8_NAME) << QByteArray(NOT_UTF8_NAME);
        QTest::newRow("in a directory that is not UTF-8") << QByteArray("d\xEF"
                                                                        "r/n\xE9"
                                                                        "ant.wav")
                                                          << QByteArray("d\xEF"
                                                                        "r/n\xE9"
                                                                        "ant.wav");
        // "tw\xE8s" and "tw\xE9s" both decode to "tw\uFFFDs": neither is taken.
        QTest::newRow("two names decoding alike")
            << QByteArray("tw\xE8s.wav") << QByteArray("tw\xEF\xBF\xBDs.wav");
        QTest::newRow("nothing of that name")
            << QByteArray("gone\xFF.wav") << QByteArray("gone\xEF\xBF\xBD.wav");
    }

    void decodedPathsGetTheirBytesBack() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, found);
        for (const char* file : {NOT_UTF8_NAME, "caf\xC3\xA9.wav", "tw\xE8s.wav", "tw\xE9s.wav"})
            FDir.Write(file, SmallWave());
        mkdir(FDir.File("d\xEF"
                        "r")
                  .c_str(),
              0700);
        FDir.Write("d\xEF"
                   "r/n\xE9"
                   "ant.wav",
                   SmallWave());

        const std::string path = FDir.File(name.toStdString());
        QCOMPARE(ExistingPathBytes(Decoded(path)), FDir.File(found.toStdString()));
        // A file: address of the decoded path, as Qt's own dialog gives it, comes back the same way.
        QCOMPARE(LocalFileBytes(QUrl::fromLocalFile(Decoded(path))), FDir.File(found.toStdString()));
    }

    void addressesKeepTheirEscapedBytes() {
        const std::string path = FDir.Write(NOT_UTF8_NAME, SmallWave());
        const QUrl url =
            QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"));
        QCOMPARE(LocalFileBytes(url), path);
        QCOMPARE(LocalFileBytes(QUrl(QStringLiteral("https://example.org/a.wav"))), std::string());
    }
};

QTEST_MAIN(FileNamesTest)
#include "FileNamesTest.moc"
