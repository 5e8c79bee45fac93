#pragma once

#include <QColor>
#include <QString>
#include <cstdint>

// What the machine information view shows, computed from the machine's values alone, so every rule can be
// checked without a machine or a paint.

namespace MachineInfoColors {
inline const QColor NoData(0xE1, 0xE1, 0xE1);
inline const QColor Simulator(0x00, 0x00, 0xFF);
inline const QColor Normal(0x00, 0x00, 0x00);
inline const QColor Alarm(0xFF, 0x00, 0x00);
inline const QColor Active(0xFF, 0x80, 0x00);
inline const QColor ActiveBlink(0xF6, 0xDC, 0xC6);
inline const QColor DeviceOff(0x80, 0x80, 0x80);
} // namespace MachineInfoColors

// Number formats by units mode: millimetres (0) or inches (anything else).
QString FormatAxisPosition(double Value, int32_t UnitsMode);
QString FormatAxisVelocity(double Value, int32_t UnitsMode);
QString FormatToolOffset(double Value, int32_t UnitsMode);
QString FormatSpindleSpeed(int32_t Value);

// " - G54" ... " - G59.3" for systems 1 to 9; nothing for any other value.
QString WorkOriginSuffix(uint32_t WorkingWCS);

// Colour of one axis value. S is the effective state (0 when any record is missing).
// IsWorkOffset: the work-origin column, which never shows homing.
QColor AxisValueColor(int32_t S, int32_t AxesMask, uint32_t HomingDoneMask, int AxisIndex, bool IsWorkOffset);
// Colour of the feed and spindle speed values.
QColor FeedAndSpindleColor(int32_t S);

// Tool-line colour from the raw controller state.
QColor ToolLineColor(int32_t StateMachine);
QString ToolLineHTML(int32_t StateMachine, int32_t UnitsMode, int32_t ToolId, int32_t ToolSlot, bool ToolSlotEnabled,
                     double OffsetX, double OffsetY, double OffsetZ);

// Border and icon colour of a device button.
struct TDeviceLook
{
    QColor Border;
    QColor Icon;
    bool operator==(const TDeviceLook&) const = default;
};
TDeviceLook CoolantLook(int32_t S, bool On);
// Clockwise (Clockwise true) or counter-clockwise button; Tick is the millisecond counter for the blink.
TDeviceLook SpindleDirectionLook(int32_t S, bool SpindleNotReady, int32_t SpindleDirection, bool Clockwise,
                                 uint32_t Tick);

// English texts; shown through the translation lookup.
QString SpindleStatusText(int32_t S, int32_t SpindleStatus);

// The program file's name without its folder, given with "/" or "\", trimmed.
QString ProgramFileName(const QString& Path);

// "h:m:s" to seconds; -1 when the text is not three integers.
int64_t TimeTextToSeconds(const QString& Text);
QString TimingsText(const QString& PlannedTime, const QString& WorkedTime);

struct TBarSetting
{
    int32_t Min = 0;
    int32_t Max = 100;
    int32_t Position = 0;
    bool TextVisible = false;
    bool operator==(const TBarSetting&) const = default;
};
TBarSetting TimingBar(int32_t S, int64_t PlannedSeconds, int64_t WorkedSeconds);
TBarSetting OverrideBar(int32_t StateMachine, int32_t Value, int32_t Min, int32_t Max);
