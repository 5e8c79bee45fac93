#pragma once

#include <QString>
#include <cstdint>

enum TConnectionSecurityPolicy : uint8_t
{
    cnsp_None,
    cnsp_sslvTLSv1_2
};

struct TAPISystemInfo
{
    bool HasData = false;
    QString MachineName;
    QString ControlSoftwareVersion;
    QString CoreVersion;
    QString APIServerVersion;
    QString FirmwareVersion;
    QString FirmwareVersionTag;
    QString FirmwareInterfaceLevel;
    QString OrderCode;
    QString CustomerId;
    QString SerialNumber;
    QString PartNumber;
    QString CustomizationNumber;
    QString HardwareVersion;
    QString OperativeSystem;
    QString OperativeSystemCRC;
    QString PLDVersion;

    void Init() { *this = TAPISystemInfo(); }
    // HasData is deliberately not compared: only the machine's identity counts.
    bool IsEqualTo(const TAPISystemInfo& Other) const;
};
