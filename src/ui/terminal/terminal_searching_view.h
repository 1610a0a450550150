#pragma once

#include "ui/searching_dlg.h"
#include "ui/terminal/screen_region.h"

// The searching notice as one terminal line, removed again when the search ends.
class CTerminalSearchingView : public ISearchingView {
  public:
    explicit CTerminalSearchingView(CTerminalDevice& out) : m_region(out) {}

    void ShowNotice(const std::string& caption, const std::string& text) override {
        m_region.Draw({caption + ": " + text});
    }
    void HideNotice() override { m_region.Erase(); }

  private:
    CScreenRegion m_region;
};
