// The About box: the program's name, credits, two links and the build date, with a Readme button that
// opens the read-me or the change log lying among the program's data files.
#pragma once

#include "DesignScale.h"
#include "ProgramVersion.h"

#include <QDialog>
#include <QLabel>

#include <cstdint>
#include <string>

class QFrame;
class QIcon;
class QPushButton;
class QUrl;

// Hands a document, a web address or a mail link to the program the desktop associates with it.
class IShellOpen {
public:
    virtual ~IShellOpen() = default;
    // Whether the desktop could open it is not reported: the box has nothing to say about it.
    virtual void Open(const QUrl& target) = 0;
};

class TQtShellOpen : public IShellOpen {
public:
    void Open(const QUrl& target) override;
};

// The date in the long date format of the user's locale.
[[nodiscard]] std::string LongDateText(const TBuildDate& date);
// VersionText with the user's locale: "13.02.02", or the long build date ("" for a day that does not exist).
[[nodiscard]] std::string VersionText(std::uint32_t version, bool asVersion);

// A label that reports a single left click (press and release on it) with the modifiers held at the
// release. The second click of a double click is not reported, so a double click opens one window.
class TClickLabel : public QLabel {
    Q_OBJECT

public:
    explicit TClickLabel(QWidget* parent);

signals:
    void Clicked(Qt::KeyboardModifiers modifiers);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool FPressed = false;
};

class TAboutBox : public QDialog {
    Q_OBJECT

public:
    // Version: the packed build number whose date is shown. DataDir: where readme.txt and
    // changelog.txt lie, with a trailing separator. Shell receives every link and file to open; the box
    // stays open after each.
    TAboutBox(QWidget* owner, std::uint32_t version, const std::string& name, const QIcon& icon,
              IShellOpen& shell, std::string dataDir);

    [[nodiscard]] TClickLabel* Icon_Image() const { return FIcon; }
    [[nodiscard]] QLabel* Name_Label() const { return FName; }
    [[nodiscard]] QLabel* Credits_Label() const { return FCredits; }
    [[nodiscard]] TClickLabel* Mail_Link() const { return FMail; }
    [[nodiscard]] TClickLabel* Web_Link() const { return FWeb; }
    [[nodiscard]] QLabel* Date_Label() const { return FDate; }
    [[nodiscard]] QPushButton* Readme_Btn() const { return FReadme; }
    [[nodiscard]] QPushButton* Close_Btn() const { return FClose; }

private:
    // The layout is given in dialog units of an 8-point Tahoma dialog; these turn them into pixels.
    [[nodiscard]] int DluX(int units) const;
    [[nodiscard]] int DluY(int units) const;
    [[nodiscard]] QRect DluRect(int left, int top, int width, int height) const;
    static void SetUpLabel(QLabel& label, const QRect& bounds, const QString& text, const QColor& colour);
    void OpenDataFile(bool readme);

    IShellOpen& FShell;
    std::string FDataDir;
    TDesignScale FScale;
    TClickLabel* FIcon = nullptr;
    QLabel* FName = nullptr;
    QLabel* FCredits = nullptr;
    TClickLabel* FMail = nullptr;
    TClickLabel* FWeb = nullptr;
    QLabel* FDate = nullptr;
    QFrame* FLine = nullptr;
    QWidget* FBand = nullptr;
    QPushButton* FReadme = nullptr;
    QPushButton* FClose = nullptr;
};

// Shows the About box modally over Owner and returns when it is closed (Close, Esc or the close box).
// Version: the packed build number; Name: the program's name for the caption and the title line; Icon:
// the program's icon, shown at the top left and clickable. Files are opened from DataDir().
void ShowAboutBox(QWidget* owner, std::uint32_t version, const std::string& name, const QIcon& icon,
                  IShellOpen& shell);
