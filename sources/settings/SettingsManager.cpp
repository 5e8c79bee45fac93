#include "settings/SettingsManager.h"

#include "settings/GNUGetTextUtils.h"
#include "settings/SEncDec.h"
#include "workorders/model/XMLMemento.h"

#include <limits>

namespace {

TSettingsManager GlobalSettings;

// Values wider than the field (a hand-edited file) are refused rather than clamped or cut: a
// clamped port or a cut policy would silently point the program somewhere else.
bool GetPort(const IMementoPtr& Memento, const QString& Name, uint16_t& Value)
{
    uint32_t number = 0;
    if (!Memento->GetCardinal(Name, number) || number > std::numeric_limits<uint16_t>::max())
        return false;
    Value = uint16_t(number);
    return true;
}

bool GetPolicy(const IMementoPtr& Memento, const QString& Name, TConnectionSecurityPolicy& Value)
{
    uint32_t number = 0;
    if (!Memento->GetCardinal(Name, number) || number > cnsp_sslvTLSv1_2)
        return false;
    Value = TConnectionSecurityPolicy(number);
    return true;
}

// A language named in the file is switched to at once, whatever happens to the rest.
void ApplyLanguage(const IMementoPtr& Settings)
{
    const IMementoPtr info = Settings->GetChild(QStringLiteral("language_info"));
    QString name;
    if (info && info->GetString(QStringLiteral("name"), name))
        ChangeApplicationLanguage(name);
}

} // namespace

TSettingsManager* SettingsManager = &GlobalSettings;

TSettingsManager::TSettingsManager() = default;

TSettingsManager::~TSettingsManager() = default;

void TSettingsManager::LoadDefaults()
{
    MachineName = QStringLiteral("main");
    MachineControlHostIP = QStringLiteral("127.0.0.1");
    APIServerListenPort = 8000;
    APIServerSecurityPolicy = cnsp_None;
    FTPServerListenPort = 21;
    FTPServerUsername = QStringLiteral("anonymous");
    FTPServerPassword.clear();
    FTPServerSecurityPolicy = cnsp_None;
}

bool TSettingsManager::ReadVersion2(const IMementoPtr& Settings)
{
    ApplyLanguage(Settings);
    const IMementoPtr machine = Settings->GetChild(QStringLiteral("machine"));
    if (!machine || !machine->GetString(QStringLiteral("name"), MachineName) ||
        !machine->GetString(QStringLiteral("control_host_ip"), MachineControlHostIP))
        return false;
    const IMementoPtr connections = machine->GetChild(QStringLiteral("connections"));
    if (!connections || !GetPort(connections, QStringLiteral("api_server_listen_port"), APIServerListenPort) ||
        !GetPolicy(connections, QStringLiteral("api_server_security_policy"), APIServerSecurityPolicy) ||
        !GetPort(connections, QStringLiteral("ftp_server_listen_port"), FTPServerListenPort) ||
        !connections->GetString(QStringLiteral("ftp_server_username"), FTPServerUsername))
        return false;
    QString password;
    if (!connections->GetString(QStringLiteral("ftp_server_password"), password))
        return false;
    // Text that is not hexadecimal gives an empty password but does not fail the read.
    FTPServerPassword = UnscrambleText(password, SettingsPasswordKey);
    return GetPolicy(connections, QStringLiteral("ftp_server_security_policy"), FTPServerSecurityPolicy);
}

bool TSettingsManager::ReadVersion1(const IMementoPtr& Settings)
{
    ApplyLanguage(Settings);
    const IMementoPtr connection = Settings->GetChild(QStringLiteral("connection"));
    if (!connection || !GetPolicy(connection, QStringLiteral("security_policy"), APIServerSecurityPolicy))
        return false;
    const IMementoPtr machine = Settings->GetChild(QStringLiteral("machine"));
    return machine && machine->GetString(QStringLiteral("host"), MachineControlHostIP) &&
           GetPort(machine, QStringLiteral("port"), APIServerListenPort);
}

bool TSettingsManager::LoadFromMemento(const IMementoPtr& Memento)
{
    LoadDefaults();
    bool ok = false;
    try {
        const IMementoPtr settings = Memento ? Memento->GetChild(QStringLiteral("settings")) : IMementoPtr();
        int32_t version = 0;
        if (settings && settings->GetInteger(QStringLiteral("version"), version)) {
            if (version == 1)
                ok = ReadVersion1(settings);
            else if (version == 2)
                ok = ReadVersion2(settings);
        }
    } catch (...) {
        ok = false;
    }
    // No partial read survives.
    if (!ok)
        LoadDefaults();
    return ok;
}

bool TSettingsManager::SaveToMemento(const IMementoPtr& Memento) const
{
    if (!Memento)
        return false;
    try {
        const IMementoPtr settings = Memento->CreateChild(QStringLiteral("settings"));
        if (!settings)
            return false;
        settings->PutInteger(QStringLiteral("version"), 2);
        const IMementoPtr info = settings->GetOrCreateChild(QStringLiteral("language_info"));
        if (!info)
            return false;
        info->PutString(QStringLiteral("name"), GetCurrentLanguage());

        const IMementoPtr machine = settings->CreateChild(QStringLiteral("machine"));
        if (!machine)
            return false;
        machine->PutString(QStringLiteral("name"), MachineName);
        machine->PutString(QStringLiteral("control_host_ip"), MachineControlHostIP);

        const IMementoPtr connections = machine->CreateChild(QStringLiteral("connections"));
        if (!connections)
            return false;
        connections->PutCardinal(QStringLiteral("api_server_listen_port"), APIServerListenPort);
        connections->PutCardinal(QStringLiteral("api_server_security_policy"), APIServerSecurityPolicy);
        connections->PutCardinal(QStringLiteral("ftp_server_listen_port"), FTPServerListenPort);
        connections->PutString(QStringLiteral("ftp_server_username"), FTPServerUsername);
        connections->PutString(QStringLiteral("ftp_server_password"),
                               ScrambleText(FTPServerPassword, SettingsPasswordKey));
        connections->PutCardinal(QStringLiteral("ftp_server_security_policy"), FTPServerSecurityPolicy);
        return true;
    } catch (...) {
        return false;
    }
}

bool LoadSettingsFile(TSettingsManager& Settings, const QString& FileName)
{
    Settings.LoadDefaults();
    const IMementoPtr root = CreateMementoFromFile(FileName);
    if (root && root->GetName() == QLatin1String(SettingsRootName) && Settings.LoadFromMemento(root))
        return true;
    Settings.LoadDefaults();
    return false;
}

bool SaveSettingsFile(const TSettingsManager& Settings, const QString& FileName)
{
    const IMementoPtr root = CreateMementoDocument(QLatin1String(SettingsRootName));
    if (!root || !Settings.SaveToMemento(root))
        return false;
    const IPersistablePtr document = AsPersistable(root);
    return document && document->SaveToFile(FileName, xmf_UTF8, false);
}
