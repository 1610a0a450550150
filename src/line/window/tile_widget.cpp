/*
 * Keeps one slot's tile, a stack of plain-text labels and a progress bar, in step with the newest
 * TileText it is given. Show compares the incoming tile with the one last drawn and touches only
 * the texts, colours and bar that differ. The slot name, serial and request lines are elided to
 * the tile's current width from the full texts kept in m_shown, so they are redone on a new text
 * and again on every resize. SetTypeUnit scales fonts, margins and spacing together, then elides
 * again, since new fonts change how much text fits.
 */
#include "line/window/tile_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QLabel* AddLabel(QWidget* parent, const char* name, Qt::Alignment alignment) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(alignment);
    label->setTextFormat(Qt::PlainText);  // a device's text is never markup
    // The grid shares the window out evenly, whatever each text would like.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// Converts and compares first, so a frame that repeats a text leaves the label untouched.
void SetText(QLabel* label, const std::string& text) {
    const QString shown = QString::fromStdString(text);
    if (label->text() != shown) label->setText(shown);
}

// Pixel sizes follow the tile's pixel height. The floor of 1 keeps a tiny unit, such as 0 * 3 / 2
// = 0, from asking for a font of size zero.
void SetPixelSize(QWidget* widget, int pixels, bool bold) {
    QFont font = widget->font();
    font.setPixelSize(std::max(pixels, 1));
    font.setBold(bold);
    widget->setFont(font);
}

}  // namespace

CTileWidget::CTileWidget(QWidget* parent)
    : QFrame(parent),
      m_slot(AddLabel(this, "slot", Qt::AlignLeft | Qt::AlignVCenter)),
      m_serial(AddLabel(this, "serial", Qt::AlignLeft | Qt::AlignVCenter)),
      m_word(AddLabel(this, "word", Qt::AlignCenter)),
      m_request(AddLabel(this, "request", Qt::AlignCenter)),
      m_bar(new QProgressBar(this)),
      m_elapsed(AddLabel(this, "elapsed", Qt::AlignRight | Qt::AlignVCenter)),
      m_why(AddLabel(this, "why", Qt::AlignLeft | Qt::AlignTop)) {
    setObjectName("tile");
    setFrameShape(QFrame::Box);
    // Without this, the Window colour that SetTone sets would not be painted behind the labels.
    setAutoFillBackground(true);
    // A tile never takes focus, so keys typed into the window do not land on it.
    setFocusPolicy(Qt::NoFocus);
    // The window shares its room out; the type is sized to fit the share (SetTypeUnit).
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_bar->setObjectName("progress");
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(true);
    m_bar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Hidden until a tile with a percent of 0 or more arrives.
    m_bar->hide();
    m_why->setWordWrap(true);
    m_elapsed->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);  // short, always whole
    m_slot->setTextInteractionFlags(Qt::NoTextInteraction);

    // Serial and elapsed share one row: the serial takes the spare width, and ShowOneLiners takes
    // the elapsed label's width off the serial's room.
    auto* second = new QHBoxLayout;
    second->addWidget(m_serial, 1);
    second->addWidget(m_elapsed);
    auto* layout = new QVBoxLayout(this);
    // The layout sets no minimum size on the tile, so the grid can shrink it below what its labels
    // would like.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(m_slot);
    layout->addLayout(second);
    // The word gets twice the spare height that the why-line gets.
    layout->addWidget(m_word, 2);
    layout->addWidget(m_request);
    layout->addWidget(m_bar);
    layout->addWidget(m_why, 1);
    // Gives the tile its colour before any Show; after that, Show changes the tone only when it
    // differs.
    SetTone(TileTone::Waiting);
}

void CTileWidget::Show(const TileText& tile) {
    if (m_drawn && tile == m_shown) return;
    // Both flags compare against the old m_shown, so they must be worked out before it is
    // overwritten below.
    const bool renamed = !m_drawn || tile.slot != m_shown.slot;
    SetText(m_word, tile.word);
    SetText(m_elapsed, tile.elapsed);
    SetText(m_why, tile.why);
    if (!m_drawn || tile.tone != m_shown.tone) SetTone(tile.tone);
    // A negative percent hides the bar: -1 hides it, while 40 shows it at 40.
    m_bar->setVisible(tile.percent >= 0);
    if (tile.percent >= 0 && m_bar->value() != tile.percent) m_bar->setValue(tile.percent);
    const bool lineChanged =
        !m_drawn || tile.serial != m_shown.serial || tile.request != m_shown.request;
    // ShowSlotName and ShowOneLiners read their texts from m_shown, so it is updated before they
    // run.
    m_shown = tile;
    m_drawn = true;
    if (renamed) ShowSlotName();
    if (lineChanged) ShowOneLiners();
}

void CTileWidget::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // A new width changes what fits, so the one-line texts are elided again from their full texts.
    ShowSlotName();
    ShowOneLiners();
}

int CTileWidget::TextRoom() const {
    // Takes the left margin twice, relying on SetTypeUnit setting all four margins equal. For
    // example, 200 wide with margins of 6 gives 188; the result is never below 1.
    return std::max(contentsRect().width() - 2 * layout()->contentsMargins().left(), 1);
}

void CTileWidget::ShowOneLiners() {
    // A serial number 126 long, or a long request text, never pushes the tile wider.
    const int room = TextRoom();
    // The prefix appears only with a serial, so a unit with no serial leaves the line blank rather
    // than showing a bare "S/N ".
    const std::string serial = m_shown.serial.empty() ? "" : "S/N " + m_shown.serial;
    // With 188 pixels of room and an elapsed label 60 wide, the serial gets 128.
    const int serialRoom = std::max(room - m_elapsed->sizeHint().width(), 1);
    SetText(m_serial, m_serial->fontMetrics()
                          .elidedText(QString::fromStdString(serial), Qt::ElideRight, serialRoom)
                          .toStdString());
    SetText(m_request,
            m_request->fontMetrics()
                .elidedText(QString::fromStdString(m_shown.request), Qt::ElideRight, room)
                .toStdString());
}

void CTileWidget::ShowSlotName() {
    // The end of a long by-path name tells the sockets apart: the start goes when it must.
    const int room = TextRoom();
    SetText(m_slot, m_slot->fontMetrics()
                        .elidedText(QString::fromStdString(m_shown.slot), Qt::ElideLeft, room)
                        .toStdString());
}

void CTileWidget::SetTypeUnit(int unit) {
    // New fonts lay every text out again: not while nothing changed.
    if (unit == m_unit) return;
    m_unit = unit;
    // Gaps grow and shrink with the type, so that small tiles keep their room for text.
    const int margin = std::max(unit / 2, 1);
    layout()->setContentsMargins(margin, margin, margin, margin);
    layout()->setSpacing(std::max(unit / 4, 1));
    SetPixelSize(m_slot, unit * 3 / 2, true);
    ShowSlotName();
    SetPixelSize(m_serial, unit * 3 / 2, false);
    SetPixelSize(m_word, unit * 7 / 2, true);
    SetPixelSize(m_request, unit * 3 / 2, false);
    SetPixelSize(m_elapsed, unit * 3 / 2, true);
    SetPixelSize(m_bar, unit * 5 / 4, true);
    SetPixelSize(m_why, unit * 5 / 4, false);
    m_bar->setFixedHeight(unit * 2);
    ShowOneLiners();
}

void CTileWidget::SetTone(TileTone tone) {
    // Text labels draw in the palette's WindowText colour, and autoFill paints the Window colour
    // behind them.
    QPalette colours = palette();
    const QColor background(ToneBackground(tone));
    const QColor foreground(ToneForeground(tone));
    colours.setColor(QPalette::Window, background);
    colours.setColor(QPalette::WindowText, foreground);
    setPalette(colours);
}
