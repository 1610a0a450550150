#pragma once
// The About box: fixed texts, whatever the program's file version is.

#include <string>

class IAboutView {
  public:
    virtual ~IAboutView() = default;
    // Shows the box and returns when the person has closed it.
    virtual void ShowAboutBox(const std::string& caption, const std::string& versionLine,
                              const std::string& noticeLine) = 0;
};

class CAboutDlg {
  public:
    static constexpr const char* kCaption = "About OrvaneFlash";
    static constexpr const char* kVersionLine = "Tarnwick Flash Utility Version 1.3.d";
    static constexpr const char* kNoticeLine = "Copyright (C) Orvane";
    // The main window's entry that opens the box ('&' marks its mnemonic); empty: no entry.
    static constexpr const char* kMenuItem = "&About OrvaneFlash...";

    void DoModal(IAboutView& view) const;
};
