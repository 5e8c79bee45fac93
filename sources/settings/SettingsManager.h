#pragma once

#include "api/APITypes.h"
#include "workorders/model/IMemento.h"

#include <QString>
#include <cstdint>

// Publishing of the machine's state to a shop's MQTT broker; kept in the optional "mqtt" element.
struct TMQTTSettings
{
    bool Enabled = false;
    QString Host = QStringLiteral("127.0.0.1");
    uint16_t Port = 1883;
    bool UseTLS = false;
    QString CAFile; // empty: the system's trusted authorities
    QString Username;
    QString Password;    // plain text in memory; scrambled in the file
    QString TopicPrefix; // empty: "kelvane/<machine name>/"
    uint32_t Rate = 2;   // state messages per second at most, 1 to 50

    bool operator==(const TMQTTSettings&) const = default;
};

// The program's persistent configuration. Plain public fields: the settings page edits them in
// place and readers pick them up the next time they connect or upload. The interface language
// is not kept here; it is the current language of the translation layer.
class TSettingsManager
{
public:
    // Empty strings and zero numbers; call LoadDefaults before first use.
    TSettingsManager();
    virtual ~TSettingsManager();

    void LoadDefaults();
    // Fills the fields from the "settings" element below Memento (layout 2 or 1). On any failure
    // every field is back at its default and the result is false; a language named in the file
    // has been switched to all the same. Never throws.
    bool LoadFromMemento(const IMementoPtr& Memento);
    // Appends a new "settings" element (layout 2) to Memento. Never throws.
    bool SaveToMemento(const IMementoPtr& Memento) const;

    QString MachineName;
    QString MachineControlHostIP;
    uint16_t APIServerListenPort = 0;
    TConnectionSecurityPolicy APIServerSecurityPolicy = cnsp_None;
    uint16_t FTPServerListenPort = 0;
    QString FTPServerUsername;
    QString FTPServerPassword; // plain text in memory; scrambled in the file
    TConnectionSecurityPolicy FTPServerSecurityPolicy = cnsp_None;

    // Absent element: publishing off. Read apart from the rest, so a bad element never costs the
    // other settings; written back whenever it was read or differs from the defaults.
    TMQTTSettings MQTT;
    bool MQTTElementRead = false;

private:
    void ReadMQTT(const IMementoPtr& Settings);
    bool WriteMQTT(const IMementoPtr& Settings) const;

    bool ReadVersion1(const IMementoPtr& Settings);
    bool ReadVersion2(const IMementoPtr& Settings);
};

// The process-wide settings; exists before the main window and until program end.
extern TSettingsManager* SettingsManager;

// File name of the settings file in the program folder, and its root element.
inline constexpr char SettingsFileName[] = "kelvane1.xml";
inline constexpr char SettingsRootName[] = "kelvane_root";
// Key of the stored FTP password.
inline constexpr uint16_t SettingsPasswordKey = 0x9D47;

// Start-up: defaults, then the file. A missing, unreadable or invalid file leaves the defaults
// (silently); the result only says whether the file was taken.
bool LoadSettingsFile(TSettingsManager& Settings, const QString& FileName);
// Exit: writes the settings as a new indented UTF-8 file replacing the old one atomically.
// False on any failure (a read-only folder, a full disk); the old file is then left as it was.
bool SaveSettingsFile(const TSettingsManager& Settings, const QString& FileName);
