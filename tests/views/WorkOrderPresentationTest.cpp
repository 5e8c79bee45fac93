/*
 * Checks the work-order presentation helpers: colours and texts for order states, priorities,
 * deadlines and file slots, the rows of the information grid, the cycling of sort modes on header
 * clicks, and which list commands are enabled. Each test holds a table of inputs with expected
 * outputs and loops over it, tagging every failure with its case. Deadline checks pass "now"
 * explicitly, so only the distance between the deadline and Now decides the colour, with times as
 * 100 ns ticks in a TAPIDateTime.
 */
#include "views/WorkOrderPresentation.h"
#include "support/TestUtils.h"

#include <gtest/gtest.h>

using namespace WorkOrderColors;

namespace {
// Ten million ticks per second, so every offset below is in 100 ns ticks.
constexpr int64_t Minute = int64_t(60) * 10000000;
// Hour is 36,000,000,000 ticks, beyond 32-bit range; it stays 64-bit because Minute is already
// int64_t.
constexpr int64_t Hour = 60 * Minute;
// Any fixed instant: the rules only look at the difference.
constexpr int64_t Now = int64_t(133500000000000000);

// Builds a TAPIDateTime from a raw tick count by setting AsInt64 directly, so a deadline can sit
// an exact offset away from Now.
TAPIDateTime FileTime(int64_t Value)
{
    TAPIDateTime time;
    time.AsInt64 = Value;
    return time;
}

const QColor Normal; // the normal text colour (an invalid colour)
} // namespace

TEST(WorkOrderPresentation, StateSwatchesAndTexts)
{
    // The last two rows show that both wost_DoNotExist and an out-of-range value such as 200 fall
    // back to red and "###" rather than failing.
    const std::tuple<int, QColor, const char*> cases[] = {
        {wost_Draft, QColor(0xFF, 0xBF, 0x00), "Draft"},         {wost_Edit, QColor(0xFF, 0x80, 0x00), "Edit"},
        {wost_Released, QColor(0x50, 0xFF, 0xFF), "Released"},   {wost_Ready, QColor(0x00, 0xA9, 0x33), "Ready"},
        {wost_Active, QColor(0x62, 0xC4, 0x00), "Active"},       {wost_Running, QColor(0x00, 0x72, 0xE4), "Running"},
        {wost_Completed, QColor(0xD6, 0x2E, 0x4E), "Completed"}, {wost_Archived, QColor(0x99, 0x99, 0x99), "Archived"},
        {wost_DoNotExist, QColor(0xFF, 0x00, 0x00), "###"},      {200, QColor(0xFF, 0x00, 0x00), "###"},
    };
    for (const auto& [state, colour, text] : cases) {
        // Two rows share the same colour and text, so the state number is attached to any failure
        // to tell them apart.
        SCOPED_TRACE(state);
        EXPECT_EQ(WorkOrderStateColor(state), colour);
        EXPECT_EQ(WorkOrderStateText(state), QLatin1String(text));
    }
}

TEST(WorkOrderPresentation, PriorityTexts)
{
    // Priorities map in order from lowest to highest onto the labels P1 to P5.
    const std::pair<int, const char*> cases[] = {{wopr_Lowest, "P1 - [ Lowest Level ]"},
                                                 {wopr_Low, "P2 - [ Low Level ]"},
                                                 {wopr_Normal, "P3 - [ Normal Level ]"},
                                                 {wopr_High, "P4 - [ High Level ]"},
                                                 {wopr_Highest, "P5 - [ Hightest Level ]"}};
    for (const auto& [priority, text] : cases)
        EXPECT_EQ(WorkOrderPriorityText(priority), QLatin1String(text)) << priority;
}

TEST(WorkOrderPresentation, DeadlineColourByDistance)
{
    // Ahead: red within the hour, orange up to 24 whole hours, normal beyond. Passed: always red.
    const std::tuple<const char*, int64_t, QColor> cases[] = {
        {"now", 0, DeadlineDue},
        {"30 min ahead", 30 * Minute, DeadlineDue},
        {"59 min ahead", 59 * Minute, DeadlineDue},
        {"1 h ahead", Hour, DeadlineNear},
        {"5 h ahead", 5 * Hour, DeadlineNear},
        {"24 h 59 min ahead", 24 * Hour + 59 * Minute, DeadlineNear},
        {"25 h ahead", 25 * Hour, Normal},
        {"2 days ahead", 48 * Hour, Normal},
        {"30 min past", -30 * Minute, DeadlineDue},
        {"5 h past", -5 * Hour, DeadlineDue},
        {"2 days past", -48 * Hour, DeadlineDue},
    };
    // Each offset is added to Now. For example 24 h 59 min ahead is still 24 whole hours and stays
    // DeadlineNear, 25 h gives the normal colour, and 59 min is 0 whole hours and gives
    // DeadlineDue.
    for (const auto& [name, offset, colour] : cases)
        EXPECT_EQ(WorkOrderDeadlineColor(FileTime(Now + offset), Now), colour) << name;
    // A deadline that was never set is red, whatever "now" is.
    EXPECT_EQ(WorkOrderDeadlineColor(FileTime(0), Now), DeadlineDue);
}

TEST(WorkOrderPresentation, DeadlineTextsAndTheInformationGridColour)
{
    // Init sets defaults, then the deadline is both disabled and cleared, which is the combination
    // that yields "NOT ENABLED".
    TWorkOrderData order;
    order.Init();
    order.UseDeadlineDateTime = false;
    order.DeadlineDateTime.SetToNull();
    EXPECT_EQ(WorkOrderDeadlineText(order), QStringLiteral("NOT ENABLED"));
    // Not in use: the orders grid still paints it red, the information grid in the normal colour.
    EXPECT_EQ(WorkOrderDeadlineColor(order.DeadlineDateTime, Now), DeadlineDue);
    // The information grid respects the enable flag while the orders grid colour looks only at the
    // time value.
    EXPECT_EQ(WorkOrderInfoDeadlineColor(order, Now), Normal);

    order.UseDeadlineDateTime = true;
    // Enabled but still null reads "UNSET", and the information grid then paints it with
    // DeadlineDue.
    EXPECT_EQ(WorkOrderDeadlineText(order), QStringLiteral("UNSET"));
    EXPECT_EQ(WorkOrderInfoDeadlineColor(order, Now), DeadlineDue);

    // 14 March 2026 08:05 in Rome (the tests' time zone) is 07:05 UTC.
    order.DeadlineDateTime.SetFromQDateTime(QDateTime(QDate(2026, 3, 14), QTime(7, 5), Qt::UTC));
    // The text is day/month/year hours:minutes in local time, so the UTC instant above is shifted
    // by the tests' zone.
    EXPECT_EQ(WorkOrderDeadlineText(order), QStringLiteral("14/03/2026 08:05"));
    // Now is placed five hours before the stored deadline, which lands in the near band just as
    // the orders grid rule would.
    EXPECT_EQ(WorkOrderInfoDeadlineColor(order, order.DeadlineDateTime.AsInt64 - 5 * Hour), DeadlineNear);
}

TEST(WorkOrderPresentation, InformationGridValues)
{
    TWorkOrderData order;
    order.Init();
    order.MaterialCode = QStringLiteral("AL6061");
    // Only slot 3 named; a name of blanks does not count.
    order.FileData[2].FileName = QStringLiteral("cover.nc");
    order.FileData[5].FileName = QStringLiteral("   ");
    order.CreationDateTime.SetFromQDateTime(QDateTime(QDate(2026, 1, 2), QTime(9, 30), Qt::UTC));
    order.ReceptionDateTime.SetToNull();
    order.AcceptanceDateTime.SetToNull();
    order.OrderPriority = wopr_High;
    // Milliseconds for 100 h, 2 min and 3 s; row 11 shows "100:02:03", so hours are neither
    // wrapped at 24 nor limited to two digits.
    order.TimeTotal = ((100 * 60 + 2) * 60 + 3) * 1000;
    // 59,000 ms is shown as "00:00:59" in row 12.
    order.TimeForIdle = 59 * 1000;

    // Row 2 counts only the one named slot, a null reception date gives an empty row 4, a null
    // acceptance reads "UNACCEPTED", and times left at zero give "00:00:00".
    const std::pair<int, const char*> cases[] = {
        {1, "AL6061"},           {2, "1"},
        {3, "02/01/2026 10:30"}, {4, ""},
        {5, "UNACCEPTED"},       {6, "P4 - [ High Level ]"},
        {7, "NOT ENABLED"},      {8, "NOT STARTED"},
        {9, "NOT FINISHED"},     {10, "NOT ARCHIVED"},
        {11, "100:02:03"},       {12, "00:00:59"},
        {13, "00:00:00"},        {14, "00:00:00"},
    };
    for (const auto& [row, value] : cases)
        EXPECT_EQ(WorkOrderInfoValue(row, order), QLatin1String(value)) << row;
    EXPECT_EQ(WorkOrderFileCount(order), 1);

    order.BeginDateTime.SetFromQDateTime(QDateTime(QDate(2026, 7, 1), QTime(22, 0), Qt::UTC));
    // Summer time: UTC+2, past midnight.
    EXPECT_EQ(WorkOrderInfoValue(8, order), QStringLiteral("02/07/2026 00:00"));
    // Row 0 is the grid's header label; rows 1 to 14 carry the values tested above.
    EXPECT_EQ(WorkOrderInfoLabel(2), QStringLiteral("Number of Files"));
    EXPECT_EQ(WorkOrderInfoLabel(0), QStringLiteral("Selected Work Order Informations"));
}

TEST(WorkOrderPresentation, FileSlots)
{
    // Remaining pieces = requested - produced.
    EXPECT_EQ(WorkOrderRemainingPiecesColor(12, 10), PiecesMissing);
    // Zero remaining pieces is done, including the case where nothing was requested at all.
    EXPECT_EQ(WorkOrderRemainingPiecesColor(10, 10), PiecesDone);
    EXPECT_EQ(WorkOrderRemainingPiecesColor(10, 12), PiecesOver);
    EXPECT_EQ(PiecesOver, QColor(0xFF, 0x40, 0x20));
    EXPECT_EQ(WorkOrderRemainingPiecesColor(0, 0), PiecesDone);

    // A zero discard count shows "---" in the list grid but "0" in the archive grid; any other
    // count is shown as its number.
    EXPECT_EQ(WorkOrderDiscardedText(0, wogk_List), QStringLiteral("---"));
    EXPECT_EQ(WorkOrderDiscardedText(0, wogk_Archive), QStringLiteral("0"));
    EXPECT_EQ(WorkOrderDiscardedText(7, wogk_List), QStringLiteral("7"));

    const std::tuple<int, QColor, const char*> states[] = {{wofs_Closed, QColor(Qt::white), "IS CLOSED"},
                                                           {wofs_Open, QColor(0x62, 0xC4, 0x00), "IS OPEN"},
                                                           {wofs_Running, QColor(0x00, 0x72, 0xE4), "IN USE"}};
    for (const auto& [state, colour, text] : states) {
        EXPECT_EQ(WorkOrderFileStateColor(state), colour) << state;
        EXPECT_EQ(WorkOrderFileStateText(state), QLatin1String(text)) << state;
    }
}

TEST(WorkOrderPresentation, HeaderClicksAlternateStartingAscending)
{
    // Order code three times, then another column, then the state column from its descending mode.
    TWorkOrdersSortMode mode = wssm_OrderState_Asc;
    // Each entry is the clicked column, the mode expected afterwards, and that column's indicator
    // (1 ascending, -1 descending).
    const std::tuple<int, TWorkOrdersSortMode, int> clicks[] = {
        {woco_OrderCode, wssm_OrderCode_Asc, 1},       {woco_OrderCode, wssm_OrderCode_Dsc, -1},
        {woco_OrderCode, wssm_OrderCode_Asc, 1},       {woco_CustomerCode, wssm_CustomerCode_Asc, 1},
        {woco_Deadline, wssm_DeadlineDateTime_Asc, 1}, {woco_Deadline, wssm_DeadlineDateTime_Dsc, -1},
        {woco_Priority, wssm_OrderPriority_Asc, 1},    {woco_State, wssm_OrderState_Asc, 1},
        {woco_State, wssm_OrderState_Dsc, -1},         {woco_State, wssm_OrderState_Asc, 1},
        {woco_JobOrderCode, wssm_JobOrderCode_Asc, 1}, {woco_ItemCode, wssm_ItemCode_Asc, 1},
    };
    int step = 0;
    for (const auto& [column, expected, indicator] : clicks) {
        SCOPED_TRACE(step++);
        mode = WorkOrdersNextSortMode(mode, column);
        EXPECT_EQ(mode, expected);
        // Every other column must show no indicator, so only the sorted column is ever marked.
        for (int other = 0; other < woco_Count; ++other)
            EXPECT_EQ(WorkOrdersSortIndicator(mode, other), other == column ? indicator : 0) << other;
    }
    // From the descending mode of another column, or no sorting: ascending.
    EXPECT_EQ(WorkOrdersNextSortMode(wssm_ItemCode_Dsc, woco_OrderCode), wssm_OrderCode_Asc);
    // From wssm_None the first click always gives ascending.
    EXPECT_EQ(WorkOrdersNextSortMode(wssm_None, woco_OrderCode), wssm_OrderCode_Asc);
}

TEST(WorkOrderPresentation, CommandsEnabledByConnectionAndState)
{
    using A = TWorkOrderListActions;
    // An aggregate of four flags; addOnly enables only the first.
    const A none{}, addOnly{true, false, false, false};
    // Not connected: nothing, whatever is selected.
    for (int state = wost_Draft; state <= wost_DoNotExist; ++state) {
        // The arguments are connected, something selected, and its state; when not connected every
        // flag is off.
        EXPECT_EQ(WorkOrderListActionsEnabled(false, true, TWorkOrderState(state)), none) << state;
        // Connected with nothing selected: only the first action, whatever the state.
        EXPECT_EQ(WorkOrderListActionsEnabled(true, false, TWorkOrderState(state)), addOnly) << state;
    }
    // With a selection, Draft enables all four, Released and Ready enable the first and third, and
    // every other state only the first.
    const std::pair<TWorkOrderState, A> cases[] = {
        {wost_Draft, {true, true, true, true}},
        {wost_Edit, addOnly},
        {wost_Released, {true, false, true, false}},
        {wost_Ready, {true, false, true, false}},
        {wost_Active, addOnly},
        {wost_Running, addOnly},
        {wost_Completed, addOnly},
        {wost_Archived, addOnly},
    };
    for (const auto& [state, actions] : cases)
        EXPECT_EQ(WorkOrderListActionsEnabled(true, true, state), actions) << int(state);
}
