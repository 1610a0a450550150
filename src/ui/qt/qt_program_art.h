#pragma once
// The program's own pictures, built into the program from art/: its icon in every size the
// desktop asks for, and the About box's picture.

#include <QIcon>
#include <QPixmap>

QIcon ProgramIcon();
QPixmap AboutPicture();
