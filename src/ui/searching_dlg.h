#pragma once
// The "Please Wait" notice shown while the port search runs. It reacts to nothing: the
// person cannot close it; the search removes it when it ends.

#include <string>

#include "flash/port_discovery.h"

class ISearchingView {
  public:
    virtual ~ISearchingView() = default;
    virtual void ShowNotice(const std::string& caption, const std::string& text) = 0;
    virtual void HideNotice() = 0;
};

class CSearchingDlg : public IPortSearchNotice {
  public:
    static constexpr const char* kCaption = "Searching for Tarnwick";
    static constexpr const char* kText = "Please Wait";

    explicit CSearchingDlg(ISearchingView& view) : m_view(view) {}
    ~CSearchingDlg() override;

    void ShowSearching() override;
    void HideSearching() override;

  private:
    ISearchingView& m_view;
    bool m_shown = false;
};
