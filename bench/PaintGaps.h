// What a user sees of a long open: every paint of the window noted with the progress caption on show
// then, so that a benchmark can tell how long each phase showed and the longest stretch without a paint.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <vector>

class QProgressBar;
class QWidget;

class TPaintGaps : public QObject {
public:
    // Notes the paints of Window and its children; Bar's caption tells the phase.
    TPaintGaps(QWidget& window, const QProgressBar& bar);
    ~TPaintGaps() override;

    // Forgets the paints so far; times count from now.
    void Start();
    // One line per phase (its caption, how long it showed, the longest gap between paints within it),
    // then the longest gap of all and the phase it ended in.
    void Print() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TPaint {
        qint64 AtNs;
        QString Caption;
    };
    QWidget& FWindow;
    const QProgressBar& FBar;
    QElapsedTimer FClock;
    std::vector<TPaint> FPaints;
};
