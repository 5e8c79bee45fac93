/*
 * Works out, from raw machine values only, the texts, colours and bar settings the machine
 * information view shows, with no widget involved. Number formats switch between millimetres and
 * inches on the units mode, and colours follow a state value in which 0 means no data and 1 means
 * the simulator. Device buttons get a border and icon colour, and the spindle buttons blink from a
 * caller-supplied millisecond tick. Program timings are parsed from "h:m:s" texts into seconds,
 * and those seconds then set the progress bar.
 */
#include "views/MachineInfoPresentation.h"

#include "controls/HTMLUtils.h"

#include <QStringList>
#include <algorithm>

namespace {
QString Format(const char* Pattern, double Value)
{
    return QString::asprintf(Pattern, Value);
}

bool IsInches(int32_t UnitsMode)
{
    return UnitsMode != 0;
}

// Devices are meaningful only once the controller is up and has main power.
bool DevicesUnavailable(int32_t S)
{
    return S < 5 || S == 16;
}
} // namespace

QString FormatAxisPosition(double Value, int32_t UnitsMode)
{
    // The fixed width of 12 keeps positions right-aligned in their column, with 4 decimals in
    // inches and 3 in millimetres.
    return Format(IsInches(UnitsMode) ? "%12.4f" : "%12.3f", Value);
}

QString FormatAxisVelocity(double Value, int32_t UnitsMode)
{
    // Velocities show whole numbers in millimetres and one decimal in inches, padded to 7
    // characters.
    return Format(IsInches(UnitsMode) ? "%7.1f" : "%7.0f", Value);
}

QString FormatToolOffset(double Value, int32_t UnitsMode)
{
    return Format(IsInches(UnitsMode) ? "%.4f" : "%.3f", Value);
}

QString FormatSpindleSpeed(int32_t Value)
{
    return QString::asprintf("%7d", Value);
}

QString WorkOriginSuffix(uint32_t WorkingWCS)
{
    static const char* const Names[] = {"G54", "G55", "G56", "G57", "G58", "G59", "G59.1", "G59.2", "G59.3"};
    // The unsigned parameter makes 0 and every value above 9 fall here, so the suffix is empty.
    // For example, 1 gives " - G54" and 7 gives " - G59.1".
    if (WorkingWCS < 1 || WorkingWCS > 9)
        return QString();
    return QStringLiteral(" - ") + QLatin1String(Names[WorkingWCS - 1]);
}

QColor AxisValueColor(int32_t S, int32_t AxesMask, uint32_t HomingDoneMask, int AxisIndex, bool IsWorkOffset)
{
    // States 0 and 1 decide the colour before the axis mask is looked at.
    if (S == 0)
        return MachineInfoColors::NoData;
    if (S == 1)
        return MachineInfoColors::Simulator;
    const uint32_t bit = 1u << AxisIndex;
    // An axis missing from the mask shows as no data. For example, with mask 0b101, axis 1 (Y)
    // tests bit 2, which is clear.
    if (!(uint32_t(AxesMask) & bit))
        return MachineInfoColors::NoData;
    // Work-origin values are never red. Other values are red until their homing bit is set.
    if (IsWorkOffset || (HomingDoneMask & bit))
        return MachineInfoColors::Normal;
    return MachineInfoColors::Alarm;
}

QColor FeedAndSpindleColor(int32_t S)
{
    if (S == 0)
        return MachineInfoColors::NoData;
    return S == 1 ? MachineInfoColors::Simulator : MachineInfoColors::Normal;
}

QColor ToolLineColor(int32_t StateMachine)
{
    // This uses the raw controller state, not the effective state S, so it has its own list of
    // greyed states.
    switch (StateMachine) {
    case 0:
    case 2:
    case 3:
    case 16:
        return MachineInfoColors::NoData;
    case 1:
        return MachineInfoColors::Simulator;
    default:
        return MachineInfoColors::Normal;
    }
}

QString ToolLineHTML(int32_t StateMachine, int32_t UnitsMode, int32_t ToolId, int32_t ToolSlot, bool ToolSlotEnabled,
                     double OffsetX, double OffsetY, double OffsetZ)
{
    QString html =
        QStringLiteral("<P align=\"right\"><FONT color=\"#%1\">").arg(ColorToHTMLHex(ToolLineColor(StateMachine)));
    // With the slot enabled, tool 3 in slot 5 gives "T3 Slot:5 -". Without the slot it gives "T3
    // -".
    html += ToolSlotEnabled ? QString::asprintf("T%d Slot:%d -", ToolId, ToolSlot) : QString::asprintf("T%d -", ToolId);
    const std::pair<char, double> offsets[] = {{'X', OffsetX}, {'Y', OffsetY}, {'Z', OffsetZ}};
    for (const auto& [axis, value] : offsets) {
        // An exactly zero offset prints as a plain "X:0". Any other value is bold in the units
        // format, so a Y of 1.25 in millimetres gives "<B>Y:1.250</B>".
        if (value == 0)
            html += QStringLiteral(" %1:0").arg(QLatin1Char(axis));
        else
            html += QStringLiteral(" <B>%1:%2</B>").arg(QLatin1Char(axis)).arg(FormatToolOffset(value, UnitsMode));
    }
    return html + QStringLiteral("</FONT></P>");
}

TDeviceLook CoolantLook(int32_t S, bool On)
{
    if (DevicesUnavailable(S))
        return {MachineInfoColors::NoData, MachineInfoColors::NoData};
    if (On)
        return {MachineInfoColors::Active, MachineInfoColors::Active};
    // When off, the border is greyed as no data and the icon grey, so an idle button stays
    // distinct from an unavailable one.
    return {MachineInfoColors::NoData, MachineInfoColors::DeviceOff};
}

TDeviceLook SpindleDirectionLook(int32_t S, bool SpindleNotReady, int32_t SpindleDirection, bool Clockwise,
                                 uint32_t Tick)
{
    if (DevicesUnavailable(S))
        return {MachineInfoColors::NoData, MachineInfoColors::NoData};
    if (SpindleNotReady)
        return {MachineInfoColors::Alarm, MachineInfoColors::Alarm};
    // Each button lights only for its own direction: 2 goes with the clockwise button and 3 with
    // the counter-clockwise one.
    const bool turning = (SpindleDirection == 2 && Clockwise) || (SpindleDirection == 3 && !Clockwise);
    if (!turning)
        return {MachineInfoColors::NoData, MachineInfoColors::DeviceOff};
    // A 700 ms cycle, advanced only when a tick runs.
    const QColor icon = Tick % 700 > 350 ? MachineInfoColors::ActiveBlink : MachineInfoColors::Active;
    // The icon alternates while the border stays steady. For example, a tick of 1000 gives 300,
    // which is Active, and 1100 gives 400, which is the blink colour.
    return {MachineInfoColors::Active, icon};
}

QString SpindleStatusText(int32_t S, int32_t SpindleStatus)
{
    // Only state 0 hides the status; the device availability test is not applied here.
    if (S == 0)
        return QStringLiteral("Spindle Status not available");
    switch (SpindleStatus) {
    case 0:
        return QStringLiteral("Collet OPEN");
    case 1:
        return QStringLiteral("Collet CLOSED but tool-holder absent");
    case 2:
        return QStringLiteral("Tool-Holder locked correctly");
    default:
        return QStringLiteral("Unknown Spindle Status !");
    }
}

QString ProgramFileName(const QString& Path)
{
    // The machine runs Windows: its folders come with "\" (or "/", which Windows takes too).
    const qsizetype cut = std::max(Path.lastIndexOf(u'/'), Path.lastIndexOf(u'\\'));
    return Path.mid(cut + 1).trimmed();
}

int64_t TimeTextToSeconds(const QString& Text)
{
    const QStringList parts = Text.split(QLatin1Char(':'));
    if (parts.size() != 3)
        return -1;
    int64_t values[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toLongLong(&ok);
        if (!ok)
            return -1;
    }
    // For example, "1:02:03" gives 3723. The parts are trimmed, so spaces around the colons are
    // accepted.
    return values[0] * 3600 + values[1] * 60 + values[2];
}

QString TimingsText(const QString& PlannedTime, const QString& WorkedTime)
{
    const QString zero = QStringLiteral("00:00:00");
    // Each side that does not parse is shown as "00:00:00", while the other side keeps its own
    // text.
    return (TimeTextToSeconds(PlannedTime) == -1 ? zero : PlannedTime) + QStringLiteral(" / ") +
           (TimeTextToSeconds(WorkedTime) == -1 ? zero : WorkedTime);
}

TBarSetting TimingBar(int32_t S, int64_t PlannedSeconds, int64_t WorkedSeconds)
{
    // No data or a zero plan gives the default bar: 0 to 100, empty, with no text.
    if (S == 0 || PlannedSeconds == 0)
        return {};
    // A negative value (the -1 of a failed parse) or zero worked time shows an empty bar with its
    // text.
    if (PlannedSeconds < 1 || WorkedSeconds < 1)
        return {0, 100, 0, true};
    if (PlannedSeconds < WorkedSeconds) {
        // Overrun: the scale grows so the bar is full and the excess shows beyond 100.
        const auto max = int32_t(WorkedSeconds * 100 / PlannedSeconds);
        return {0, max, max, true};
    }
    // For example, 200 s planned and 50 s worked puts the bar at 25. Integer division rounds down.
    return {0, 100, int32_t(WorkedSeconds * 100 / PlannedSeconds), true};
}

TBarSetting OverrideBar(int32_t StateMachine, int32_t Value, int32_t Min, int32_t Max)
{
    // With state 0 the bar hides its text and ignores the given range.
    if (StateMachine == 0)
        return {};
    return {Min, Max, Value, true};
}
