// The write side of the machine API: commands (Cmd...) and setters (Set...), each one request line whose
// answer is "res" true or not.
#include "api/APITCPEngineClient.h"

#include "api/APIJSONReader.h"

#include <cmath>
#include <limits>

namespace {

// Shortest general form with up to 15 significant digits; QString::number never uses a decimal comma.
// NaN and infinity have no JSON form: false, and the command is not sent.
bool Number(double Value, QString& Text)
{
    // Non-finite values are rejected before formatting, because the text QString::number gives for
    // them is not JSON.
    if (!std::isfinite(Value))
        return false;
    // For example, 12.5 gives "12.5", 0.1 gives "0.1" and 1e20 gives "1e+20", which JSON accepts.
    Text = QString::number(Value, 'g', 15);
    return true;
}

// A nullable integer value: bool (true is -1), integers, whole doubles or decimal text.
bool IntegerOf(const QVariant& Value, qint64& Result)
{
    // Each stored type has its own rule; unlisted types, such as QDateTime or lists, fall to
    // default and fail.
    switch (Value.typeId()) {
    case QMetaType::Bool:
        Result = Value.toBool() ? -1 : 0;
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::SChar:
    case QMetaType::Char:
        Result = Value.toLongLong();
        return true;
    case QMetaType::ULongLong:
        // Result is assigned before the range check, but callers use it only when this returns
        // true.
        Result = qint64(Value.toULongLong());
        return Value.toULongLong() <= quint64(std::numeric_limits<qint64>::max());
    case QMetaType::Double: {
        const double Number = Value.toDouble();
        // The 9.2e18 bound stays just below the qint64 limit of about 9.22e18, so qRound64 cannot
        // overflow. Fractions are rounded to nearest: 2.4 gives 2 and 2.6 gives 3.
        if (!std::isfinite(Number) || std::abs(Number) > 9.2e18)
            return false;
        Result = qRound64(Number);
        return true;
    }
    case QMetaType::QString: {
        int64_t Parsed = 0;
        // Surrounding spaces are trimmed first, so " 42 " is parsed as "42".
        if (!TAPIJSONReply::ParseInteger(Value.toString().trimmed().toStdString(), Parsed))
            return false;
        Result = Parsed;
        return true;
    }
    default:
        return false;
    }
}

} // namespace

bool TAPITCPEngineClient::CmdCNCContinue()
{
    return SendCommand(QStringLiteral(R"({"cmd":"cnc.continue"})"));
}

bool TAPITCPEngineClient::CmdCNCPause()
{
    return SendCommand(QStringLiteral(R"({"cmd":"cnc.pause"})"));
}

bool TAPITCPEngineClient::CmdCNCStart()
{
    return SendCommand(QStringLiteral(R"({"cmd":"cnc.start"})"));
}

bool TAPITCPEngineClient::CmdCNCStop()
{
    return SendCommand(QStringLiteral(R"({"cmd":"cnc.stop"})"));
}

bool TAPITCPEngineClient::CmdProgramAnalysisAbort()
{
    return SendCommand(QStringLiteral(R"({"cmd":"program.analysis.abort"})"));
}

bool TAPITCPEngineClient::CmdProgramGCodeClear()
{
    return SendCommand(QStringLiteral(R"({"cmd":"program.gcode.clear"})"));
}

bool TAPITCPEngineClient::CmdProgramNew()
{
    return SendCommand(QStringLiteral(R"({"cmd":"program.new"})"));
}

bool TAPITCPEngineClient::CmdProgramSave()
{
    return SendCommand(QStringLiteral(R"({"cmd":"program.save"})"));
}

bool TAPITCPEngineClient::CmdResetAlarms()
{
    return SendCommand(QStringLiteral(R"({"cmd":"reset.alarms"})"));
}

bool TAPITCPEngineClient::CmdResetAlarmsHistory()
{
    return SendCommand(QStringLiteral(R"({"cmd":"reset.alarms.history"})"));
}

bool TAPITCPEngineClient::CmdResetWarnings()
{
    return SendCommand(QStringLiteral(R"({"cmd":"reset.warnings"})"));
}

bool TAPITCPEngineClient::CmdResetWarningsHistory()
{
    return SendCommand(QStringLiteral(R"({"cmd":"reset.warnings.history"})"));
}

bool TAPITCPEngineClient::CmdCNCHoming(uint32_t AxesMask)
{
    // The mask is written in decimal, so 5 gives "axes.mask":5.
    return SendCommand(QStringLiteral(R"({"cmd":"cnc.homing","axes.mask":%1})").arg(AxesMask));
}

bool TAPITCPEngineClient::CmdCNCJogCommand(uint32_t Command)
{
    return SendCommand(QStringLiteral(R"({"cmd":"cnc.jog.command","command":)") + QString::number(Command) + u'}');
}

bool TAPITCPEngineClient::CmdCNCMDICommand(const QString& Command)
{
    // JSONQuoteString supplies the surrounding quotes itself, unlike JSONEscapeString, which other
    // methods place between quotes of their own; mixing the two up would double or drop the
    // quotes.
    return SendCommand(QStringLiteral(R"({"cmd":"cnc.mdi.command","command":)") + JSONQuoteString(Command) + u'}');
}

bool TAPITCPEngineClient::CmdCNCResume(int32_t Line)
{
    if (Line <= 0)
        return SendCommand(QStringLiteral(R"({"cmd":"cnc.resume"})"));
    return SendCommand(QStringLiteral(R"({"cmd":"cnc.resume", "line":)") + QString::number(Line) + u'}');
}

bool TAPITCPEngineClient::CmdCNCResumeFromLine(int32_t Line)
{
    return SendCommand(QStringLiteral(R"({"cmd":"cnc.resume.from.line", "line":)") + QString::number(Line) + u'}');
}

bool TAPITCPEngineClient::CmdCNCResumeFromPoint(int32_t Point)
{
    return SendCommand(QStringLiteral(R"({"cmd":"cnc.resume.from.point", "line":)") + QString::number(Point) + u'}');
}

bool TAPITCPEngineClient::CmdCNCStartFromLine(int32_t Line)
{
    return SendCommand(QStringLiteral(R"({"cmd":"cnc.start.from.line", "line":)") + QString::number(Line) + u'}');
}

bool TAPITCPEngineClient::CmdCNCStartFromPoint(int32_t Point)
{
    return SendCommand(QStringLiteral(R"({"cmd":"cnc.start.from.point", "line":)") + QString::number(Point) + u'}');
}

bool TAPITCPEngineClient::CmdProgramAnalysis(const QString& Mode)
{
    // Escaped like every other text, so a stray quote cannot break the request.
    return SendCommand(QStringLiteral(R"({"cmd":"program.analysis","mode":")") + JSONEscapeString(Mode) +
                       QStringLiteral(R"("})"));
}

bool TAPITCPEngineClient::CmdProgramGCodeAddText(const QString& Text)
{
    return SendCommand(QStringLiteral(R"({"cmd":"program.gcode.add.text","text":)") + JSONQuoteString(Text) + u'}');
}

bool TAPITCPEngineClient::CmdProgramGCodeSetText(const QString& Text)
{
    return SendCommand(QStringLiteral(R"({"cmd":"program.gcode.set.text","text":)") + JSONQuoteString(Text) + u'}');
}

bool TAPITCPEngineClient::CmdProgramLoad(const QString& FileName)
{
    return SendCommand(QStringLiteral(R"({"cmd":"program.load","name":)") + JSONQuoteString(FileName) + u'}');
}

bool TAPITCPEngineClient::CmdProgramSaveAs(const QString& FileName)
{
    return SendCommand(QStringLiteral(R"({"cmd":"program.save.as","file.name":)") + JSONQuoteString(FileName) + u'}');
}

bool TAPITCPEngineClient::CmdWorkOrderDelete(const QString& OrderCode)
{
    return SendCommand(QStringLiteral(R"({"cmd":"work.order.delete","order.code":")") + JSONEscapeString(OrderCode) +
                       QStringLiteral(R"("})"));
}

bool TAPITCPEngineClient::CmdCloseControlSoftware()
{
    return false;
}

bool TAPITCPEngineClient::SetVMGeometryInfo(const TAPIVMGeometryInfos&)
{
    return false;
}

bool TAPITCPEngineClient::SetOverrideFast(int32_t Value)
{
    // Override values go out as plain integers, so SetOverrideFast(80) gives {"set":"override",
    // "name":"fast", "value":80}.
    return SendCommand(QStringLiteral(R"({"set":"override", "name":"fast", "value":)") + QString::number(Value) + u'}');
}

bool TAPITCPEngineClient::SetOverrideFeed(int32_t Value)
{
    return SendCommand(QStringLiteral(R"({"set":"override", "name":"feed", "value":)") + QString::number(Value) + u'}');
}

bool TAPITCPEngineClient::SetOverrideFeedCustom1(int32_t Value)
{
    return SendCommand(QStringLiteral(R"({"set":"override", "name":"feed.custom.1", "value":)") +
                       QString::number(Value) + u'}');
}

bool TAPITCPEngineClient::SetOverrideFeedCustom2(int32_t Value)
{
    return SendCommand(QStringLiteral(R"({"set":"override", "name":"feed.custom.2", "value":)") +
                       QString::number(Value) + u'}');
}

bool TAPITCPEngineClient::SetOverrideJog(int32_t Value)
{
    return SendCommand(QStringLiteral(R"({"set":"override", "name":"jog", "value":)") + QString::number(Value) + u'}');
}

bool TAPITCPEngineClient::SetOverrideSpindle(int32_t Value)
{
    return SendCommand(QStringLiteral(R"({"set":"override", "name":"spindle", "value":)") + QString::number(Value) +
                       u'}');
}

bool TAPITCPEngineClient::SetProgramPosition(char Axis, double Value)
{
    QString Text;
    // A NaN or infinite value returns false and nothing is sent. Otherwise Axis 'x' and 12.5 give
    // {"set":"program.position", "data":{"x":12.5}}.
    if (!Number(Value, Text))
        return false;
    return SendCommand(QStringLiteral(R"({"set":"program.position", "data":{")") + QLatin1Char(Axis) +
                       QStringLiteral("\":") + Text + QStringLiteral("}}"));
}

bool TAPITCPEngineClient::SetProgramPositionX(double Value)
{
    return SetProgramPosition('x', Value);
}

bool TAPITCPEngineClient::SetProgramPositionY(double Value)
{
    return SetProgramPosition('y', Value);
}

bool TAPITCPEngineClient::SetProgramPositionZ(double Value)
{
    return SetProgramPosition('z', Value);
}

bool TAPITCPEngineClient::SetProgramPositionA(double Value)
{
    return SetProgramPosition('a', Value);
}

bool TAPITCPEngineClient::SetProgramPositionB(double Value)
{
    return SetProgramPosition('b', Value);
}

bool TAPITCPEngineClient::SetProgramPositionC(double Value)
{
    return SetProgramPosition('c', Value);
}

bool TAPITCPEngineClient::SetWorkOrderState(const QString& OrderCode, uint32_t OrderState)
{
    // The two-argument arg fills both placeholders in one pass, so a % sign inside the escaped
    // order code is not read as a placeholder. Code A1 with state 3 gives
    // "order.code":"A1","data":{"order.state":3}.
    return SendCommand(QStringLiteral(R"({"set":"work.order.data","order.code":"%1","data":{"order.state":%2}})")
                           .arg(JSONEscapeString(OrderCode), QString::number(OrderState)));
}

// Writes the inside of a work-order data object into Data, without braces. Each non-null value
// adds "key":value and a comma, in a fixed key order. An integer field that IntegerOf rejects
// makes it return false with Data partly built, and the callers then send nothing. OrderState is a
// pointer so that a new order can leave that key out entirely.
bool TAPITCPEngineClient::BuildWorkOrderData(const QVariant* OrderState, const QVariant& OrderLocked,
                                             const QVariant& OrderPriority, const QVariant& JobOrderCode,
                                             const QVariant& CustomerCode, const QVariant& ItemCode,
                                             const QVariant& MaterialCode, const QVariant& OrderNotes,
                                             const QVariant& UseDeadlineDateTime, const QVariant& DeadLineDateTime,
                                             const TWorkOrderFileDataArray* FileData, QString& Data)
{
    Data.clear();
    const auto Integer = [&Data](const char* Key, const QVariant& Value) {
        // A null QVariant means the field is left out, not sent as 0.
        if (Value.isNull())
            return true;
        qint64 Number = 0;
        if (!IntegerOf(Value, Number))
            return false;
        Data += u'"' + QLatin1String(Key) + QStringLiteral("\":") + QString::number(Number) + u',';
        return true;
    };
    const auto Text = [&Data](const char* Key, const QVariant& Value) {
        // Text values are not type-checked: anything is converted with toString and escaped, so an
        // int 7 is sent as the string "7".
        if (!Value.isNull())
            Data += u'"' + QLatin1String(Key) + QStringLiteral("\":\"") + JSONEscapeString(Value.toString()) +
                    QStringLiteral("\",");
    };
    // For example, OrderLocked true, OrderPriority 3 and everything else null give
    // "order.locked":-1,"order.priority":3 once the trailing comma is chopped.
    if ((OrderState && !Integer("order.state", *OrderState)) || !Integer("order.locked", OrderLocked) ||
        !Integer("order.priority", OrderPriority))
        return false;
    Text("job.order.code", JobOrderCode);
    Text("customer.code", CustomerCode);
    Text("item.code", ItemCode);
    Text("material.code", MaterialCode);
    Text("order.notes", OrderNotes);
    if (!Integer("use.deadline.datetime", UseDeadlineDateTime) || !Integer("deadline.datetime", DeadLineDateTime))
        return false;
    // A non-null FileData always writes the files key, so an empty array sends "files":[], while a
    // null pointer omits the key.
    if (FileData) {
        Data += QStringLiteral("\"files\":[");
        for (std::size_t F = 0; F < FileData->size(); ++F) {
            const TWorkOrderFileData& File = (*FileData)[F];
            if (F > 0)
                Data += u',';
            Data += QStringLiteral(R"({"file.name":"%1","pieces.per.file":%2,"requested.pieces":%3})")
                        .arg(JSONEscapeString(File.FileName), QString::number(File.PiecesPerFile),
                             QString::number(File.RequestedPieces));
        }
        Data += u']';
    }
    // Every field but the files array ends in a comma, so at most one comma is removed. If nothing
    // was added, Data stays empty.
    if (Data.endsWith(u','))
        Data.chop(1);
    return true;
}

bool TAPITCPEngineClient::CmdWorkOrderAdd(const QString& OrderCode, const QVariant& OrderLocked,
                                          const QVariant& OrderPriority, const QVariant& JobOrderCode,
                                          const QVariant& CustomerCode, const QVariant& ItemCode,
                                          const QVariant& MaterialCode, const QVariant& OrderNotes,
                                          const QVariant& UseDeadlineDateTime, const QVariant& DeadLineDateTime,
                                          const TWorkOrderFileDataArray* FileData)
{
    QString Data;
    // nullptr for OrderState means a new order never carries order.state in its data.
    if (!BuildWorkOrderData(nullptr, OrderLocked, OrderPriority, JobOrderCode, CustomerCode, ItemCode, MaterialCode,
                            OrderNotes, UseDeadlineDateTime, DeadLineDateTime, FileData, Data))
        return false;
    const QString Code = JSONEscapeString(OrderCode);
    // With no optional data the request has no data object at all, for example
    // {"cmd":"work.order.add","order.code":"A1"}.
    if (Data.isEmpty())
        return SendCommand(QStringLiteral(R"({"cmd":"work.order.add","order.code":")") + Code +
                           QStringLiteral(R"("})"));
    // The one-pass arg again, so a % in the order code or the built data is not taken for a
    // placeholder.
    return SendCommand(QStringLiteral(R"({"cmd":"work.order.add","order.code":"%1","data":{%2}})").arg(Code, Data));
}

bool TAPITCPEngineClient::SetWorkOrderData(const QString& OrderCode, const QVariant& OrderState,
                                           const QVariant& OrderLocked, const QVariant& OrderPriority,
                                           const QVariant& JobOrderCode, const QVariant& CustomerCode,
                                           const QVariant& ItemCode, const QVariant& MaterialCode,
                                           const QVariant& OrderNotes, const QVariant& UseDeadlineDateTime,
                                           const QVariant& DeadLineDateTime, const TWorkOrderFileDataArray* FileData)
{
    QString Data;
    // Unlike CmdWorkOrderAdd, order.state is passed here and written when it is not null.
    if (!BuildWorkOrderData(&OrderState, OrderLocked, OrderPriority, JobOrderCode, CustomerCode, ItemCode, MaterialCode,
                            OrderNotes, UseDeadlineDateTime, DeadLineDateTime, FileData, Data))
        return false;
    // The data object is always sent, even when empty, so all values null and no FileData give
    // "data":{}.
    return SendCommand(QStringLiteral(R"({"set":"work.order.data","order.code":"%1","data":{%2}})")
                           .arg(JSONEscapeString(OrderCode), Data));
}
