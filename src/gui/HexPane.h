// The hex pane beside the tree: the bytes of the selected node, sixteen a row. It paints only the rows in
// view and asks the rows model (THexRows) only for those, so that scrolling a chunk of gigabytes costs
// what scrolling a small one does. A click on a byte asks for the node that holds it; dragging or a
// Shift+click selects bytes, which Ctrl+C copies as hexadecimal text. The keyboard moves a byte cursor
// (arrows, Page Up/Down, Home/End of the row, Ctrl+Home/End of the range; Shift selects) and Enter asks
// for the node under it. Given a typing handler, digits typed in the hexadecimal column and characters
// typed in the text column (a click chooses the column; Tab goes from the hexadecimal column to the text
// column, and from that one on out of the pane) overwrite the bytes under the cursor; Esc,
// Enter, a move of the cursor and the keyboard going to another part of the window end the run.
#pragma once

#include "ByteTyping.h"
#include "HexRows.h"

#include <QAbstractScrollArea>

#include <cstdint>
#include <optional>

class THexPane : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit THexPane(QWidget* parent = nullptr);

    // Shows Source's bytes. A new range scrolls to its focus and drops the selection; the same range
    // again (a rescan, or a field of the chunk on show) keeps the scroll position and scrolls only to
    // bring a new focus into view. While a click is answered (ByteClicked), the clicked byte stays where
    // it is on screen and stays selected.
    void ShowSource(THexSource source);
    [[nodiscard]] const THexRows& Rows() const { return FRows; }
    // Selects the byte at Offset, when the range on show holds it, and scrolls it into the middle of
    // the view unless it is in view already.
    void ShowByte(std::uint64_t offset);

    [[nodiscard]] std::uint64_t TopRow() const { return FTopRow; }
    void SetTopRow(std::uint64_t row);
    // Whole rows that fit in the view.
    [[nodiscard]] std::uint64_t PageRows() const;
    [[nodiscard]] std::optional<TByteSpan> Selection() const;
    // Puts the selected bytes on the clipboard as hexadecimal text ("52 49 46 46").
    void CopySelection();
    // Where typed keys go; none (at first) leaves the pane read-only.
    void SetTyping(IByteTyping* typing) { FTyping = typing; }
    // Typing overwrites bytes (Edit / Overwrite Bytes): the pane's frame shows it in its own colour,
    // with or without the keyboard.
    void ShowOverwriting(bool on);
    [[nodiscard]] bool ShowsOverwriting() const { return FOverwriting; }
    // The frame's colour while typing overwrites bytes.
    [[nodiscard]] QColor OverwritingFrame() const;
    // Whether typing goes to the text column rather than the hexadecimal one.
    [[nodiscard]] bool TypingInText() const { return FTextColumn; }

    // Where a byte's hexadecimal cell is drawn, in viewport coordinates, while it is in view.
    [[nodiscard]] std::optional<QPoint> CellCentre(std::uint64_t offset) const;
    // The background a kind of byte is drawn on.
    [[nodiscard]] QColor Background(THexByteKind kind) const;
    // The background of a byte that differs from its counterpart (THexCell::Differs).
    [[nodiscard]] QColor DifferingBackground() const;
    // All rows painted since the pane was made.
    [[nodiscard]] std::uint64_t RowsPainted() const { return FRowsPainted; }
    // As wide as a row of eight offset digits needs.
    [[nodiscard]] QSize sizeHint() const override;

signals:
    // A byte was clicked (without Shift): the tree should select the node that holds it.
    void ByteClicked(std::uint64_t offset);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    [[nodiscard]] std::uint64_t MaxTopRow() const;
    // The byte under the keyboard's cursor: the selection's moving end, or before any the node's first
    // byte or the first byte in view.
    [[nodiscard]] std::uint64_t Caret() const;
    // Where a cursor key takes the caret, within the range on show; nothing for another key or range.
    [[nodiscard]] std::optional<std::uint64_t> CaretTarget(int key, Qt::KeyboardModifiers modifiers) const;
    // Puts the caret on Offset, selecting from the anchor with Extend, and scrolls it into view.
    void MoveCaret(std::uint64_t offset, bool extend);
    void ScrollCaretIntoView();
    // Types the event's text over the bytes from the caret on; false for a key that types nothing.
    bool TypeKey(const QKeyEvent& event);
    // Ends the run of typing. A rescan it brings shows the node anew; the cursor and the selection stay.
    void EndTyping();
    // Puts back a cursor and selection that a rescan dropped, where the range on show still holds them.
    void KeepCaret(std::optional<std::uint64_t> anchor, std::uint64_t caret, TByteSpan shownSpan,
                   std::uint64_t topRow);
    // Emits ByteClicked for Offset, the byte's row kept on screen while the answer changes the range.
    void AskForNodeAt(std::uint64_t offset);
    // The pane's frame, while the pane has the keyboard or typing overwrites bytes.
    void PaintFrame(QPainter& painter) const;
    // The caret's outline, while the pane has the keyboard.
    void PaintCaret(QPainter& painter) const;
    // The offset under a viewport point; with Nearest, the nearest byte of the range when the point is
    // beside the cells.
    [[nodiscard]] std::optional<std::uint64_t> OffsetAt(const QPoint& point, bool nearest) const;
    void UpdateScrollBars();
    void FollowScrollBar(int value);
    void UpdateMetrics();
    void PaintRow(QPainter& painter, const THexRow& row, int top) const;
    // Where a character column starts in the viewport, and the whole pixels Columns take.
    [[nodiscard]] qreal ColumnX(unsigned column) const;
    [[nodiscard]] int PixelWidth(unsigned columns) const;

    THexRows FRows;
    IByteTyping* FTyping = nullptr;
    bool FTextColumn = false;
    bool FOverwriting = false;
    std::uint64_t FTopRow = 0;
    std::optional<std::uint64_t> FAnchor;
    std::uint64_t FCaret = 0;
    bool FDragging = false;
    // Set while ByteClicked is answered: the clicked byte's row on screen, to be kept.
    std::optional<std::int64_t> FClickedScreenRow;
    // The scroll bar's range is an int: beyond it, its values stand for fractions of the rows.
    bool FScaledScrollBar = false;
    bool FSyncingScrollBar = false;
    int FWheelDelta = 0;
    // Fractional, as the glyphs advance: whole pixels would drift from the text drawn in runs.
    qreal FCharWidth = 8;
    int FLineHeight = 16;
    int FAscent = 12;
    std::uint64_t FRowsPainted = 0;
};
