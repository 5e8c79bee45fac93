#include "api/APITypes.h"

bool TAPISystemInfo::IsEqualTo(const TAPISystemInfo& Other) const
{
    return MachineName == Other.MachineName && ControlSoftwareVersion == Other.ControlSoftwareVersion &&
           CoreVersion == Other.CoreVersion && APIServerVersion == Other.APIServerVersion &&
           FirmwareVersion == Other.FirmwareVersion && FirmwareVersionTag == Other.FirmwareVersionTag &&
           FirmwareInterfaceLevel == Other.FirmwareInterfaceLevel && OrderCode == Other.OrderCode &&
           CustomerId == Other.CustomerId && SerialNumber == Other.SerialNumber && PartNumber == Other.PartNumber &&
           CustomizationNumber == Other.CustomizationNumber && HardwareVersion == Other.HardwareVersion &&
           OperativeSystem == Other.OperativeSystem && OperativeSystemCRC == Other.OperativeSystemCRC &&
           PLDVersion == Other.PLDVersion;
}
