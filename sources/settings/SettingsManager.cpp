/*
 * Loads and stores the program's configuration as a memento tree: a root element named
 * SettingsRootName holds a "settings" child, and that child carries a layout version.
 * LoadFromMemento resets to defaults and picks ReadVersion1 or ReadVersion2 from that version. It
 * falls back to defaults unless the whole read succeeds, and only then reads the optional "mqtt"
 * element through ReadMQTT, which judges that element on its own. SaveToMemento always writes
 * layout 2, plus the mqtt element when WriteMQTT decides to write it. Passwords go through
 * UnscrambleText on the way in and ScrambleText on the way out, both with SettingsPasswordKey.
 * LoadSettingsFile and SaveSettingsFile wrap all of this in file handling for start-up and exit.
 */
#include "settings/SettingsManager.h"

#include "settings/GNUGetTextUtils.h"
#include "settings/SEncDec.h"
#include "workorders/model/XMLMemento.h"

#include <limits>

namespace {

// The one instance the exported SettingsManager pointer refers to; being a namespace-scope object
// it is constructed before main runs and lives until static destruction.
TSettingsManager GlobalSettings;

// Values wider than the field (a hand-edited file) are refused rather than clamped or cut: a
// clamped port or a cut policy would silently point the program somewhere else.
bool GetPort(const IMementoPtr& Memento, const QString& Name, uint16_t& Value)
{
    // Read into 32 bits so an out-of-range value can be seen: 70000 exceeds 65535 and makes the
    // call fail with Value untouched, while 8080 passes.
    uint32_t number = 0;
    if (!Memento->GetCardinal(Name, number) || number > std::numeric_limits<uint16_t>::max())
        return false;
    Value = uint16_t(number);
    return true;
}

bool GetPolicy(const IMementoPtr& Memento, const QString& Name, TConnectionSecurityPolicy& Value)
{
    uint32_t number = 0;
    // Any number above cnsp_sslvTLSv1_2 is refused, so the cast below only ever sees values no
    // greater than it.
    if (!Memento->GetCardinal(Name, number) || number > cnsp_sslvTLSv1_2)
        return false;
    Value = TConnectionSecurityPolicy(number);
    return true;
}

// A language named in the file is switched to at once, whatever happens to the rest.
void ApplyLanguage(const IMementoPtr& Settings)
{
    // A missing language_info element or a missing name leaves the current language as it is.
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
    // Resetting MQTT and MQTTElementRead here means that after a failed load WriteMQTT writes no
    // mqtt element unless the MQTT fields are changed later.
    MQTT = TMQTTSettings();
    MQTTElementRead = false;
}

// Layout 2 keeps the machine name and host under "machine" and the ports, policies and FTP
// credentials under its "connections" child; every field is required, and the first one missing
// returns false with the earlier fields already overwritten, which LoadFromMemento then undoes.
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
    // The FTP policy is read last, and its result is the method's result.
    return GetPolicy(connections, QStringLiteral("ftp_server_security_policy"), FTPServerSecurityPolicy);
}

// Layout 1 has no machine name and no FTP settings, so those keep what LoadDefaults gave them; its
// "connection" policy and the machine's "host" and "port" fill only the API server fields.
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
    // Reset first so a layout-1 read, which fills only some fields, starts from defaults for all
    // the others.
    LoadDefaults();
    bool ok = false;
    // The try also covers exceptions thrown by the memento calls, which count as a failed read.
    try {
        const IMementoPtr settings = Memento ? Memento->GetChild(QStringLiteral("settings")) : IMementoPtr();
        int32_t version = 0;
        // A missing settings element, a missing version or any version other than 1 or 2 leaves ok
        // false; version 3, for example, is refused rather than read as 2.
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
    else
        ReadMQTT(Memento->GetChild(QStringLiteral("settings")));
    // MQTT is read only after the main settings succeeded; after a failed load it stays at the
    // defaults LoadDefaults set, with MQTTElementRead false.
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
        // Always version 2, so a file read in layout 1 is written back in layout 2 at the next
        // save, with layout 1's absent fields going out as their defaults.
        settings->PutInteger(QStringLiteral("version"), 2);
        const IMementoPtr info = settings->GetOrCreateChild(QStringLiteral("language_info"));
        if (!info)
            return false;
        // The language written is whichever is current at save time; on the next load
        // ApplyLanguage switches to it.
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
        // Policies are stored as plain cardinals, and GetPolicy reads them back with its range
        // check.
        connections->PutCardinal(QStringLiteral("api_server_security_policy"), APIServerSecurityPolicy);
        connections->PutCardinal(QStringLiteral("ftp_server_listen_port"), FTPServerListenPort);
        connections->PutString(QStringLiteral("ftp_server_username"), FTPServerUsername);
        connections->PutString(QStringLiteral("ftp_server_password"),
                               ScrambleText(FTPServerPassword, SettingsPasswordKey));
        connections->PutCardinal(QStringLiteral("ftp_server_security_policy"), FTPServerSecurityPolicy);
        // The mqtt element goes inside "settings", where ReadMQTT looks for it.
        return WriteMQTT(settings);
    } catch (...) {
        return false;
    }
}

// ---- publishing ----

void TSettingsManager::ReadMQTT(const IMementoPtr& Settings)
{
    // Reset first so an absent element or an exception leaves the defaults, whose Enabled is
    // false.
    MQTT = TMQTTSettings();
    MQTTElementRead = false;
    try {
        const IMementoPtr element = Settings ? Settings->GetChild(QStringLiteral("mqtt")) : IMementoPtr();
        if (!element)
            return;
        // Set before any value is parsed, so an element whose values are refused is still written
        // back by WriteMQTT.
        MQTTElementRead = true;
        // Missing attributes keep their defaults; a present value that does not read or fit turns publishing off.
        TMQTTSettings read;
        bool ok = true;
        // present tests existence through GetString, so number and flag can tell an absent
        // attribute, which keeps its default, from one that is there but does not parse, which is
        // a failure.
        const auto present = [&](const QString& Name) {
            QString text;
            return element->GetString(Name, text);
        };
        const auto number = [&](const QString& Name, uint32_t Low, uint32_t High, uint32_t& Value) {
            uint32_t n = 0;
            if (!present(Name))
                return;
            // rate="80" is present but above 50, so ok turns false and Rate keeps 2; a missing
            // rate keeps 2 without touching ok.
            if (element->GetCardinal(Name, n) && n >= Low && n <= High)
                Value = n;
            else
                ok = false;
        };
        const auto flag = [&](const QString& Name, bool& Value) {
            if (present(Name) && !element->GetBoolean(Name, Value))
                ok = false;
        };
        // Port goes through a 32-bit temporary because number works on uint32_t; the 1 to 65535
        // range makes the narrowing back exact.
        uint32_t port = read.Port;
        number(QStringLiteral("port"), 1, std::numeric_limits<uint16_t>::max(), port);
        read.Port = uint16_t(port);
        number(QStringLiteral("rate"), 1, 50, read.Rate);
        flag(QStringLiteral("enabled"), read.Enabled);
        flag(QStringLiteral("tls"), read.UseTLS);
        // The string fields have no checks and never affect ok.
        element->GetString(QStringLiteral("host"), read.Host);
        element->GetString(QStringLiteral("ca_file"), read.CAFile);
        element->GetString(QStringLiteral("username"), read.Username);
        QString password;
        if (element->GetString(QStringLiteral("password"), password))
            read.Password = UnscrambleText(password, SettingsPasswordKey);
        element->GetString(QStringLiteral("topic_prefix"), read.TopicPrefix);
        // A bad value keeps everything else that was read but turns publishing off: port="0" with
        // enabled="true" ends with Port 1883 and Enabled false.
        if (!ok)
            read.Enabled = false;
        MQTT = read;
    } catch (...) {
        // An exception discards everything read from the element; MQTTElementRead keeps whatever
        // value it had reached.
        MQTT = TMQTTSettings();
    }
}

bool TSettingsManager::WriteMQTT(const IMementoPtr& Settings) const
{
    // Nothing is written when the file had no mqtt element and nothing was changed, so saving does
    // not add one; this still counts as success.
    if (!MQTTElementRead && MQTT == TMQTTSettings())
        return true;
    const IMementoPtr element = Settings->CreateChild(QStringLiteral("mqtt"));
    if (!element)
        return false;
    element->PutBoolean(QStringLiteral("enabled"), MQTT.Enabled);
    element->PutString(QStringLiteral("host"), MQTT.Host);
    element->PutCardinal(QStringLiteral("port"), MQTT.Port);
    element->PutBoolean(QStringLiteral("tls"), MQTT.UseTLS);
    element->PutString(QStringLiteral("ca_file"), MQTT.CAFile);
    element->PutString(QStringLiteral("username"), MQTT.Username);
    element->PutString(QStringLiteral("password"), ScrambleText(MQTT.Password, SettingsPasswordKey));
    element->PutString(QStringLiteral("topic_prefix"), MQTT.TopicPrefix);
    element->PutCardinal(QStringLiteral("rate"), MQTT.Rate);
    return true;
}

bool LoadSettingsFile(TSettingsManager& Settings, const QString& FileName)
{
    Settings.LoadDefaults();
    const IMementoPtr root = CreateMementoFromFile(FileName);
    // The root name must equal SettingsRootName; a readable file with another root is treated like
    // a missing one.
    if (root && root->GetName() == QLatin1String(SettingsRootName) && Settings.LoadFromMemento(root))
        return true;
    // Covers the cases where LoadFromMemento never ran, such as an unreadable file or a wrong
    // root.
    Settings.LoadDefaults();
    return false;
}

bool SaveSettingsFile(const TSettingsManager& Settings, const QString& FileName)
{
    const IMementoPtr root = CreateMementoDocument(QLatin1String(SettingsRootName));
    if (!root || !Settings.SaveToMemento(root))
        return false;
    // The document is saved through its persistable interface, and a root without one counts as a
    // failure.
    const IPersistablePtr document = AsPersistable(root);
    return document && document->SaveToFile(FileName, xmf_UTF8, false);
}
