/*
 * Moves the working directory when the starting folder holds nothing to flash, either to the
 * folder remembered in QSettings under the program's name or to one picked in a folder dialog. The
 * settings are read again after each successful move, and the remembered folder changes only after
 * a picked folder has been entered.
 */
#include "ui/qt/qt_work_folder.h"

#include <QFileDialog>
#include <QSettings>
#include <QString>
#include <filesystem>
#include <system_error>

#include "flash/flash_app.h"
#include "ui/work_folder.h"

namespace {

constexpr const char* kFolderKey = "workFolder";
constexpr const char* kDialogCaption =
    "Choose the folder with the settings file, the algorithm and the image";

// Settings are read again only when the directory change worked; on failure nothing is reread and
// false tells the caller to stay put.
bool WorkIn(const std::string& folder, const std::function<void()>& readSettingsAgain) {
    std::error_code error;
    std::filesystem::current_path(folder, error);
    if (error) return false;
    readSettingsAgain();
    return true;
}

}  // namespace

std::string MoveToWorkFolder(const IFlashApp& app, const std::function<void()>& readSettingsAgain) {
    if (!NothingToFlashHere(app)) return {};
    const std::string started = std::filesystem::current_path().string();
    // The user's own configuration file, one per program name.
    QSettings remembered(QString::fromStdString(app.Settings().AppName()),
                         QString::fromStdString(app.Settings().AppName()));
    std::string last = remembered.value(kFolderKey).toString().toStdString();
    if (!last.empty() && WorkIn(last, readSettingsAgain)) {
        if (!NothingToFlashHere(app)) return last;
        // Moving back rereads the settings too, so those of the abandoned folder are not kept.
        WorkIn(started, readSettingsAgain);  // the files have gone from there: ask again
    }
    // The dialog opens in the remembered folder whenever one is stored, even if entering it
    // failed; otherwise it opens in the starting folder.
    QFileDialog dialog(nullptr, kDialogCaption,
                       QString::fromStdString(last.empty() ? started : last));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // Cancelling leaves the program in the starting folder, with the settings read there.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    std::string chosen = dialog.selectedFiles().front().toStdString();
    if (!WorkIn(chosen, readSettingsAgain)) return {};
    // Only a folder that was entered successfully is remembered.
    remembered.setValue(kFolderKey, QString::fromStdString(chosen));
    return chosen;
}
