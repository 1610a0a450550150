#include "ui/qt/dialog_units.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(DialogUnits, BaseUnitsRoundTheAverageLetterWidth) {
    // 52 letters: the width of 26 pairs, halved with rounding.
    EXPECT_EQ(BaseUnitsFromFont(312, 13).averageWidth, 6);  // 6.0
    EXPECT_EQ(BaseUnitsFromFont(338, 13).averageWidth, 7);  // 6.5 rounds up
    EXPECT_EQ(BaseUnitsFromFont(337, 13).averageWidth, 6);  // just under 6.5
    EXPECT_EQ(BaseUnitsFromFont(380, 14).height, 14);
}

struct Conversion {
    int units;
    DialogBaseUnits base;
    int horizontal;
    int vertical;
};

TEST(DialogUnits, UnitsScaleWithTheFontAndRoundToTheNearestPixel) {
    const Conversion cases[] = {
        {0, {6, 13}, 0, 0},       {4, {6, 13}, 6, 7},                            // 6.5 rounds up
        {202, {6, 13}, 303, 328}, {85, {6, 13}, 128, 138},  {1, {6, 13}, 2, 2},  // 1.5 and 1.625
        {202, {7, 14}, 354, 354}, {85, {14, 28}, 298, 298},  // twice the font, twice the size
        {-3, {6, 13}, -5, -5},                               // halves away from zero on both sides
    };
    for (const Conversion& c : cases) {
        SCOPED_TRACE(c.units);
        EXPECT_EQ(HorizontalPixels(c.units, c.base), c.horizontal);
        EXPECT_EQ(VerticalPixels(c.units, c.base), c.vertical);
    }
}

TEST(DialogUnits, ControlEdgesConvertSoThatNeighboursStillMeet) {
    const DialogBaseUnits base{7, 15};
    // Two radio buttons one above the other in the port selection.
    const DialogControl upper{1004, ControlKind::RadioButton, "COM1", 7, 7, 36, 10};
    const DialogControl lower{1005, ControlKind::RadioButton, "COM2", 7, 17, 36, 10};
    const PixelRect a = ControlPixels(upper, base);
    const PixelRect b = ControlPixels(lower, base);
    EXPECT_EQ(a, (PixelRect{12, 13, 63, 19}));  // 12.25, 13.125 .. 75.25, 31.875
    EXPECT_EQ(a.y + a.height, b.y);
}

TEST(DialogUnits, DialogSizeIsItsInnerArea) {
    EXPECT_EQ(DialogPixels(FlashUpdateTemplate(), {6, 13}), (PixelRect{0, 0, 303, 138}));
    EXPECT_EQ(DialogPixels(SearchingTemplate(), {8, 16}), (PixelRect{0, 0, 288, 46}));
}

TEST(DialogUnits, BaseWidthRisesJustEnoughForTheWidestText) {
    const DialogTemplate& main = FlashUpdateTemplate();
    const DialogBaseUnits font{7, 14};
    // "Status:" at 23 units is 41 pixels wide at this font; a text of 42 needs the next width.
    std::vector<int> needed(main.controls.size(), 0);
    EXPECT_EQ(FitTexts(font, main, needed).averageWidth, 7);
    needed[0] = 41;
    EXPECT_EQ(FitTexts(font, main, needed).averageWidth, 7);
    needed[0] = 42;
    EXPECT_EQ(FitTexts(font, main, needed).averageWidth, 8);  // 46 pixels
    // The most demanding control decides; the height stays the font's.
    needed[3] = 129;  // "Download Progress:" at 64 units: 128 pixels at 8, 144 at 9
    const DialogBaseUnits fitted = FitTexts(font, main, needed);
    EXPECT_EQ(fitted.averageWidth, 9);
    EXPECT_EQ(fitted.height, 14);
}

TEST(DialogUnits, ControlsWithoutWidthDoNotRaiseTheBase) {
    const DialogControl controls[] = {{1, ControlKind::Label, "text", 0, 0, 0, 8}};
    const DialogTemplate layout{1, "", 10, 10, false, false, "", 8, controls};
    const int needed[] = {500};
    EXPECT_EQ(FitTexts({6, 13}, layout, needed).averageWidth, 6);
}

}  // namespace
