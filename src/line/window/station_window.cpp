#include "line/window/station_window.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "line/window/tile_widget.h"

namespace {

// Width to height of the tile shape wanted: a little wider than high, which fits the word,
// the bar and a why-line of two or three lines.
constexpr double kTileAspect = 1.2;
constexpr int kLeastTypeUnit = 8;
constexpr int kMostTypeUnit = 40;
constexpr int kTypeUnitsHigh = 14;  // a tile's height in type units
constexpr int kTypeUnitsWide = 20;
constexpr int kLeastHeaderPixels = 24;
constexpr int kMostHeaderPixels = 48;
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

CStationWindow::CStationWindow(std::function<void()> askStop)
    : m_askStop(std::move(askStop)),
      m_station(new QLabel(this)),
      m_counters(new QLabel(this)),
      m_scans(new QLabel(this)),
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
    for (QLabel* label : {m_station, m_counters, m_scans}) label->setTextFormat(Qt::PlainText);
    auto* header = new QHBoxLayout;
    header->addWidget(m_station, 1);
    header->addWidget(m_counters);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(m_scans);
    layout->addLayout(m_grid, 1);
    SetText(m_counters, CountersLine({}));
    resize(1280, 800);
}

void CStationWindow::Show(const StationFrame& frame) {
    SetText(m_station, frame.station + (frame.finished ? "  (every port done)" : ""));
    SetText(m_counters, CountersLine(frame.counts));
    std::string scans;
    for (const std::string& scan : frame.scans) scans += (scans.empty() ? "" : "     ") + scan;
    SetText(m_scans, scans);
    m_scans->setVisible(!scans.empty());
    const bool grew = frame.tiles.size() > m_tiles.size();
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
    // The window goes once the runs have stopped and are recorded.
    event->ignore();
    m_askStop();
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

void CStationWindow::LayOut() {
    const int count = static_cast<int>(m_tiles.size());
    const int columns = GridColumns(count, width(), height());
    const int rows = count == 0 ? 1 : (count + columns - 1) / columns;
    const int unit =
        std::clamp(std::min(height() / rows / kTypeUnitsHigh, width() / columns / kTypeUnitsWide),
                   kLeastTypeUnit, kMostTypeUnit);
    const int headerPixels = std::clamp(unit * 3, kLeastHeaderPixels, kMostHeaderPixels);
    for (QLabel* label : {m_station, m_counters, m_scans}) {
        // The scan waiting is read from where the next board is plugged in: larger still.
        const int pixels = label == m_scans ? headerPixels * 3 / 2 : headerPixels;
        if (label->font().pixelSize() == pixels && label->font().bold()) continue;
        QFont font = label->font();
        font.setPixelSize(pixels);
        font.setBold(true);
        label->setFont(font);
    }
    for (CTileWidget* tile : m_tiles) tile->SetTypeUnit(unit);
    if (columns == m_columns && m_grid->count() == count) return;
    m_columns = columns;
    for (CTileWidget* tile : m_tiles) m_grid->removeWidget(tile);
    for (int i = 0; i < count; ++i) {
        m_grid->addWidget(m_tiles[static_cast<size_t>(i)], i / columns, i % columns);
        m_tiles[static_cast<size_t>(i)]->show();
    }
    for (int c = 0; c < columns; ++c) m_grid->setColumnStretch(c, 1);
    for (int r = 0; r < rows; ++r) m_grid->setRowStretch(r, 1);
}
