/*
 * Builds the program's icon from one embedded picture per size listed below, and loads the About
 * box's picture, both from Qt resources.
 */
#include "ui/qt/qt_program_art.h"

#include <array>

namespace {

constexpr std::array kIconSizes = {16, 22, 24, 32, 48, 64, 128, 256};

}  // namespace

QIcon ProgramIcon() {
    QIcon icon;
    for (const int size : kIconSizes) {
        // Each file is added with its own size, so a request for one of these sizes gets a picture
        // drawn for it.
        icon.addFile(QStringLiteral(":/orvaneflash/icons/%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

QPixmap AboutPicture() { return QPixmap(QStringLiteral(":/orvaneflash/about.png")); }
