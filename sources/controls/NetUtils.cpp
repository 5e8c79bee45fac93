/*
 * Parses an operator-typed IPv4 address with an optional port into a TNetURI. ParseNetURIParts
 * splits the text at its first colon, needs exactly four dot-separated numbers from 0 to 255, then
 * rebuilds Host and URI from the parsed numbers; ParseNetURI resets the result before and after a
 * failed parse.
 */
#include "controls/NetUtils.h"

#include <QStringList>

namespace {

// A signed 32-bit decimal number with nothing around it; blanks inside an address are not accepted.
bool TryStrToInt32(const QString& Text, int32_t& Value)
{
    if (Text.isEmpty() || Text.at(0).isSpace() || Text.back().isSpace())
        return false;
    bool Ok = false;
    const int Parsed = Text.toInt(&Ok, 10);
    if (!Ok)
        return false;
    Value = Parsed;
    return true;
}

bool ParseNetURIParts(TNetURI& Result, const QString& Text)
{
    const QString Trimmed = Text.trimmed();
    const qsizetype Colon = Trimmed.indexOf(QLatin1Char(':'));
    const QString AddressText = Colon < 0 ? Trimmed : Trimmed.left(Colon);

    // "1.2.3" and "1.2.3.4.5" fail this count; an empty part, as in "1..2.3", fails the integer
    // parse.
    const QStringList Parts = AddressText.split(QLatin1Char('.'));
    if (Parts.size() != 4)
        return false;
    int32_t Octets[4] = {};
    for (int I = 0; I < 4; ++I) {
        if (!TryStrToInt32(Parts.at(I), Octets[I]) || Octets[I] < 0 || Octets[I] > 255)
            return false;
    }
    Result.HostA = uint8_t(Octets[0]);
    Result.HostB = uint8_t(Octets[1]);
    Result.HostC = uint8_t(Octets[2]);
    Result.HostD = uint8_t(Octets[3]);
    Result.HasIP = true;

    if (Colon >= 0) {
        int32_t Port = 0;
        if (!TryStrToInt32(Trimmed.mid(Colon + 1), Port) || Port < 0 || Port > 65535)
            return false;
        Result.Port = Port;
        Result.HasPort = true;
    }

    Result.Host = QString::asprintf("%d.%d.%d.%d", Octets[0], Octets[1], Octets[2], Octets[3]);
    Result.URI = Result.HasPort ? Result.Host + QString::asprintf(":%d", Result.Port) : Result.Host;
    return true;
}

} // namespace

bool ParseNetURI(TNetURI& Result, const QString& Text)
{
    Result.Init();
    if (ParseNetURIParts(Result, Text))
        return true;
    // Clears the octets already stored when only the port was bad.
    Result.Init();
    return false;
}
