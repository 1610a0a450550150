#pragma once
// The station window: the station's name and the counters above a grid of tiles that fills
// the window, one per slot. An operator reads it from a distance and never has to touch it.
// Closing it asks the runs to stop, as Ctrl-C does; it goes once they have.

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "line/views/station_tile.h"

class QGridLayout;
class QLabel;
class CTileWidget;

class CStationWindow : public QWidget {
  public:
    // askStop: called when a person closes the window while runs may still go on.
    explicit CStationWindow(std::function<void()> askStop);

    void Show(const StationFrame& frame);
    // The runs are over: closing the window now just closes it.
    void RunsEnded() { m_runsEnded = true; }
    // A scanner types a unit's code and Enter into the window: scanned gets each such line.
    void OnScanned(std::function<void(const std::string&)> scanned) {
        m_scanned = std::move(scanned);
    }

    const std::vector<CTileWidget*>& Tiles() const { return m_tiles; }
    QLabel* Counters() const { return m_counters; }
    QLabel* StationName() const { return m_station; }
    QLabel* Scans() const { return m_scans; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void LayOut();

    std::function<void()> m_askStop;
    std::function<void(const std::string&)> m_scanned;
    std::string m_typed;  // a scan's characters so far
    bool m_runsEnded = false;
    QLabel* m_station;
    QLabel* m_counters;
    QLabel* m_scans;  // the scans waiting for a board, large
    QGridLayout* m_grid;
    std::vector<CTileWidget*> m_tiles;
    int m_columns = 0;
};

// How many columns fill a width by height area best with count tiles a little wider than high.
int GridColumns(int count, int width, int height);
