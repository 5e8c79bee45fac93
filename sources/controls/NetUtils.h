#pragma once

#include <QString>
#include <cstdint>

// A machine address as typed by the operator: four octets and an optional port.
struct TNetURI
{
    bool HasIP = false;
    bool HasPort = false;
    QString Host;
    uint8_t HostA = 0;
    uint8_t HostB = 0;
    uint8_t HostC = 0;
    uint8_t HostD = 0;
    int32_t Port = 0;
    QString URI;

    void Init() { *this = TNetURI(); }
};

// Parses "a.b.c.d" or "a.b.c.d:port" (surrounding blanks ignored). On failure the result is cleared and
// false is returned.
bool ParseNetURI(TNetURI& Result, const QString& Text);
