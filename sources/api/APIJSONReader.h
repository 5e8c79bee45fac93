#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>

// A parsed machine reply and the typed reads that take values out of it by bracketed paths,
// for example ["res"]["files"][3]["file.name"]. Every read reports failure instead of throwing;
// a string target is emptied before the lookup, any other target is left untouched on failure.
class TAPIJSONReply
{
public:
    // False when the text is not JSON. Invalid UTF-8 sequences are read as U+FFFD.
    bool Parse(const QByteArray& Text);
    // A reply as the machine sends it: JSON whose top level is an object.
    bool ParseObject(const QByteArray& Text) { return Parse(Text) && IsObject(); }
    bool IsObject() const { return FRoot.is_object(); }
    const nlohmann::json& Root() const { return FRoot; }

    // The value at Path, or nullptr when the path is malformed or leads nowhere.
    const nlohmann::json* Find(std::string_view Path) const;

    bool ReadString(std::string_view Path, QString& Value) const;
    bool ReadInteger(std::string_view Path, int32_t& Value) const;
    bool ReadCardinal(std::string_view Path, uint32_t& Value) const;
    bool ReadInt64(std::string_view Path, int64_t& Value) const;
    bool ReadDouble(std::string_view Path, double& Value) const;
    bool ReadBoolean(std::string_view Path, bool& Value) const;
    // A JSON array of any length; its element count is what callers want from it.
    bool ReadArray(std::string_view Path, const nlohmann::json*& Value) const;

    template <std::size_t N> bool ReadDoubleArray(std::string_view Path, std::array<double, N>& Value) const
    {
        const nlohmann::json* Node = Find(Path);
        if (!Node || !Node->is_array() || Node->size() != N)
            return false;
        std::array<double, N> Result{};
        for (std::size_t I = 0; I < N; ++I)
            if (!ToDouble((*Node)[I], Result[I]))
                return false;
        Value = Result;
        return true;
    }

    template <std::size_t N> bool ReadByteArray(std::string_view Path, std::array<uint8_t, N>& Value) const
    {
        const nlohmann::json* Node = Find(Path);
        if (!Node || !Node->is_array() || Node->size() != N)
            return false;
        std::array<uint8_t, N> Result{};
        for (std::size_t I = 0; I < N; ++I) {
            int64_t Item = 0;
            if (!ToInt64((*Node)[I], Item) || Item < 0 || Item > 255)
                return false;
            Result[I] = uint8_t(Item);
        }
        Value = Result;
        return true;
    }

    // Conversions of one value, as the reads above apply them.
    static bool ToInt64(const nlohmann::json& Node, int64_t& Value);
    static bool ToDouble(const nlohmann::json& Node, double& Value);
    static bool ToBoolean(const nlohmann::json& Node, bool& Value);
    // A decimal integer text: optional sign and digits only.
    static bool ParseInteger(const std::string& Text, int64_t& Value);

private:
    bool ParseText(const QByteArray& Text);
    // The text of a floating-point number exactly as the reply wrote it.
    std::string FloatTextAt(std::string_view Path) const;

    nlohmann::json FRoot;
    // Path key -> the text of the floating-point number there, filled while parsing.
    std::unordered_map<std::string, std::string> FFloatTexts;
};

// Path text helpers for building indexed paths: ["res"]["files"][3].
std::string APIJSONIndexPath(std::string_view Prefix, std::size_t Index, std::string_view Suffix = {});

// Reads one record field by field below a fixed prefix, e.g. ["res"]["spindle"]: the first failed read
// stops the rest, so a record is either read whole or reported failed (Ok false).
class TAPIRecordReader
{
public:
    explicit TAPIRecordReader(const TAPIJSONReply& Reply, std::string_view Prefix = R"(["res"])")
        : FReply(Reply), FPrefix(Prefix)
    {}

    bool Ok() const { return FOk; }
    // Later keys are read below Prefix + ["Group"]; an empty group goes back to Prefix.
    void Under(std::string_view Group);

    bool String(std::string_view Key, QString& Value) { return Read(Key, &TAPIJSONReply::ReadString, Value); }
    bool Integer(std::string_view Key, int32_t& Value) { return Read(Key, &TAPIJSONReply::ReadInteger, Value); }
    bool Cardinal(std::string_view Key, uint32_t& Value) { return Read(Key, &TAPIJSONReply::ReadCardinal, Value); }
    bool Int64(std::string_view Key, int64_t& Value) { return Read(Key, &TAPIJSONReply::ReadInt64, Value); }
    bool Double(std::string_view Key, double& Value) { return Read(Key, &TAPIJSONReply::ReadDouble, Value); }
    bool Boolean(std::string_view Key, bool& Value) { return Read(Key, &TAPIJSONReply::ReadBoolean, Value); }
    template <std::size_t N> bool Doubles(std::string_view Key, std::array<double, N>& Value)
    {
        if (FOk)
            FOk = FReply.ReadDoubleArray(PathOf(Key), Value);
        return FOk;
    }
    template <std::size_t N> bool Bytes(std::string_view Key, std::array<uint8_t, N>& Value)
    {
        if (FOk)
            FOk = FReply.ReadByteArray(PathOf(Key), Value);
        return FOk;
    }
    // The element count of a JSON array.
    bool Count(std::string_view Key, std::size_t& Value);

private:
    template <typename T>
    bool Read(std::string_view Key, bool (TAPIJSONReply::*Reader)(std::string_view, T&) const, T& Value)
    {
        if (FOk)
            FOk = (FReply.*Reader)(PathOf(Key), Value);
        return FOk;
    }
    std::string_view PathOf(std::string_view Key);

    const TAPIJSONReply& FReply;
    std::string FPrefix;
    std::size_t FBaseLength = FPrefix.size();
    std::string FPath;
    bool FOk = true;
};
