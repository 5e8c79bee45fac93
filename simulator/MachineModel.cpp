#include "MachineModel.h"

#include "MachineShared.h"

#include <QJsonDocument>
#include <QMutexLocker>

namespace {

QByteArray Reply(const QJsonValue& Result)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("res"), Result}}).toJson(QJsonDocument::Compact);
}

// Every refusal has the same shape, so a client can always parse it.
QByteArray ErrorReply(const QString& Message)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("res"), false}, {QStringLiteral("error"), Message}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

QByteArray TMachineModel::HandleRequest(const QByteArray& Line)
{
    QJsonParseError Error;
    const QJsonDocument Request = QJsonDocument::fromJson(Line, &Error);
    if (Error.error != QJsonParseError::NoError || !Request.isObject())
        return ErrorReply(QStringLiteral("malformed request"));
    const QJsonObject Object = Request.object();
    const QString Get = Object.value(QStringLiteral("get")).toString();
    if (Get == u"system.info")
        return Reply(SystemInfo());
    if (!Get.isEmpty())
        return ErrorReply(QStringLiteral("unknown query: ") + Get);
    if (Object.contains(QStringLiteral("cmd")))
        return ErrorReply(QStringLiteral("unknown command: ") + Object.value(QStringLiteral("cmd")).toString());
    if (Object.contains(QStringLiteral("set")))
        return ErrorReply(QStringLiteral("unknown setter: ") + Object.value(QStringLiteral("set")).toString());
    return ErrorReply(QStringLiteral("unknown request"));
}

QJsonObject TMachineModel::SystemInfo() const
{
    QString Version;
    {
        QMutexLocker Lock(&FShared.Mutex);
        Version = FShared.APIVersion;
    }
    return QJsonObject{
        {QStringLiteral("machine.name"), QStringLiteral("Kelvane Simulated Mill")},
        {QStringLiteral("control.software.version"), QStringLiteral("3.2.0")},
        {QStringLiteral("core.version"), QStringLiteral("3.2.0.1")},
        {QStringLiteral("api.server.version"), Version},
        {QStringLiteral("firmware.version"), QStringLiteral("1.8.4")},
        {QStringLiteral("firmware.version.tag"), QStringLiteral("sim")},
        {QStringLiteral("firmware.interface.level"), QStringLiteral("12")},
        {QStringLiteral("order.code"), QStringLiteral("SIM-0001")},
        {QStringLiteral("customer.id"), QStringLiteral("0")},
        {QStringLiteral("serial.number"), QStringLiteral("000000")},
        {QStringLiteral("part.number"), QStringLiteral("KSM-5")},
        {QStringLiteral("customization.number"), QStringLiteral("0")},
        {QStringLiteral("hardware.version"), QStringLiteral("1.0")},
        {QStringLiteral("operative.system"), QStringLiteral("Linux")},
        {QStringLiteral("operative.system.crc"), QStringLiteral("00000000")},
        {QStringLiteral("pld.version"), QStringLiteral("1.0")},
    };
}
