#pragma once

#include <QByteArray>
#include <QJsonObject>

struct TMachineShared;

// The machine behind the wire: turns one request line into one reply line (without its line end).
class TMachineModel
{
public:
    explicit TMachineModel(TMachineShared& Shared) : FShared(Shared) {}

    QByteArray HandleRequest(const QByteArray& Line);

private:
    QJsonObject SystemInfo() const;

    TMachineShared& FShared;
};
