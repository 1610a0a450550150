#pragma once
// The station window: the station's name and the counters above a grid of tiles that fills
// the window, one per slot. An operator reads it from a distance and never has to touch it.
// Closing it while boards flash asks first (No has the focus): stop them and quit, as Ctrl-C
// does, or finish the running boards, starting no new ones; it goes once the runs ended.

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "line/views/station_tile.h"

class QGridLayout;
class QLabel;
class QMessageBox;
class QScreen;
class CTileWidget;

class CStationWindow : public QWidget {
  public:
    // askStop: a person closing the window wants the runs stopped; askFinish: the running
    // boards finished first, and no new ones started.
    explicit CStationWindow(std::function<void()> askStop, std::function<void()> askFinish = {});

    void Show(const StationFrame& frame);
    // Opens maximised on the screen, whatever its size: the grid never needs more room than
    // the window has.
    void OpenOn(QScreen* screen);
    // The runs are over: closing the window now just closes it.
    void RunsEnded() { m_runsEnded = true; }
    // A scanner types a unit's code and Enter into the window: scanned gets each such line.
    void OnScanned(std::function<void(const std::string&)> scanned) {
        m_scanned = std::move(scanned);
    }
    // The person chose to let the running boards finish.
    bool Finishing() const { return m_finishing; }

    // The question on closing while it is open, else nullptr.
    QMessageBox* Question() const { return m_question; }
    const std::vector<CTileWidget*>& Tiles() const { return m_tiles; }
    QLabel* Counters() const { return m_counters; }
    QLabel* StationName() const { return m_station; }
    QLabel* Scans() const { return m_scans; }
    QLabel* Held() const { return m_held; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void LayOut();
    void SizeHeader();
    void ShowStationName();
    void Ask(int flashing);

    std::function<void()> m_askStop;
    std::function<void(const std::string&)> m_scanned;
    std::string m_typed;  // a scan's characters so far
    std::function<void()> m_askFinish;
    bool m_runsEnded = false;
    bool m_finishing = false;
    QMessageBox* m_question = nullptr;
    std::string m_frameStation;  // the frame's own text, before any word of finishing
    QLabel* m_station;
    QLabel* m_counters;
    QLabel* m_scans;  // the scans waiting for a board, large
    QLabel* m_held;   // hidden while nothing holds the line
    QGridLayout* m_grid;
    std::vector<CTileWidget*> m_tiles;
    int m_columns = 0;
};

// How many columns fill a width by height area best with count tiles a little wider than high.
int GridColumns(int count, int width, int height);
