/*
 * Builds a fixed 1344×230 white panel of absolutely placed boxes, labels, device buttons and
 * progress bars, and refreshes it from the API client. On each call, UpdateObjects reads the
 * machine context and work info and pushes formatted values, colours and looks from the
 * presentation helpers, touching a widget only when its text or colour has changed. Fixed captions
 * are kept in FFixedTexts with their largest pixel size, so RetranslateEvent can translate them
 * and FitFixedTexts can shrink them to their room, with each group sharing one size. UpdateTheme
 * styles the four device buttons.
 */
#include "views/MachineInfoFrame.h"

#include "api/APITCPEngineClient.h"
#include "controls/AggButtons.h"
#include "controls/HTMLUtils.h"
#include "controls/ProgressFrame.h"
#include "controls/SVGImagesRepository.h"
#include "settings/GNUGetTextComponents.h"
#include "settings/GNUGetTextUtils.h"
#include "views/MachineInfoPresentation.h"

#include "controls/TickCount.h"

#include <QHash>
#include <QLabel>
#include <algorithm>
#include <limits>

namespace {
// Left edges of the four value columns: 150-pixel boxes 4 pixels apart, e.g. 185 = 31 + 154, with
// a wider gap before 524 for the second letter band at 494.
constexpr int ColumnLefts[4] = {31, 185, 339, 524};
constexpr int FirstRowTop = 19;
// Row i starts at 19 + 30 × i; row 6, at 199, ends at 230, the panel's height.
constexpr int RowPitch = 30;
const QColor Separator(0xE1, 0xE1, 0xE1);
// Fixed texts shrink down to this size when a translation is longer than their room.
constexpr int MinTextPixelSize = 8;

// The largest pixel size from MaxPixelSize down at which Text fits Width; the smallest when none does.
int FittingPixelSize(QFont Font, const QString& Text, int Width, int MaxPixelSize)
{
    // Example: with MaxPixelSize 15 and a text that first fits at 13, the loop tries 15, 14 and 13
    // and returns 13; the minimum itself is never measured.
    for (int pixels = MaxPixelSize; pixels > MinTextPixelSize; --pixels) {
        Font.setPixelSize(pixels);
        if (QFontMetrics(Font).horizontalAdvance(Text) <= Width)
            return pixels;
    }
    return MinTextPixelSize;
}

// Skips setPalette when the colour is already set, since UpdateObjects calls this on every
// refresh.
void SetTextColor(QLabel* Label, const QColor& Color)
{
    QPalette p = Label->palette();
    if (p.color(QPalette::WindowText) == Color)
        return;
    p.setColor(QPalette::WindowText, Color);
    Label->setPalette(p);
}

// For the same reason, unchanged texts are not set again on each refresh.
void SetTextIfChanged(QLabel* Label, const QString& Text)
{
    if (Label->text() != Text)
        Label->setText(Text);
}

void ApplyBar(TProgressFrame* Bar, const TBarSetting& Setting)
{
    // Min first, then Max, then the position, so the position is limited by the new range.
    Bar->SetMin(Setting.Min);
    Bar->SetMax(Setting.Max);
    Bar->SetPosition(Setting.Position);
    Bar->SetTextVisible(Setting.TextVisible);
}

// The enabled and disabled image colours get the same value because UpdateTheme disables these
// buttons, which still have to show the state colour.
void ApplyDevice(TAggButton* Button, const TDeviceLook& Look)
{
    Button->BeginUpdate();
    Button->SetButtonBorderColor(Look.Border);
    Button->SetImageEnabledColor(Look.Icon);
    Button->SetImageDisabledColor(Look.Icon);
    Button->EndUpdate();
}

// Filled boxes draw bands and separators; unfilled ones draw the 1-pixel outline around a value.
QFrame* AddBox(QWidget* Parent, const QRect& Rect, const QColor& Color, bool Filled)
{
    auto* box = new QFrame(Parent);
    box->setGeometry(Rect);
    box->setStyleSheet(Filled ? QStringLiteral("background-color: %1; border: none;").arg(Color.name())
                              : QStringLiteral("border: 1px solid %1; background: transparent;").arg(Color.name()));
    return box;
}
} // namespace

TMachineInfoFrame::TMachineInfoFrame(QWidget* Owner, TAPITCPEngineClient& APIEngineClient)
    : TViewFrame(Owner), FAPIEngineClient(APIEngineClient)
{
    // The tick source for SpindleDirectionLook, kept in a member.
    TickCounter = [] { return GetTickCount(); };
    setFixedSize(1344, 230);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    QFont roboto(QStringLiteral("Roboto"));
    setFont(roboto);

    // Stored untranslated; AddText records them and RetranslateEvent translates them.
    const char* headers[4] = {"MCS Position", "WCS Position", "Velocity", "Work Origin"};
    for (int column = 0; column < 4; ++column) {
        QLabel* header = AddText(QLatin1String(headers[column]), QRect(ColumnLefts[column], 0, 150, 23), 15, true);
        header->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // The Work Origin header is kept because its text gets the working WCS suffix appended.
        if (column == 3)
            AWOLabel = header;
        for (int axis = 0; axis < 6; ++axis)
            AxisValues[column][axis] = AddValue(ColumnLefts[column], FirstRowTop + axis * RowPitch);
    }
    // Axis letters on a grey band left of the first and the fourth column; row 7 holds "T" and "S".
    const char* letters[7] = {"X", "Y", "Z", "A", "B", "C", nullptr};
    // One band left of column 0 and one left of column 3 (494 + 30 = 524), each 7 rows tall plus
    // one pixel.
    for (int bandLeft : {1, 494}) {
        AddBox(this, QRect(bandLeft, FirstRowTop, 30, 7 * RowPitch + 1), Separator, true);
        for (int row = 0; row < 7; ++row) {
            // Row 6 is the tool line on the left band and the spindle speed on the right one.
            const QString letter = letters[row] ? QLatin1String(letters[row])
                                                : (bandLeft == 1 ? QStringLiteral("T") : QStringLiteral("S"));
            QLabel* l = AddText(letter, QRect(bandLeft, FirstRowTop + row * RowPitch, 30, 31), 19, true);
            l->setAlignment(Qt::AlignCenter);
        }
    }
    const int lastRow = FirstRowTop + 6 * RowPitch;
    // The tool line's outline spans the first two columns, 31 to 335; TOLValue sits inside it with
    // a 5-pixel margin.
    AddBox(this, QRect(ColumnLefts[0], lastRow, 304, 31), Separator, false);
    TOLValue = new THTMLLabel(this);
    TOLValue->setObjectName(QStringLiteral("TOLValue"));
    TOLValue->setGeometry(ColumnLefts[0] + 5, lastRow + 3, 294, 25);
    // The feed reference goes under the velocity column and the spindle speed under the
    // work-origin column.
    VELIValue = AddValue(ColumnLefts[2], lastRow);
    SPNRValue = AddValue(ColumnLefts[3], lastRow);

    // These vertical separators enclose the spindle and coolant section, 687 to 869.
    AddBox(this, QRect(686, 0, 1, 230), Separator, true);
    AddBox(this, QRect(870, 0, 1, 230), Separator, true);
    for (const auto& [text, top] : {std::pair{"Spindle States", 0}, std::pair{"Coolants States", 112}}) {
        QLabel* header = AddText(QLatin1String(text), QRect(687, top, 183, 23), 15, true);
        header->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
    // The top pair are spindle clockwise and counter-clockwise and the bottom pair mist and flood,
    // as UpdateTheme assigns their icons.
    Main01Button = AddDeviceButton(699, 26);
    Main02Button = AddDeviceButton(783, 26);
    Main03Button = AddDeviceButton(699, 138);
    Main04Button = AddDeviceButton(783, 138);

    // Labels of one block share one size, so a long translation shrinks its whole block alike.
    AddText(QStringLiteral("Machining Info"), QRect(883, 0, 461, 23), 15, true);
    const char* infoLabels[4] = {"File Name", "File Timings", "Spindle Status", "Machine State"};
    QList<QLabel*> infoGroup;
    QLabel* infoValues[4] = {};
    for (int i = 0; i < 4; ++i) {
        infoGroup.append(AddText(QLatin1String(infoLabels[i]), QRect(883, 22 + i * 22, 134, 21), 13, true));
        // Value labels start empty, so AddText does not record them; the timings value is 196 wide
        // to leave room for the bar at 1223.
        infoValues[i] = AddText(QString(), QRect(1021, 22 + i * 22, i == 1 ? 196 : 320, 21), 13, false);
    }
    // The four info captions shrink together.
    FSharedSizeGroups.append(infoGroup);
    FileNameValue = infoValues[0];
    FileTimingsValue = infoValues[1];
    SpindleStatusValue = infoValues[2];
    MachineStateValue = infoValues[3];
    FileTimingsProgress = new TProgressFrame(this);
    FileTimingsProgress->setGeometry(1223, 22 + 22, 121, 17);

    AddText(QStringLiteral("Overrides"), QRect(883, 112, 461, 23), 15, true);
    const char* overrideLabels[8] = {"Jog",       "Spindle",   "Fast",       "Feed",
                                     "Feed CSM1", "Feed CSM2", "Plasma PWR", "Plasma V"};
    QList<QLabel*> overrideGroup;
    for (int i = 0; i < 8; ++i) {
        // Two columns of four bars, at 971 and 1223, in rows 25 pixels apart starting at 136.
        const int left = i < 4 ? 971 : 1223;
        const int top = 136 + (i % 4) * 25;
        // From 88 pixels left of the bar up to 4 pixels before it.
        overrideGroup.append(AddText(QLatin1String(overrideLabels[i]), QRect(left - 88, top, 84, 19), 13, true));
        OverrideBars[i] = new TProgressFrame(this);
        OverrideBars[i]->setGeometry(left, top, 121, 19);
    }
    FSharedSizeGroups.append(overrideGroup);

    UpdateConfiguration();
    RegisterForTranslation();
}

// A right-aligned 21-pixel value inside a 150×31 outline, inset 5 pixels across and 3 down.
QLabel* TMachineInfoFrame::AddValue(int Left, int Top)
{
    AddBox(this, QRect(Left, Top, 150, 31), Separator, false);
    auto* value = new QLabel(this);
    value->setGeometry(Left + 5, Top + 3, 140, 25);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f(QStringLiteral("Roboto"));
    f.setPixelSize(21);
    value->setFont(f);
    // Machine data, never translated.
    TP_Ignore(value);
    return value;
}

// Only non-empty texts are recorded as fixed texts, with their starting pixel size as the maximum;
// the text stays untranslated until the first RetranslateEvent.
QLabel* TMachineInfoFrame::AddText(const QString& Text, const QRect& Room, int PixelSize, bool Bold)
{
    auto* label = new QLabel(this);
    label->setGeometry(Room);
    QFont f(QStringLiteral("Roboto"));
    f.setPixelSize(PixelSize);
    f.setBold(Bold);
    label->setFont(f);
    if (!Text.isEmpty())
        FFixedTexts.append({label, Text, PixelSize});
    label->setText(Text);
    return label;
}

// Example: captions of one group that fit at 13, 13 and 11 all get 11. The first pass computes
// each label's own size from its recorded maximum, the second lowers each group to its smallest
// member, and the third sets only fonts that differ.
void TMachineInfoFrame::FitFixedTexts()
{
    QHash<const QLabel*, int> sizes;
    for (const TFixedText& fixed : std::as_const(FFixedTexts))
        sizes[fixed.Label] =
            FittingPixelSize(fixed.Label->font(), fixed.Label->text(), fixed.Label->width(), fixed.PixelSize);
    for (const QList<QLabel*>& group : std::as_const(FSharedSizeGroups)) {
        int shared = std::numeric_limits<int>::max();
        for (const QLabel* label : group)
            shared = std::min(shared, sizes.value(label));
        for (const QLabel* label : group)
            sizes[label] = shared;
    }
    for (const TFixedText& fixed : std::as_const(FFixedTexts)) {
        const int pixels = sizes.value(fixed.Label);
        if (fixed.Label->font().pixelSize() != pixels) {
            QFont f = fixed.Label->font();
            f.setPixelSize(pixels);
            fixed.Label->setFont(f);
        }
    }
}

TAggButton* TMachineInfoFrame::AddDeviceButton(int Left, int Top)
{
    auto* button = new TAggButton(this);
    button->setGeometry(Left, Top, 75, 75);
    return button;
}

void TMachineInfoFrame::RetranslateEvent(QObject*)
{
    // The Work Origin caption gets the suffix last stored by UpdateObjects, so a language change
    // keeps it.
    for (const TFixedText& fixed : std::as_const(FFixedTexts))
        SetTextIfChanged(fixed.Label,
                         fixed.Label == AWOLabel ? gettext(fixed.Text) + FWorkOriginSuffix : gettext(fixed.Text));
    // Refits after the texts change, since translations differ in length.
    FitFixedTexts();
    UpdateConfiguration();
}

void TMachineInfoFrame::UpdateTheme()
{
    const std::pair<TAggButton*, const char*> buttons[] = {
        {Main01Button, "spindle-cw"}, {Main02Button, "spindle-ccw"}, {Main03Button, "mist"}, {Main04Button, "flood"}};
    for (const auto& [button, icon] : buttons) {
        button->BeginUpdate();
        button->SetButtonBorderSize(2);
        button->SetButtonBorderColor(Separator);
        button->SetButtonColor(Qt::white);
        button->SetColor(Qt::white);
        button->SetCaptionEnabledColor(Qt::black);
        button->SetCaptionDisabledColor(Qt::black);
        // Disabled, because the buttons only show state.
        button->setEnabled(false);
        // The image collection is set only when a repository exists; the names are set either way.
        if (SVGImagesRepository)
            button->SetImageCollection(&SVGImagesRepository->SVGIconImages);
        button->SetImageEnabledName(QLatin1String(icon));
        button->SetImageDisabledName(QLatin1String(icon));
        button->EndUpdate();
    }
    // Refreshes at once so the restyled buttons show the current looks.
    UpdateObjects();
}

void TMachineInfoFrame::UpdateObjects()
{
    // Without an active connection, the panel keeps its last values.
    if (!FAPIEngineClient.Active())
        return;
    TAPIInfoContext context;
    context.Update(FAPIEngineClient);
    const TAPIWorkInfo work = FAPIEngineClient.GetWorkInfo();
    const TAPICNCInfo& cnc = context.CNCInfo;
    const TAPIAxesInfo& axes = context.AxesInfo;

    // Until every part of the context and the work info has data, the state s used by most colour
    // and look helpers is 0.
    const bool complete =
        cnc.HasData && axes.HasData && context.CompileInfo.HasData && context.EnabledCommands.HasData && work.HasData;
    const int32_t s = complete ? cnc.StateMachine : 0;

    // Column 2 has no entry because velocities come from ActualVelocity; the conditional below
    // never reads it.
    const TAPIAxesData* columns[4] = {&axes.MachinePosition, &axes.ProgramPosition, nullptr, &axes.WorkingOffset};
    for (int axis = 0; axis < 6; ++axis) {
        for (int column = 0; column < 4; ++column) {
            QLabel* label = AxisValues[column][axis];
            const QString text = column == 2 ? FormatAxisVelocity(axes.ActualVelocity.V[axis], cnc.UnitsMode)
                                             : FormatAxisPosition(columns[column]->V[axis], cnc.UnitsMode);
            SetTextIfChanged(label, text);
            // The last argument marks the work-origin column.
            SetTextColor(label, AxisValueColor(s, cnc.AxesMask, axes.HomingDoneMask, axis, column == 3));
        }
    }
    SetTextIfChanged(VELIValue, FormatAxisVelocity(cnc.FeedReference, cnc.UnitsMode));
    SetTextIfChanged(SPNRValue, FormatSpindleSpeed(cnc.SpindleActual));
    SetTextColor(VELIValue, FeedAndSpindleColor(s));
    SetTextColor(SPNRValue, FeedAndSpindleColor(s));
    // Kept in a member for RetranslateEvent; the captions are refitted only when the caption text
    // actually changes.
    FWorkOriginSuffix = WorkOriginSuffix(axes.WorkingWCS);
    const QString workOrigin = gettext(QStringLiteral("Work Origin")) + FWorkOriginSuffix;
    if (AWOLabel->text() != workOrigin) {
        AWOLabel->setText(workOrigin);
        FitFixedTexts();
    }

    ApplyDevice(Main03Button, CoolantLook(s, cnc.CoolantMist));
    ApplyDevice(Main04Button, CoolantLook(s, cnc.CoolantFlood));

    const std::array<std::array<int32_t, 3>, 8> overrides = {{
        {cnc.OverrideJog, cnc.OverrideJogMin, cnc.OverrideJogMax},
        {cnc.OverrideSpindle, cnc.OverrideSpindleMin, cnc.OverrideSpindleMax},
        {cnc.OverrideFast, cnc.OverrideFastMin, cnc.OverrideFastMax},
        {cnc.OverrideFeed, cnc.OverrideFeedMin, cnc.OverrideFeedMax},
        {cnc.OverrideFeedCustom1, cnc.OverrideFeedCustom1Min, cnc.OverrideFeedCustom1Max},
        {cnc.OverrideFeedCustom2, cnc.OverrideFeedCustom2Min, cnc.OverrideFeedCustom2Max},
        {cnc.OverridePlasmaPower, cnc.OverridePlasmaPowerMin, cnc.OverridePlasmaPowerMax},
        {cnc.OverridePlasmaVoltage, cnc.OverridePlasmaVoltageMin, cnc.OverridePlasmaVoltageMax},
    }};
    for (size_t i = 0; i < overrides.size(); ++i)
        ApplyBar(OverrideBars[i], OverrideBar(cnc.StateMachine, overrides[i][0], overrides[i][1], overrides[i][2]));

    // Read once so both spindle buttons are judged at the same tick.
    const uint32_t tick = TickCounter();
    ApplyDevice(Main01Button, SpindleDirectionLook(s, cnc.SpindleNotReady, cnc.SpindleDirection, true, tick));
    ApplyDevice(Main02Button, SpindleDirectionLook(s, cnc.SpindleNotReady, cnc.SpindleDirection, false, tick));

    SetTextIfChanged(SpindleStatusValue, gettext(SpindleStatusText(s, cnc.SpindleStatus)));

    // An empty name is shown in italics as a translated "< Unnamed >".
    const QString fileName = ProgramFileName(work.FileName);
    QFont fileFont = FileNameValue->font();
    fileFont.setItalic(fileName.isEmpty());
    FileNameValue->setFont(fileFont);
    SetTextIfChanged(FileNameValue, fileName.isEmpty() ? QStringLiteral("< ") + gettext(QStringLiteral("Unnamed")) +
                                                             QStringLiteral(" >")
                                                       : fileName);

    SetTextIfChanged(FileTimingsValue, TimingsText(work.PlannedTime, work.WorkedTime));
    // Planned and worked times are converted from their text form to seconds for the bar.
    ApplyBar(FileTimingsProgress,
             TimingBar(s, TimeTextToSeconds(work.PlannedTime), TimeTextToSeconds(work.WorkedTime)));

    SetTextIfChanged(MachineStateValue, gettext(APIStateMachineText(cnc.StateMachine)));

    SetHTMLLabelTextFit(ToolLineHTML(cnc.StateMachine, cnc.UnitsMode, cnc.ToolId, cnc.ToolSlot, cnc.ToolSlotEnabled,
                                     cnc.ToolOffsetX, cnc.ToolOffsetY, cnc.ToolOffsetZ),
                        TOLValue, 12, 10, false);
    // The full tool description goes to the tooltip, which is set only when it changes.
    const QString description = cnc.ToolDescription.trimmed();
    if (TOLValue->toolTip() != description)
        TOLValue->setToolTip(description);
}
