/*
 * Static pass-throughs that let tests call the API client's private request framing, reply
 * checking and JSON string escaping, and read its FReplyBufferPeak field; each call forwards
 * unchanged to the client or to its static helper.
 */
#pragma once

#include "api/APITCPEngineClient.h"

// Reaches the client's private framing helpers from tests.
class TAPITCPEngineClientTestAccess
{
public:
    static QString SendRequest(TAPITCPEngineClient& Client, const QString& Request)
    {
        return Client.SendRequest(Request);
    }
    static bool SendCommand(TAPITCPEngineClient& Client, const QString& Request) { return Client.SendCommand(Request); }
    static bool IsCommandSucceeded(const QString& Reply) { return TAPITCPEngineClient::IsCommandSucceeded(Reply); }
    static QString JSONEscapeString(const QString& Text) { return TAPITCPEngineClient::JSONEscapeString(Text); }
    static QString JSONQuoteString(const QString& Text) { return TAPITCPEngineClient::JSONQuoteString(Text); }
    static qint64 ReplyBufferPeak(const TAPITCPEngineClient& Client) { return Client.FReplyBufferPeak; }
};
