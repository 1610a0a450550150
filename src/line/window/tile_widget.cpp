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

void SetText(QLabel* label, const std::string& text) {
    const QString shown = QString::fromStdString(text);
    if (label->text() != shown) label->setText(shown);
}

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
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
    m_bar->setObjectName("progress");
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(true);
    m_bar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_bar->hide();
    m_why->setWordWrap(true);
    m_elapsed->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);  // short, always whole
    m_slot->setTextInteractionFlags(Qt::NoTextInteraction);

    auto* second = new QHBoxLayout;
    second->addWidget(m_serial, 1);
    second->addWidget(m_elapsed);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_slot);
    layout->addLayout(second);
    layout->addWidget(m_word, 2);
    layout->addWidget(m_request);
    layout->addWidget(m_bar);
    layout->addWidget(m_why, 1);
    SetTone(TileTone::Waiting);
}

void CTileWidget::Show(const TileText& tile) {
    if (m_drawn && tile == m_shown) return;
    const bool renamed = !m_drawn || tile.slot != m_shown.slot;
    SetText(m_serial, tile.serial.empty() ? "" : "S/N " + tile.serial);
    SetText(m_word, tile.word);
    SetText(m_request, tile.request);
    SetText(m_elapsed, tile.elapsed);
    SetText(m_why, tile.why);
    if (!m_drawn || tile.tone != m_shown.tone) SetTone(tile.tone);
    m_bar->setVisible(tile.percent >= 0);
    if (tile.percent >= 0 && m_bar->value() != tile.percent) m_bar->setValue(tile.percent);
    m_shown = tile;
    m_drawn = true;
    if (renamed) ShowSlotName();
}

void CTileWidget::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    ShowSlotName();
}

void CTileWidget::ShowSlotName() {
    // The end of a long by-path name tells the sockets apart: the start goes when it must.
    const int room = std::max(contentsRect().width() - 2 * layout()->contentsMargins().left(), 1);
    SetText(m_slot, m_slot->fontMetrics()
                        .elidedText(QString::fromStdString(m_shown.slot), Qt::ElideLeft, room)
                        .toStdString());
}

void CTileWidget::SetTypeUnit(int unit) {
    // New fonts lay every text out again: not while nothing changed.
    if (unit == m_unit) return;
    m_unit = unit;
    SetPixelSize(m_slot, unit * 3 / 2, true);
    ShowSlotName();
    SetPixelSize(m_serial, unit * 3 / 2, false);
    SetPixelSize(m_word, unit * 7 / 2, true);
    SetPixelSize(m_request, unit * 3 / 2, false);
    SetPixelSize(m_elapsed, unit * 3 / 2, true);
    SetPixelSize(m_bar, unit * 5 / 4, true);
    SetPixelSize(m_why, unit * 5 / 4, false);
    m_bar->setFixedHeight(unit * 2);
}

void CTileWidget::SetTone(TileTone tone) {
    QPalette colours = palette();
    const QColor background(ToneBackground(tone));
    const QColor foreground(ToneForeground(tone));
    colours.setColor(QPalette::Window, background);
    colours.setColor(QPalette::WindowText, foreground);
    setPalette(colours);
}
