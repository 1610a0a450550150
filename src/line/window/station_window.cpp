#include "line/window/station_window.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "line/window/tile_widget.h"

namespace {

// Width to height of the tile shape wanted: a little wider than high, which fits the word,
// the bar and a why-line of two or three lines.
constexpr double kTileAspect = 1.2;
// A tile's type unit is about a tenth of its height; 64 slots on a small screen get small
// type rather than tiles off the screen.
constexpr int kLeastTypeUnit = 3;
constexpr int kMostTypeUnit = 40;
constexpr int kTypeUnitsHigh = 18;  // a tile's height in type units, its lines and gaps
constexpr int kTypeUnitsWide = 20;
constexpr int kLeastHeaderPixels = 12;
constexpr int kMostHeaderPixels = 40;
constexpr int kScreensPerHeader = 24;  // the header's type: a 24th of the window's height
constexpr int kGapPixels = 4;
// The counters keep at most this share of the header's width; the station's name the rest.
constexpr double kCountersShare = 0.6;
constexpr size_t kMostTypedScan = 256;  // a scanner's line; more is no scan

void SetText(QLabel* label, const std::string& text) {
    const QString shown = QString::fromStdString(text);
    if (label->text() != shown) label->setText(shown);
}

std::string CountersLine(const DeviceCounts& counts) {
    std::string text =
        "passed " + std::to_string(counts.passed) + "    failed " + std::to_string(counts.failed);
    if (counts.stopped > 0) text += "    stopped " + std::to_string(counts.stopped);
    return text + "    total " + std::to_string(counts.Total());
}

}  // namespace

int GridColumns(int count, int width, int height) {
    if (count <= 0 || width <= 0 || height <= 0) return 1;
    int best = 1;
    double bestSide = 0;
    int bestEmpty = count;
    for (int columns = 1; columns <= count; ++columns) {
        const int rows = (count + columns - 1) / columns;
        // The largest tile of the wanted shape that fits; on a tie, the grid with fewer holes.
        const double side = std::min(width / static_cast<double>(columns),
                                     height / static_cast<double>(rows) * kTileAspect);
        const int empty = columns * rows - count;
        if (side > bestSide + 0.5 || (side > bestSide - 0.5 && empty < bestEmpty)) {
            bestSide = std::max(side, bestSide);
            bestEmpty = empty;
            best = columns;
        }
    }
    return best;
}

CStationWindow::CStationWindow(std::function<void()> askStop, std::function<void()> askFinish)
    : m_askStop(std::move(askStop)),
      m_askFinish(std::move(askFinish)),
      m_station(new QLabel(this)),
      m_counters(new QLabel(this)),
      m_scans(new QLabel(this)),
      m_held(new QLabel(this)),
      m_grid(new QGridLayout) {
    setObjectName("station");
    setWindowTitle("orvaneflash-line");
    // The keys are a barcode scanner's: the window takes them, nothing in it can be changed.
    setFocusPolicy(Qt::StrongFocus);
    m_station->setObjectName("stationName");
    m_counters->setObjectName("counters");
    m_counters->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_scans->setObjectName("scans");
    m_scans->setAlignment(Qt::AlignCenter);
    m_scans->setStyleSheet("background: #fff3b0; color: #000000;");
    m_scans->hide();
    m_held->setObjectName("held");
    m_held->setWordWrap(true);
    m_held->setStyleSheet("background: #b00020; color: #ffffff; padding: 6px;");
    m_held->hide();
    for (QLabel* label : {m_station, m_counters, m_scans, m_held}) {
        label->setTextFormat(Qt::PlainText);
    }
    // A long name is elided to the room the counters leave; the counters stay whole.
    m_station->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* header = new QHBoxLayout;
    header->addWidget(m_station, 1);
    header->addWidget(m_counters);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kGapPixels, kGapPixels, kGapPixels, kGapPixels);
    layout->setSpacing(kGapPixels);
    // The window is as large as its screen lets it be, never as large as the tiles would like.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    m_grid->setSpacing(kGapPixels);
    layout->addLayout(header);
    layout->addWidget(m_held);
    layout->addWidget(m_scans);
    layout->addLayout(m_grid, 1);
    SetText(m_counters, CountersLine({}));
    resize(1280, 800);
}

void CStationWindow::OpenOn(QScreen* screen) {
    if (screen != nullptr) setGeometry(screen->availableGeometry());
    showMaximized();
}

void CStationWindow::Show(const StationFrame& frame) {
    const std::string station = frame.station + (frame.finished ? "  (every port done)" : "");
    const QString counters = QString::fromStdString(CountersLine(frame.counts));
    // A longer line may need smaller type to stay whole.
    const bool countersGrew = counters.size() != m_counters->text().size();
    if (counters != m_counters->text()) m_counters->setText(counters);
    if (station != m_frameStation || countersGrew) {
        m_frameStation = station;
        if (countersGrew) SizeHeader();
        ShowStationName();
    }
    SetText(m_held, frame.held);
    m_held->setVisible(!frame.held.empty());
    std::string scans;
    for (const std::string& scan : frame.scans) scans += (scans.empty() ? "" : "     ") + scan;
    SetText(m_scans, scans);
    const bool scansMoved = m_scans->isVisibleTo(this) == scans.empty();
    m_scans->setVisible(!scans.empty());
    const bool grew = frame.tiles.size() > m_tiles.size() || scansMoved;
    while (m_tiles.size() < frame.tiles.size()) m_tiles.push_back(new CTileWidget(this));
    for (size_t i = 0; i < frame.tiles.size(); ++i) m_tiles[i]->Show(frame.tiles[i]);
    if (grew) LayOut();
}

void CStationWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
}

void CStationWindow::closeEvent(QCloseEvent* event) {
    if (m_runsEnded) {
        event->accept();
        return;
    }
    // The window goes once the runs have ended and are recorded.
    event->ignore();
    const int flashing =
        static_cast<int>(std::count_if(m_tiles.begin(), m_tiles.end(), [](const CTileWidget* tile) {
            return tile->Shown().tone == TileTone::Flashing;
        }));
    if (flashing == 0) {
        m_askStop();
        return;
    }
    Ask(flashing);
}

void CStationWindow::Ask(int flashing) {
    if (m_question != nullptr) {
        m_question->raise();
        return;
    }
    const std::string question =
        flashing == 1 ? "1 board is flashing. Stop it and quit?"
                      : std::to_string(flashing) + " boards are flashing. Stop them and quit?";
    m_question = new QMessageBox(QMessageBox::Question, windowTitle(),
                                 QString::fromStdString(question), QMessageBox::NoButton, this);
    m_question->setObjectName("closeQuestion");
    m_question->setInformativeText(
        "A board stopped mid-flash has to be flashed again. Finishing the running boards "
        "first starts no new ones and closes the station once they ended.");
    QAbstractButton* stop = m_question->addButton("Stop them and quit", QMessageBox::AcceptRole);
    QAbstractButton* finish = nullptr;
    if (m_askFinish && !m_finishing) {
        finish = m_question->addButton("Finish the running boards first", QMessageBox::ActionRole);
    }
    // A stray key must not stop a line of boards: No has the focus.
    QPushButton* no = m_question->addButton(QMessageBox::No);
    m_question->setDefaultButton(no);
    m_question->setEscapeButton(no);
    QObject::connect(m_question, &QMessageBox::finished, this, [this, stop, finish] {
        QAbstractButton* chosen = m_question->clickedButton();
        m_question->deleteLater();
        m_question = nullptr;
        if (m_runsEnded) return;
        if (chosen == stop) {
            m_askStop();
        } else if (chosen != nullptr && chosen == finish) {
            m_finishing = true;
            m_askFinish();
            ShowStationName();
        }
    });
    m_question->open();
    no->setFocus();
}

void CStationWindow::LayOut() {
    const int count = static_cast<int>(m_tiles.size());
    SizeHeader();
    const int scansHeight =
        m_scans->isVisibleTo(this) ? m_scans->sizeHint().height() + kGapPixels : 0;
    const int gridHeight =
        std::max(height() - m_counters->sizeHint().height() - scansHeight - 3 * kGapPixels, 1);
    const int columns = GridColumns(count, width(), gridHeight);
    const int rows = count == 0 ? 1 : (count + columns - 1) / columns;
    const int tileHeight = (gridHeight - (rows - 1) * kGapPixels) / rows;
    const int tileWidth = (width() - 2 * kGapPixels - (columns - 1) * kGapPixels) / columns;
    const int unit = std::clamp(std::min(tileHeight / kTypeUnitsHigh, tileWidth / kTypeUnitsWide),
                                kLeastTypeUnit, kMostTypeUnit);
    for (CTileWidget* tile : m_tiles) tile->SetTypeUnit(unit);
    ShowStationName();
    if (columns == m_columns && m_grid->count() == count) return;
    m_columns = columns;
    for (CTileWidget* tile : m_tiles) m_grid->removeWidget(tile);
    for (int i = 0; i < count; ++i) {
        m_grid->addWidget(m_tiles[static_cast<size_t>(i)], i / columns, i % columns);
        m_tiles[static_cast<size_t>(i)]->show();
    }
    for (int c = 0; c < m_grid->columnCount(); ++c)
        m_grid->setColumnStretch(c, c < columns ? 1 : 0);
    for (int r = 0; r < m_grid->rowCount(); ++r) m_grid->setRowStretch(r, r < rows ? 1 : 0);
}

void CStationWindow::SizeHeader() {
    int pixels = std::clamp(height() / kScreensPerHeader, kLeastHeaderPixels, kMostHeaderPixels);
    QFont font = m_counters->font();
    font.setBold(true);
    // Smaller type before a counter leaves the window.
    for (;; --pixels) {
        font.setPixelSize(pixels);
        const int needed = QFontMetrics(font).horizontalAdvance(m_counters->text());
        if (pixels <= kLeastHeaderPixels || needed <= width() * kCountersShare) break;
    }
    for (QLabel* label : {m_station, m_counters}) {
        if (label->font() != font) label->setFont(font);
    }
    // The scan waiting is read from where the next board is plugged in: larger still.
    font.setPixelSize(
        std::clamp(height() / kScreensPerHeader, kLeastHeaderPixels, kMostHeaderPixels) * 3 / 2);
    if (m_scans->font() != font) m_scans->setFont(font);
}

void CStationWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!m_typed.empty() && m_scanned) m_scanned(m_typed);
        m_typed.clear();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        m_typed.clear();
        return;
    }
    const std::string text = event->text().toStdString();
    if (text.empty() || m_typed.size() + text.size() > kMostTypedScan) {
        QWidget::keyPressEvent(event);
        return;
    }
    m_typed += text;
}

void CStationWindow::ShowStationName() {
    // Said first, where eliding a long name never hides it.
    const std::string text =
        (m_finishing ? "Finishing the running boards, no new ones: " : "") + m_frameStation;
    const int room = std::max(width() - m_counters->sizeHint().width() - 4 * kGapPixels, 1);
    SetText(m_station, m_station->fontMetrics()
                           .elidedText(QString::fromStdString(text), Qt::ElideRight, room)
                           .toStdString());
}