#include "ui/qt/dialog_units.h"

namespace {

constexpr int kAlphabetLetters = 52;
constexpr int kQuartersPerWidth = 4;
constexpr int kEighthsPerHeight = 8;

// value * numerator / denominator, rounded to the nearest integer (halves away from zero).
int ScaleRounded(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    const long long rounded =
        product >= 0 ? (product + half) / denominator : -((-product + half) / denominator);
    return static_cast<int>(rounded);
}

}  // namespace

DialogBaseUnits BaseUnitsFromFont(int lettersWidth, int height) {
    // The width of 26 letter pairs, halved with rounding: the average letter's width.
    return {(lettersWidth / (kAlphabetLetters / 2) + 1) / 2, height};
}

int HorizontalPixels(int units, DialogBaseUnits base) {
    return ScaleRounded(units, base.averageWidth, kQuartersPerWidth);
}

int VerticalPixels(int units, DialogBaseUnits base) {
    return ScaleRounded(units, base.height, kEighthsPerHeight);
}

PixelRect ControlPixels(const DialogControl& control, DialogBaseUnits base) {
    const int left = HorizontalPixels(control.x, base);
    const int top = VerticalPixels(control.y, base);
    const int right = HorizontalPixels(control.x + control.cx, base);
    const int bottom = VerticalPixels(control.y + control.cy, base);
    return {left, top, right - left, bottom - top};
}

PixelRect DialogPixels(const DialogTemplate& dialog, DialogBaseUnits base) {
    return {0, 0, HorizontalPixels(dialog.cx, base), VerticalPixels(dialog.cy, base)};
}

DialogBaseUnits FitTexts(DialogBaseUnits base, const DialogTemplate& layout,
                         std::span<const int> needed) {
    DialogBaseUnits fitted = base;
    // Rounding can keep a narrow control's width still for one step, so look again at every
    // control after each raise.
    for (bool raised = true; raised;) {
        raised = false;
        for (size_t i = 0; i < layout.controls.size() && i < needed.size(); ++i) {
            const DialogControl& control = layout.controls[i];
            if (control.cx > 0 && ControlPixels(control, fitted).width < needed[i]) {
                ++fitted.averageWidth;
                raised = true;
            }
        }
    }
    return fitted;
}
