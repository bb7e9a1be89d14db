/*
 * Checks the text numberText makes of a double: plain digits in the middle range, an exponent for
 * large and small magnitudes, and words for NaN and the infinities. One test runs a table of
 * values straight through the function, and the other goes through a Label, whose setNumber must
 * leave the same form in its text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/ui/label.hpp"
#include "engine/ui/number_text.hpp"
#include "engine/world.hpp"

namespace {

using engine::ui::numberText;

struct Case {
    double value;
    const char* text;
};

TEST(NumberText, SevenSignificantDigitsWithoutSeparatorsOrNeedlessPoint) {
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1000, "1000"},
        {2.5, "2.5"},
        {-2.5, "-2.5"},
        {30, "30"},
        {4500.5f, "4500.5"},
        {0.1f, "0.1"},  // the float's binary excess stays beyond the seventh digit
        {2.675f, "2.675"},
        {123.456789, "123.4568"},
        {1234567.8, "1234568"},
        {-1234567.8, "-1234568"},
        {9999999, "9999999"},
        {9999999.5, "1E+07"},  // rounding up to an eighth digit switches to the exponent
        {1e7, "1E+07"},
        {12345678, "1.234568E+07"},
        {1e21, "1E+21"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {-1.5e-7, "-1.5E-07"},
        {std::nan(""), "NaN"},
        {inf, "Infinity"},
        {-inf, "-Infinity"},
    };
    // All rows fail on the same source line, so the streamed value tells which one broke, and
    // EXPECT_EQ lets the later rows run.
    for (const Case& c : cases) EXPECT_EQ(numberText(c.value), c.text) << "value " << c.value;
}

TEST(NumberText, LabelsShowFloatsInIt) {
    engine::World w;
    auto& label = w.create("Coins").add<engine::ui::Label>();
    label.setNumber(4500.5f);
    EXPECT_EQ(label.text, "4500.5");
    label.setNumber(1e7f);
    EXPECT_EQ(label.text, "1E+07");
}

}  // namespace
