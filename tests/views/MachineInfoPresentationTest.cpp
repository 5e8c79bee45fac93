/*
 * Checks the plain functions behind the machine info view without any widget or connection. They
 * cover colours for axes, feed, spindle, the tool line and device buttons, chosen from a state
 * number and bit masks, along with fixed-width number texts, work-origin suffixes, spindle status
 * and timing texts, bar settings and program file names without their folders. Each check passes
 * literal inputs and compares the result with an expected value.
 */
#include "views/MachineInfoPresentation.h"
#include "support/TestUtils.h"

#include <gtest/gtest.h>

using namespace MachineInfoColors;

// Mask 7 sets bits 0 to 2, so three axes are configured; mask 3 marks the first two as homed. Axis
// 2 is configured but not homed, so it shows Alarm unless the last argument is true.
TEST(MachineInfoPresentation, AxisColoursFollowStateMasksAndHoming)
{
    // X, Y, Z configured; X and Y homed.
    const int32_t axes = 7;
    const uint32_t homed = 3;
    const QColor expected[6] = {Normal, Normal, Alarm, NoData, NoData, NoData};
    for (int axis = 0; axis < 6; ++axis) {
        SCOPED_TRACE(axis);
        EXPECT_EQ(AxisValueColor(5, axes, homed, axis, false), expected[axis]);
        EXPECT_EQ(AxisValueColor(5, axes, homed, axis, true), axis < 3 ? Normal : NoData);
        // The simulator state paints everything blue, homed or not; no data paints everything grey.
        EXPECT_EQ(AxisValueColor(1, axes, 0, axis, false), Simulator);
        EXPECT_EQ(AxisValueColor(0, axes, homed, axis, true), NoData);
    }
    // Feed and spindle colour depends on the state alone: 0 gives NoData, 1 gives Simulator, 8
    // gives Normal.
    EXPECT_EQ(FeedAndSpindleColor(0), NoData);
    EXPECT_EQ(FeedAndSpindleColor(1), Simulator);
    EXPECT_EQ(FeedAndSpindleColor(8), Normal);
}

TEST(MachineInfoPresentation, WorkOriginSuffixes)
{
    // Values 1 to 6 map to G54 to G59 and 7 to 9 to G59.1 to G59.3; 0 and 10 fall outside and give
    // no suffix.
    const std::pair<uint32_t, const char*> cases[] = {{1, " - G54"},   {6, " - G59"}, {7, " - G59.1"},
                                                      {9, " - G59.3"}, {0, ""},       {10, ""}};
    for (const auto& [wcs, suffix] : cases)
        EXPECT_EQ(WorkOriginSuffix(wcs), QString::fromLatin1(suffix)) << wcs;
}

TEST(MachineInfoPresentation, NumberFormatsByUnits)
{
    // The second argument picks the decimals: 0 gives three places and 1 gives four, right-aligned
    // in 12 characters. Velocities take 7 characters with no decimal for 0 and one for 1, so
    // 1500.4 rounds to 1500.
    EXPECT_EQ(FormatAxisPosition(12.5, 0), QStringLiteral("      12.500"));
    EXPECT_EQ(FormatAxisPosition(12.5, 1), QStringLiteral("     12.5000"));
    EXPECT_EQ(FormatAxisVelocity(1500.4, 0), QStringLiteral("   1500"));
    EXPECT_EQ(FormatAxisVelocity(59.04, 1), QStringLiteral("   59.0"));
    EXPECT_EQ(FormatSpindleSpeed(12000), QStringLiteral("  12000"));
}

TEST(MachineInfoPresentation, ToolLine)
{
    // Decimals follow the second argument as in positions, 1.500 for 0 and -0.2500 for 1. Non-zero
    // offsets are bold, zero offsets print as a bare 0, and state 1 turns the text blue.
    EXPECT_EQ(
        ToolLineHTML(5, 0, 12, 3, true, 0, 1.5, 0),
        QStringLiteral("<P align=\"right\"><FONT color=\"#000000\">T12 Slot:3 - X:0 <B>Y:1.500</B> Z:0</FONT></P>"));
    EXPECT_EQ(ToolLineHTML(1, 1, 4, 0, false, -0.25, 0, 2),
              QStringLiteral("<P align=\"right\"><FONT color=\"#0000FF\">T4 - <B>X:-0.2500</B> Y:0 <B>Z:2.0000</B>"
                             "</FONT></P>"));
    for (int32_t state : {0, 2, 3, 16})
        EXPECT_EQ(ToolLineColor(state), NoData) << state;
    EXPECT_EQ(ToolLineColor(8), Normal);
}

TEST(MachineInfoPresentation, DeviceButtons)
{
    // Coolant for states 4 and 16 is grey whatever the switch says; in state 5, on lights both
    // parts and off greys the first and shows DeviceOff.
    EXPECT_EQ(CoolantLook(4, true), (TDeviceLook{NoData, NoData}));
    EXPECT_EQ(CoolantLook(16, true), (TDeviceLook{NoData, NoData}));
    EXPECT_EQ(CoolantLook(5, true), (TDeviceLook{Active, Active}));
    EXPECT_EQ(CoolantLook(5, false), (TDeviceLook{NoData, DeviceOff}));

    EXPECT_EQ(SpindleDirectionLook(5, true, 2, true, 0), (TDeviceLook{Alarm, Alarm}));
    EXPECT_EQ(SpindleDirectionLook(5, false, 2, false, 0), (TDeviceLook{NoData, DeviceOff}));
    EXPECT_EQ(SpindleDirectionLook(5, false, 3, false, 100), (TDeviceLook{Active, Active}));
    EXPECT_EQ(SpindleDirectionLook(5, false, 1, true, 100), (TDeviceLook{NoData, DeviceOff}));
    // The clockwise icon blinks on a 700 ms cycle: phases at 350 and 351 ms, and again one cycle later.
    const std::pair<uint32_t, QColor> phases[] = {{0, Active},        {350, Active}, {351, ActiveBlink},
                                                  {699, ActiveBlink}, {700, Active}, {1051, ActiveBlink}};
    for (const auto& [tick, icon] : phases) {
        SCOPED_TRACE(tick);
        EXPECT_EQ(SpindleDirectionLook(5, false, 2, true, tick), (TDeviceLook{Active, icon}));
    }
}

TEST(MachineInfoPresentation, SpindleStatusTexts)
{
    // State 0 overrides the code; codes 0 to 2 have their own texts and 3 gets the unknown text.
    EXPECT_EQ(SpindleStatusText(0, 2), QStringLiteral("Spindle Status not available"));
    EXPECT_EQ(SpindleStatusText(5, 0), QStringLiteral("Collet OPEN"));
    EXPECT_EQ(SpindleStatusText(5, 1), QStringLiteral("Collet CLOSED but tool-holder absent"));
    EXPECT_EQ(SpindleStatusText(5, 2), QStringLiteral("Tool-Holder locked correctly"));
    EXPECT_EQ(SpindleStatusText(5, 3), QStringLiteral("Unknown Spindle Status !"));
}

TEST(MachineInfoPresentation, TimingsAndTheirBar)
{
    EXPECT_EQ(TimeTextToSeconds(QStringLiteral("01:00:00")), 3600);
    // Hours may exceed 24: 26 * 3600 + 62 = 93662. Two fields or non-digits give -1, and
    // TimingsText shows an unreadable time as 00:00:00.
    EXPECT_EQ(TimeTextToSeconds(QStringLiteral("26:01:02")), 26 * 3600 + 62);
    EXPECT_EQ(TimeTextToSeconds(QStringLiteral("1:00")), -1);
    EXPECT_EQ(TimeTextToSeconds(QStringLiteral("a:b:c")), -1);
    EXPECT_EQ(TimingsText(QStringLiteral("bad"), QStringLiteral("00:10:00")), QStringLiteral("00:00:00 / 00:10:00"));

    struct Case
    {
        int32_t s;
        int64_t planned, worked;
        TBarSetting bar;
    } cases[] = {
        {5, 3600, 1800, {0, 100, 50, true}},                                  // half way
        {8, 600, 900, {0, 150, 150, true}},                                   // overrun: full bar on a wider scale
        {8, 600, 600, {0, 100, 100, true}},  {8, -1, 600, {0, 100, 0, true}}, // planned time unreadable
        {8, 600, 0, {0, 100, 0, true}},      {8, 0, 600, {0, 100, 0, false}}, // nothing planned
        {0, 3600, 1800, {0, 100, 0, false}},                                  // no data
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.s << " " << c.planned << " " << c.worked);
        EXPECT_EQ(TimingBar(c.s, c.planned, c.worked), c.bar);
    }
    // With data, the bar takes its range from the last two arguments and its value from the
    // second; state 0 gives the empty disabled bar.
    EXPECT_EQ(OverrideBar(0, 120, 10, 150), (TBarSetting{0, 100, 0, false}));
    EXPECT_EQ(OverrideBar(5, 120, 10, 150), (TBarSetting{10, 150, 120, true}));
}

TEST(MachineInfoPresentation, ProgramFileNameWithoutItsFolder)
{
    // Both slash kinds count as folder separators and surrounding spaces are trimmed; a path
    // ending in a separator gives an empty name.
    const std::pair<const char*, const char*> cases[] = {{R"(C:\Programs\part.nc)", "part.nc"},
                                                         {"/home/nc/part.nc", "part.nc"},
                                                         {R"(D:\jobs/mixed\part 2.nc )", "part 2.nc"},
                                                         {" part.nc ", "part.nc"},
                                                         {R"(C:\Programs\)", ""},
                                                         {"", ""}};
    for (const auto& [path, name] : cases)
        EXPECT_EQ(ProgramFileName(QString::fromUtf8(path)), QString::fromUtf8(name)) << path;
}
