#pragma once
// One slot's tile: its name and serial number on top, the state's word large in the middle
// on the state's colour, the request and a progress bar while flashing, the time, and the
// why-line at the bottom. It only shows; nothing on it takes a click or a key.

#include <QFrame>

#include "line/views/station_tile.h"

class QLabel;
class QProgressBar;

class CTileWidget : public QFrame {
  public:
    explicit CTileWidget(QWidget* parent);

    // Changes only what differs from what it shows.
    void Show(const TileText& tile);
    // Type sized for the tile: unit is about a tenth of its height, in pixels.
    void SetTypeUnit(int unit);

    const TileText& Shown() const { return m_shown; }
    QLabel* Word() const { return m_word; }
    QProgressBar* Bar() const { return m_bar; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void SetTone(TileTone tone);
    void ShowSlotName();
    void ShowOneLiners();
    int TextRoom() const;

    TileText m_shown;
    bool m_drawn = false;
    int m_unit = 0;
    QLabel* m_slot;
    QLabel* m_serial;
    QLabel* m_word;
    QLabel* m_request;
    QProgressBar* m_bar;
    QLabel* m_elapsed;
    QLabel* m_why;
};
