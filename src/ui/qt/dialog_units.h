#pragma once
// Dialog units to pixels, as dialog layouts have always been scaled: from the dialog font's
// average character width and its height, so that a layout grows with its font and the
// screen's resolution. No toolkit here: a front end measures its font and passes the numbers.

#include <span>

#include "ui/dialog_templates.h"

// The font measures a layout scales with: horizontally a dialog unit is a quarter of
// averageWidth, vertically an eighth of height.
struct DialogBaseUnits {
    int averageWidth;
    int height;
};

// The base units of a font whose 52 letters "A".."Z" "a".."z" are lettersWidth pixels wide in
// a row and whose lines are height pixels high: the average width is rounded to whole pixels.
DialogBaseUnits BaseUnitsFromFont(int lettersWidth, int height);

// base, with its average width raised as far as needed for each control of layout to be at
// least needed[i] pixels wide (the width its text takes), so that no fixed text is cut off in
// a font wider for its texts than the layout was drawn for. Controls of no width are left out.
DialogBaseUnits FitTexts(DialogBaseUnits base, const DialogTemplate& layout,
                         std::span<const int> needed);

struct PixelRect {
    int x, y, width, height;
    bool operator==(const PixelRect&) const = default;
};

int HorizontalPixels(int units, DialogBaseUnits base);
int VerticalPixels(int units, DialogBaseUnits base);

// A control's rectangle: each edge is converted on its own, so that neighbours that meet in
// dialog units meet in pixels too.
PixelRect ControlPixels(const DialogControl& control, DialogBaseUnits base);
// The dialog's inner size (its client area; x and y are 0).
PixelRect DialogPixels(const DialogTemplate& dialog, DialogBaseUnits base);
