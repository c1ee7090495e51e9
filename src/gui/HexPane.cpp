#include "HexPane.h"

#include "ColourBlend.h"
#include "CompareColours.h"
#include "KsMsgBox.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// The scroll bar's largest range; longer row counts are mapped onto it.
constexpr int SCROLL_RANGE = 1 << 30;
constexpr int MARGIN = 4;
constexpr int WHEEL_ROWS = 3;

// Screen rows as a signed count: a row above the view is negative.
std::int64_t Signed(std::uint64_t value) {
    return static_cast<std::int64_t>(std::min<std::uint64_t>(value, INT64_MAX));
}

} // namespace

THexPane::THexPane(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("HexPane"));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &THexPane::FollowScrollBar);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    UpdateMetrics();
}

void THexPane::ShowSource(THexSource source) {
    // A click answered by a node inside the range on show (a chunk clicked in the whole file) keeps the
    // range, marked as that node: the rows under the mouse stay where they are.
    const TByteSpan& shownSpan = FRows.Source().Span;
    if (FClickedScreenRow && source.FileName == FRows.Source().FileName &&
        source.Span.Begin >= shownSpan.Begin && source.Span.End <= shownSpan.End &&
        source.Span.Begin < source.Span.End)
        source.Span = shownSpan;
    const bool sameRange = source.FileName == FRows.Source().FileName &&
                           source.Span.Begin == FRows.Source().Span.Begin &&
                           source.Span.End == FRows.Source().Span.End;
    const bool newFocus = source.Focus != FRows.Source().Focus;
    FRows = THexRows(std::move(source));
    const TByteSpan& span = FRows.Source().Span;
    const std::uint64_t focusRow = FRows.RowOf(FRows.Source().Focus);
    if (FClickedScreenRow) {
        if (FAnchor && span.Contains(*FAnchor)) {
            const std::int64_t top = Signed(FRows.RowOf(*FAnchor)) - *FClickedScreenRow;
            FTopRow = static_cast<std::uint64_t>(std::max<std::int64_t>(0, top));
        } else {
            FAnchor.reset();
        }
    } else if (!sameRange) {
        FAnchor.reset();
        FTopRow = focusRow < PageRows() ? 0 : focusRow - PageRows() / 2;
    } else if (newFocus && (focusRow < FTopRow || focusRow >= FTopRow + PageRows())) {
        FTopRow = focusRow - std::min(focusRow, PageRows() / 2);
    }
    FTopRow = std::min(FTopRow, MaxTopRow());
    UpdateScrollBars();
    viewport()->update();
}

void THexPane::ShowByte(std::uint64_t offset) {
    if (!FRows.Source().Span.Contains(offset))
        return;
    FAnchor = FCaret = offset;
    const std::uint64_t row = FRows.RowOf(offset);
    if (row < FTopRow || row >= FTopRow + PageRows())
        FTopRow = std::min(row - std::min(row, PageRows() / 2), MaxTopRow());
    UpdateScrollBars();
    viewport()->update();
}

QSize THexPane::sizeHint() const {
    const int row = 2 * MARGIN + PixelWidth(THexLayout{}.Width());
    return {row + verticalScrollBar()->sizeHint().width() + 2 * frameWidth(),
            QAbstractScrollArea::sizeHint().height()};
}

std::uint64_t THexPane::PageRows() const {
    return static_cast<std::uint64_t>(std::max(1, viewport()->height() / FLineHeight));
}

std::uint64_t THexPane::MaxTopRow() const {
    const std::uint64_t rows = FRows.RowCount();
    return rows > PageRows() ? rows - PageRows() : 0;
}

void THexPane::SetTopRow(std::uint64_t row) {
    FTopRow = std::min(row, MaxTopRow());
    UpdateScrollBars();
    viewport()->update();
}

void THexPane::UpdateScrollBars() {
    FSyncingScrollBar = true;
    QScrollBar* bar = verticalScrollBar();
    const std::uint64_t maxTop = MaxTopRow();
    FScaledScrollBar = maxTop > static_cast<std::uint64_t>(SCROLL_RANGE);
    if (FScaledScrollBar) {
        const auto scaled = [maxTop](std::uint64_t rows) {
            return static_cast<int>(static_cast<long double>(rows) * SCROLL_RANGE /
                                    static_cast<long double>(maxTop));
        };
        bar->setRange(0, SCROLL_RANGE);
        bar->setPageStep(std::max(1, scaled(PageRows())));
        bar->setValue(scaled(FTopRow));
    } else {
        bar->setRange(0, static_cast<int>(maxTop));
        bar->setPageStep(static_cast<int>(PageRows()));
        bar->setValue(static_cast<int>(FTopRow));
    }
    const int width = 2 * MARGIN + PixelWidth(FRows.Layout().Width());
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(PixelWidth(1));
    FSyncingScrollBar = false;
}

void THexPane::FollowScrollBar(int value) {
    if (FSyncingScrollBar)
        return;
    const std::uint64_t maxTop = MaxTopRow();
    FTopRow = FScaledScrollBar ? static_cast<std::uint64_t>(static_cast<long double>(value) *
                                                            static_cast<long double>(maxTop) / SCROLL_RANGE)
                               : static_cast<std::uint64_t>(value);
    FTopRow = std::min(FTopRow, maxTop);
    viewport()->update();
}

void THexPane::scrollContentsBy(int, int) {
    // The rows are painted from the top row, which the scroll bars' signals set; nothing to move.
    viewport()->update();
}

void THexPane::UpdateMetrics() {
    const QFontMetricsF metrics(font());
    FCharWidth = std::max<qreal>(1, metrics.horizontalAdvance(QLatin1Char('0')));
    FLineHeight = std::max(1, static_cast<int>(std::ceil(metrics.height())));
    FAscent = static_cast<int>(std::round(metrics.ascent()));
}

void THexPane::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        UpdateMetrics();
        updateGeometry();
        SetTopRow(FTopRow);
    }
}

void THexPane::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    SetTopRow(FTopRow);
}

QColor THexPane::Background(THexByteKind kind) const {
    const QColor base = palette().color(QPalette::Base);
    switch (kind) {
    case THexByteKind::HeaderId:
        return Blend(base, QColor(0x2F, 0x7D, 0xE1), 0.30);
    case THexByteKind::HeaderSize:
        return Blend(base, QColor(0x2E, 0xA0, 0x5A), 0.30);
    case THexByteKind::SubType:
        return Blend(base, QColor(0x9B, 0x59, 0xB6), 0.30);
    case THexByteKind::Pad:
        return Blend(base, QColor(0xE6, 0x7E, 0x22), 0.40);
    case THexByteKind::Field:
        return Blend(base, QColor(0xF1, 0xC4, 0x0F), 0.60);
    case THexByteKind::Unreadable:
        return Blend(base, QColor(0xC0, 0x39, 0x2B), 0.15);
    case THexByteKind::Data:
        break;
    }
    return base;
}

QColor THexPane::DifferingBackground() const {
    return DifferingByteBackground(palette().color(QPalette::Base));
}

void THexPane::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setFont(font());
    const std::uint64_t visible = static_cast<std::uint64_t>(viewport()->height() / FLineHeight) + 1;
    const std::vector<THexRow> rows = FRows.Rows(FTopRow, static_cast<std::uint32_t>(visible));
    for (std::size_t k = 0; k < rows.size(); ++k)
        PaintRow(painter, rows[k], static_cast<int>(k) * FLineHeight);
    FRowsPainted += rows.size();
    PaintFrame(painter);
    if (hasFocus())
        PaintCaret(painter);
}

void THexPane::ShowOverwriting(bool on) {
    FOverwriting = on;
    viewport()->update();
}

QColor THexPane::OverwritingFrame() const {
    // A warm red on light and dark palettes alike: the keys now change the file.
    return QColor(0xD0, 0x3A, 0x1E);
}

void THexPane::PaintFrame(QPainter& painter) const {
    if (!FOverwriting && !hasFocus())
        return;
    painter.setBrush(Qt::NoBrush);
    if (FOverwriting) {
        painter.setPen(QPen(OverwritingFrame(), 4));
        painter.drawRect(viewport()->rect().adjusted(2, 2, -2, -2));
    } else {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawRect(viewport()->rect().adjusted(1, 1, -1, -1));
    }
}

void THexPane::PaintCaret(QPainter& painter) const {
    const std::uint64_t caret = Caret();
    if (!FRows.Source().Span.Contains(caret))
        return;
    const std::uint64_t row = FRows.RowOf(caret);
    if (row < FTopRow || row >= FTopRow + PageRows())
        return;
    const THexLayout& layout = FRows.Layout();
    const unsigned position = static_cast<unsigned>(caret % HEX_ROW_BYTES);
    const qreal top = static_cast<qreal>(row - FTopRow) * FLineHeight;
    // The column that typing goes to is outlined in full, the other one dotted.
    const QPen typed(palette().color(QPalette::Text), 1);
    QPen other = typed;
    if (FTyping)
        other.setStyle(Qt::DotLine);
    painter.setPen(FTextColumn ? other : typed);
    painter.drawRect(
        QRectF(ColumnX(layout.HexColumn(position)) - 1, top, 2 * FCharWidth + 1, FLineHeight - 1));
    painter.setPen(FTextColumn ? typed : other);
    painter.drawRect(QRectF(ColumnX(layout.TextColumn(position)) - 1, top, FCharWidth + 1, FLineHeight - 1));
}

void THexPane::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void THexPane::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    // A box or a menu in front (the question before a header byte is typed over) leaves the run going;
    // the keyboard going to another part of the window ends it.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        EndTyping();
    viewport()->update();
}

void THexPane::PaintRow(QPainter& painter, const THexRow& row, int top) const {
    const THexLayout& layout = FRows.Layout();
    const auto x = [this](unsigned column) { return ColumnX(column); };
    const int baseline = top + FAscent;
    const QPalette& colours = palette();
    const std::optional<TByteSpan> selection = Selection();
    const std::optional<THalfByte> pending = FTyping ? FTyping->PendingDigit() : std::nullopt;

    painter.setPen(colours.color(QPalette::PlaceholderText));
    painter.drawText(QPointF(x(0), baseline), QString::fromLatin1(row.OffsetText));

    // Cells on a plain background go into two strings drawn at once; the others are drawn one by one
    // over their own background.
    QString hex(static_cast<int>(layout.TextColumn(0) - layout.HexColumn(0)), QLatin1Char(' '));
    QString text(static_cast<int>(HEX_ROW_BYTES), QLatin1Char(' '));
    // One character per position, as the row spells its text column.
    const QString shown = QString::fromUtf8(row.Text());
    for (unsigned k = 0; k < HEX_ROW_BYTES; ++k) {
        if (!row.Present[k])
            continue;
        const THexCell& cell = row.Cells[k];
        const bool selected = selection && selection->Contains(row.Offset + k);
        // A digit typed and not yet written shows in place of the byte's first one, the second one open:
        // a bar drawn just under the baseline, where an underscore's glyph would meet the caret's outline.
        const bool half = pending && pending->Offset == row.Offset + k;
        const QString digits = half ? QString::number(pending->High, 16).toUpper() + QLatin1Char(' ')
                                    : QString::fromLatin1(row.HexText(k));
        const auto markOpenDigit = [&](const QColor& colour) {
            if (half)
                painter.fillRect(QRectF(x(layout.HexColumn(k) + 1), baseline + 1, FCharWidth - 1, 1), colour);
        };
        const QChar character = shown[static_cast<int>(k)];
        if (!selected && cell.Kind == THexByteKind::Data && !cell.Differs) {
            hex.replace(static_cast<int>(layout.HexColumn(k) - layout.HexColumn(0)), 2, digits);
            text[static_cast<int>(k)] = character;
            markOpenDigit(colours.color(QPalette::Text));
            continue;
        }
        // A marked run is one band: the blank after a cell is coloured when the next cell has its colour.
        const bool joinsNext = k + 1 < HEX_ROW_BYTES && row.Present[k + 1] &&
                               row.Cells[k + 1].Kind == cell.Kind &&
                               row.Cells[k + 1].Differs == cell.Differs &&
                               (selection && selection->Contains(row.Offset + k + 1)) == selected;
        // A byte that differs from its counterpart matters more than what part of the chunk it is.
        const QColor background = selected       ? colours.color(QPalette::Highlight)
                                  : cell.Differs ? DifferingBackground()
                                                 : Background(cell.Kind);
        const int hexWidth = static_cast<int>(joinsNext ? layout.HexColumn(k + 1) - layout.HexColumn(k) : 2);
        painter.fillRect(QRectF(x(layout.HexColumn(k)), top, hexWidth * FCharWidth, FLineHeight), background);
        painter.fillRect(QRectF(x(layout.TextColumn(k)), top, FCharWidth, FLineHeight), background);
        painter.setPen(selected                                ? colours.color(QPalette::HighlightedText)
                       : cell.Kind == THexByteKind::Unreadable ? colours.color(QPalette::PlaceholderText)
                                                               : colours.color(QPalette::Text));
        painter.drawText(QPointF(x(layout.HexColumn(k)), baseline), digits);
        painter.drawText(QPointF(x(layout.TextColumn(k)), baseline), QString(character));
        markOpenDigit(painter.pen().color());
    }
    painter.setPen(colours.color(QPalette::Text));
    painter.drawText(QPointF(x(layout.HexColumn(0)), baseline), hex);
    painter.drawText(QPointF(x(layout.TextColumn(0)), baseline), text);
}

std::optional<QPoint> THexPane::CellCentre(std::uint64_t offset) const {
    if (!FRows.Source().Span.Contains(offset))
        return std::nullopt;
    const std::uint64_t row = FRows.RowOf(offset);
    if (row < FTopRow || row >= FTopRow + PageRows())
        return std::nullopt;
    const unsigned position = static_cast<unsigned>(offset % HEX_ROW_BYTES);
    return QPoint(static_cast<int>(std::lround(ColumnX(FRows.Layout().HexColumn(position)) + FCharWidth)),
                  static_cast<int>(row - FTopRow) * FLineHeight + FLineHeight / 2);
}

qreal THexPane::ColumnX(unsigned column) const {
    return MARGIN - horizontalScrollBar()->value() + column * FCharWidth;
}

int THexPane::PixelWidth(unsigned columns) const {
    return static_cast<int>(std::ceil(columns * FCharWidth));
}

std::optional<std::uint64_t> THexPane::OffsetAt(const QPoint& point, bool nearest) const {
    const TByteSpan& span = FRows.Source().Span;
    if (FRows.RowCount() == 0)
        return std::nullopt;
    const THexLayout& layout = FRows.Layout();
    const qreal x = point.x() - ColumnX(0);
    const std::optional<unsigned> hit =
        x < 0 ? std::nullopt : layout.PositionAt(static_cast<unsigned>(x / FCharWidth));
    const std::int64_t row = Signed(FTopRow) + (point.y() < 0 ? -1 : point.y() / FLineHeight);
    const bool onRow = row >= 0 && static_cast<std::uint64_t>(row) < FRows.RowCount();
    if (!nearest && (!hit || !onRow))
        return std::nullopt;
    const unsigned position = hit ? *hit : x < layout.HexColumn(0) * FCharWidth ? 0 : HEX_ROW_BYTES - 1;
    const std::uint64_t shownRow =
        std::min(static_cast<std::uint64_t>(std::max<std::int64_t>(0, row)), FRows.RowCount() - 1);
    const std::uint64_t offset = FRows.RowOffset(shownRow) + position;
    if (span.Contains(offset))
        return offset;
    if (!nearest)
        return std::nullopt;
    return std::clamp(offset, span.Begin, span.End - 1);
}

std::optional<TByteSpan> THexPane::Selection() const {
    if (!FAnchor)
        return std::nullopt;
    return TByteSpan{std::min(*FAnchor, FCaret), std::max(*FAnchor, FCaret) + 1};
}

void THexPane::CopySelection() {
    const std::optional<TByteSpan> selection = Selection();
    if (!selection)
        return;
    const std::optional<std::string> text = FRows.HexText(*selection);
    if (!text) {
        MsgBox("The selection holds more than 16 MiB, too much to copy as text.\r\nSelect fewer bytes.",
               "Hex Pane", MB_ICONWARNING);
        return;
    }
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromLatin1(*text));
}

void THexPane::wheelEvent(QWheelEvent* event) {
    // A touchpad sends fractions of a notch: they add up to whole rows.
    FWheelDelta += event->angleDelta().y();
    const int notches = FWheelDelta / 120;
    FWheelDelta -= notches * 120;
    const std::int64_t moved = std::int64_t{-notches} * WHEEL_ROWS;
    SetTopRow(static_cast<std::uint64_t>(std::max<std::int64_t>(0, Signed(FTopRow) + moved)));
    event->accept();
}

std::uint64_t THexPane::Caret() const {
    if (FAnchor)
        return FCaret;
    // Before the first move: the node's first byte while it is in view, else the first byte in view.
    const TByteSpan& span = FRows.Source().Span;
    const std::uint64_t focus = FRows.Source().Focus;
    const std::uint64_t focusRow = FRows.RowOf(focus);
    if (focusRow >= FTopRow && focusRow < FTopRow + PageRows())
        return focus;
    return std::clamp(FRows.RowOffset(FTopRow), span.Begin, std::max(span.Begin, span.End - 1));
}

std::optional<std::uint64_t> THexPane::CaretTarget(int key, Qt::KeyboardModifiers modifiers) const {
    const TByteSpan& span = FRows.Source().Span;
    if (span.Begin >= span.End)
        return std::nullopt;
    const std::int64_t caret = Signed(Caret());
    const std::int64_t row = HEX_ROW_BYTES;
    const std::int64_t page = Signed(PageRows()) * row;
    const std::int64_t rowStart = caret - caret % row;
    const bool control = (modifiers & Qt::ControlModifier) != 0;
    std::int64_t target = caret;
    switch (key) {
    case Qt::Key_Left:
        target = caret - 1;
        break;
    case Qt::Key_Right:
        target = caret + 1;
        break;
    case Qt::Key_Up:
        target = caret - row;
        break;
    case Qt::Key_Down:
        target = caret + row;
        break;
    case Qt::Key_PageUp:
        target = caret - page;
        break;
    case Qt::Key_PageDown:
        target = caret + page;
        break;
    case Qt::Key_Home:
        target = control ? Signed(span.Begin) : rowStart;
        break;
    case Qt::Key_End:
        target = control ? Signed(span.End - 1) : rowStart + row - 1;
        break;
    default:
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(std::clamp(target, Signed(span.Begin), Signed(span.End - 1)));
}

void THexPane::MoveCaret(std::uint64_t offset, bool extend) {
    if (!extend || !FAnchor)
        FAnchor = extend ? FCaret : offset;
    FCaret = offset;
    ScrollCaretIntoView();
}

void THexPane::ScrollCaretIntoView() {
    const std::uint64_t row = FRows.RowOf(FCaret);
    if (row < FTopRow)
        FTopRow = row;
    else if (row >= FTopRow + PageRows())
        FTopRow = row - PageRows() + 1;
    SetTopRow(FTopRow);
}

bool THexPane::event(QEvent* event) {
    // Tab takes typing from the hexadecimal column to the text column, and from there moves the keyboard
    // on as elsewhere, so that it is never kept in the pane (Shift+Tab moves it back at once).
    if (FTyping && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) {
            EndTyping();
            const bool toText = !FTextColumn;
            FTextColumn = toText;
            viewport()->update();
            if (toText)
                return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

bool THexPane::TypeKey(const QKeyEvent& event) {
    const Qt::KeyboardModifiers commands = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (!FTyping || event.text().isEmpty() || (event.modifiers() & commands) != 0 ||
        !FRows.Source().Span.Contains(Caret()))
        return false;
    for (const char32_t character : event.text().toUcs4()) {
        const std::uint64_t at = Caret();
        FAnchor = FCaret = at;
        const TByteSpan shownSpan = FRows.Source().Span;
        const std::uint64_t topRow = FTopRow;
        const TTypedResult result =
            FTextColumn ? FTyping->TypeCharacter(at, character)
                        : FTyping->TypeHexDigit(at, character < 0x80 ? static_cast<char>(character) : '\0');
        KeepCaret(at, at, shownSpan, topRow);
        if (result == TTypedResult::Pending)
            continue;
        if (result != TTypedResult::Written) {
            if (result == TTypedResult::Refused)
                QApplication::beep();
            break;
        }
        // At the end of the range on show the cursor stays, and the run ends there.
        if (at + 1 < FRows.Source().Span.End && FCaret == at)
            MoveCaret(at + 1, false);
        else
            EndTyping();
    }
    viewport()->update();
    return true;
}

void THexPane::EndTyping() {
    if (!FTyping)
        return;
    const std::optional<std::uint64_t> anchor = FAnchor;
    const std::uint64_t caret = FCaret;
    const TByteSpan shownSpan = FRows.Source().Span;
    const std::uint64_t topRow = FTopRow;
    FTyping->EndRun();
    if (anchor)
        KeepCaret(anchor, caret, shownSpan, topRow);
    viewport()->update();
}

void THexPane::KeepCaret(std::optional<std::uint64_t> anchor, std::uint64_t caret, TByteSpan shownSpan,
                         std::uint64_t topRow) {
    const TByteSpan& span = FRows.Source().Span;
    if (!span.Contains(caret) || (anchor && !span.Contains(*anchor)))
        return;
    FAnchor = anchor;
    FCaret = caret;
    if (span.Begin == shownSpan.Begin && span.End == shownSpan.End)
        FTopRow = std::min(topRow, MaxTopRow());
    ScrollCaretIntoView();
}

void THexPane::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        CopySelection();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        EndTyping();
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Enter asks for the node that holds the byte under the caret, as a click on it does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && FAnchor) {
        EndTyping();
        AskForNodeAt(FCaret);
        return;
    }
    if (CaretTarget(event->key(), event->modifiers()))
        EndTyping();
    // After the run's end, which may have shown the node anew.
    const std::optional<std::uint64_t> target = CaretTarget(event->key(), event->modifiers());
    if (!target) {
        if (!TypeKey(*event))
            QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const bool extend = (event->modifiers() & Qt::ShiftModifier) != 0;
    if (extend && !FAnchor)
        FAnchor = FCaret = Caret();
    MoveCaret(*target, extend);
}

void THexPane::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    EndTyping();
    const bool extend = (event->modifiers() & Qt::ShiftModifier) != 0 && FAnchor;
    const QPoint point = event->position().toPoint();
    const std::optional<std::uint64_t> offset = OffsetAt(point, extend);
    if (!offset)
        return;
    FDragging = true;
    FCaret = *offset;
    if (extend) {
        viewport()->update();
        return;
    }
    FTextColumn = ColumnX(FRows.Layout().TextColumn(0)) <= point.x();
    FAnchor = *offset;
    AskForNodeAt(*offset);
}

void THexPane::AskForNodeAt(std::uint64_t offset) {
    FClickedScreenRow = Signed(FRows.RowOf(offset)) - Signed(FTopRow);
    emit ByteClicked(offset);
    FClickedScreenRow.reset();
    viewport()->update();
}

void THexPane::mouseMoveEvent(QMouseEvent* event) {
    if (!FDragging || !FAnchor)
        return;
    const QPoint point = event->position().toPoint();
    // Dragging past the top or bottom edge scrolls on, a row at a time.
    if (point.y() < 0 && FTopRow > 0)
        SetTopRow(FTopRow - 1);
    else if (point.y() >= viewport()->height())
        SetTopRow(FTopRow + 1);
    if (const std::optional<std::uint64_t> offset = OffsetAt(point, true)) {
        FCaret = *offset;
        viewport()->update();
    }
}

void THexPane::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        FDragging = false;
    QAbstractScrollArea::mouseReleaseEvent(event);
}
