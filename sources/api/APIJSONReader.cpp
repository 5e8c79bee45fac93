/*
 * Parses a reply into an nlohmann::json tree through a SAX handler that also records, under a
 * canonical path key, the original text of every floating-point number. Typed reads then walk
 * bracketed path strings over that tree. Find and FloatTextAt both split a path with NextStep. The
 * first walks the tree; the second rebuilds the same key the builder wrote, so both key formats
 * must stay in step. The To* conversions accept numbers, booleans and decimal strings.
 * TAPIRecordReader builds each path from a prefix and a key, and skips every read after the first
 * one that fails.
 */
#include "api/APIJSONReader.h"

#include <QString>
#include <charconv>
#include <limits>
#include <vector>

using nlohmann::json;

namespace {

// One parsed step, either an array index or a member name. Name may point into the path text or
// into the caller's Scratch buffer, so it lasts only until the next NextStep call with that
// buffer.
struct TPathStep
{
    bool IsIndex = false;
    std::size_t Index = 0;
    std::string_view Name;
};

// One step of a bracketed path at Pos: ["name"] (with \" and \\ escapes) or [index].
bool NextStep(std::string_view Path, std::size_t& Pos, TPathStep& Step, std::string& Scratch)
{
    // Steps must follow each other directly: any character between "]" and the next "[" makes the
    // path malformed.
    if (Pos >= Path.size() || Path[Pos] != '[')
        return false;
    ++Pos;
    if (Pos < Path.size() && Path[Pos] == '"') {
        const std::size_t Start = ++Pos;
        bool Escaped = false;
        while (Pos < Path.size() && Path[Pos] != '"') {
            // A backslash skips the character after it, so an escaped quote does not end the name.
            // A backslash right before the end of the text moves Pos past the size, and the check
            // below rejects that.
            if (Path[Pos] == '\\') {
                Escaped = true;
                ++Pos;
            }
            ++Pos;
        }
        // A name without its closing quote is malformed.
        if (Pos >= Path.size())
            return false;
        const std::string_view Raw = Path.substr(Start, Pos - Start);
        ++Pos;
        if (Escaped) {
            Scratch.clear();
            for (std::size_t I = 0; I < Raw.size(); ++I)
                Scratch += (Raw[I] == '\\' && I + 1 < Raw.size()) ? Raw[++I] : Raw[I];
            Step.Name = Scratch;
        } else {
            Step.Name = Raw;
        }
        Step.IsIndex = false;
    } else {
        const char* First = Path.data() + Pos;
        const char* Last = Path.data() + Path.size();
        // from_chars takes no sign or blank for an unsigned index, so [-1] and [ 2] fail. An index
        // beyond size_t's range fails with result_out_of_range.
        auto [End, Error] = std::from_chars(First, Last, Step.Index);
        if (Error != std::errc() || End == First)
            return false;
        Pos += std::size_t(End - First);
        Step.IsIndex = true;
    }
    if (Pos >= Path.size() || Path[Pos] != ']')
        return false;
    ++Pos;
    return true;
}

bool IsDigit(char C)
{
    return C >= '0' && C <= '9';
}

// A decimal integer: optional sign and at least one digit, nothing else.
bool ParseDecimalInteger(const std::string& Text, int64_t& Value)
{
    std::string_view View = Text;
    if (!View.empty() && View.front() == '+')
        View.remove_prefix(1);
    // After one leading "+" is dropped, the text must start with a digit, or with "-" and then a
    // digit. So "+-5", "-" and "" fail here, and "+42" reads as 42.
    if (View.empty() || !(IsDigit(View.front()) || (View.front() == '-' && View.size() > 1 && IsDigit(View[1]))))
        return false;
    auto [End, Error] = std::from_chars(View.data(), View.data() + View.size(), Value);
    // Requiring End to reach the end rejects trailing text such as "12a". A value past int64_t,
    // like "9223372036854775808", fails as out of range.
    return Error == std::errc() && End == View.data() + View.size();
}

// A decimal number with "." as decimal point and an optional exponent; no blanks, no "inf" or "nan".
bool ParseDecimalNumber(const std::string& Text, double& Value)
{
    std::string_view View = Text;
    if (!View.empty() && View.front() == '+')
        View.remove_prefix(1);
    // Digits counts integer and fraction digits together, so ".5" and "5." pass while "." and "-"
    // do not.
    std::size_t Pos = (!View.empty() && View.front() == '-') ? 1 : 0;
    std::size_t Digits = 0;
    while (Pos < View.size() && IsDigit(View[Pos]))
        ++Pos, ++Digits;
    if (Pos < View.size() && View[Pos] == '.') {
        ++Pos;
        while (Pos < View.size() && IsDigit(View[Pos]))
            ++Pos, ++Digits;
    }
    if (Digits == 0)
        return false;
    // An exponent needs at least one digit after its optional sign, so "1e" and "1e+" fail.
    if (Pos < View.size() && (View[Pos] == 'e' || View[Pos] == 'E')) {
        ++Pos;
        if (Pos < View.size() && (View[Pos] == '+' || View[Pos] == '-'))
            ++Pos;
        if (Pos >= View.size() || !IsDigit(View[Pos]))
            return false;
        while (Pos < View.size() && IsDigit(View[Pos]))
            ++Pos;
    }
    // Leftover text, including "inf", "nan" and blanks, fails here before from_chars, which would
    // accept "inf" and "nan". An overflow such as "1e999" fails there as out of range.
    if (Pos != View.size())
        return false;
    auto [End, Error] = std::from_chars(View.data(), View.data() + View.size(), Value);
    return Error == std::errc() && End == View.data() + View.size();
}

// Lower-cases ASCII only. Word must already be lower case to match.
bool EqualsIgnoringCase(const std::string& Text, std::string_view Word)
{
    if (Text.size() != Word.size())
        return false;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        char C = Text[I];
        if (C >= 'A' && C <= 'Z')
            C = char(C - 'A' + 'a');
        if (C != Word[I])
            return false;
    }
    return true;
}

// A canonical key for a path: names length-prefixed, indices bracketed, so no two paths share a key.
void AppendNameKey(std::string& Key, std::string_view Name)
{
    // The name "ab" adds 2:ab. The length prefix marks where the name ends, so a name containing
    // ":" or "[" cannot pass for another path.
    Key.append(std::to_string(Name.size())).append(1, ':').append(Name);
}

void AppendIndexKey(std::string& Key, std::size_t Index)
{
    // Index 3 adds [3].
    Key.append(1, '[').append(std::to_string(Index)).append(1, ']');
}

// Builds the tree in one pass over the reply and keeps, beside it, the text of every floating-point number as
// the reply wrote it, keyed by its path: the tree holds only the binary value, and a number read as a string
// must come back as written.
class TTreeBuilder
{
public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    // Root and FloatTexts belong to the caller and are written directly, so both must outlive the
    // parse.
    TTreeBuilder(json& Root, std::unordered_map<std::string, std::string>& FloatTexts)
        : FRoot(Root), FFloatTexts(FloatTexts)
    {}

    bool null()
    {
        Put(nullptr);
        return true;
    }
    bool boolean(bool Value)
    {
        Put(Value);
        return true;
    }
    bool number_integer(number_integer_t Value)
    {
        Put(Value);
        return true;
    }
    bool number_unsigned(number_unsigned_t Value)
    {
        Put(Value);
        return true;
    }
    bool number_float(number_float_t Value, const string_t& Text)
    {
        // Put comes first: in an array it raises Count, so PathKey below sees this element's index
        // as Count - 1.
        Put(Value);
        // Duplicate keys: the last one wins, in the tree and here alike.
        FFloatTexts[PathKey()] = Text;
        return true;
    }
    bool string(string_t& Value)
    {
        Put(std::move(Value));
        return true;
    }
    bool binary(binary_t& Value)
    {
        Put(json::binary(std::move(Value)));
        return true;
    }
    bool start_object(std::size_t)
    {
        // The new container is stored in its parent and then becomes the open frame. Count starts
        // at 0, and Slot and Key stay unset until the first key arrives.
        FFrames.push_back({Put(json::object()), false, 0, nullptr, nullptr});
        return true;
    }
    bool key(string_t& Key)
    {
        TFrame& Top = FFrames.back();
        auto& Members = Top.Node->get_ref<json::object_t&>();
        // On a duplicate key, try_emplace keeps the existing member, and the next Put overwrites
        // its value through Slot.
        const auto Member = Members.try_emplace(Key).first;
        // Map nodes never move: both pointers hold until the object is closed.
        Top.Slot = &Member->second;
        Top.Key = &Member->first;
        return true;
    }
    bool end_object()
    {
        FFrames.pop_back();
        return true;
    }
    bool start_array(std::size_t)
    {
        FFrames.push_back({Put(json::array()), true, 0, nullptr, nullptr});
        return true;
    }
    bool end_array()
    {
        FFrames.pop_back();
        return true;
    }
    // Returning false makes sax_parse stop and report failure on any syntax error.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    struct TFrame
    {
        // The open container; it is the last element of its parent, so it does not move while open.
        json* Node;
        bool IsArray;
        // Elements stored so far; the current element's index is Count - 1.
        std::size_t Count;
        // The member being read, for objects.
        json* Slot;
        // The current member's map key, read by PathKey.
        const std::string* Key;
    };

    // Stores Value where the next value belongs: at the root when no container is open, otherwise
    // appended to the open array or stored in the member named by the last key. It returns the
    // value's new address, which start_object and start_array keep as the frame's node.
    json* Put(json&& Value)
    {
        if (FFrames.empty()) {
            FRoot = std::move(Value);
            return &FRoot;
        }
        TFrame& Top = FFrames.back();
        if (Top.IsArray) {
            auto& Items = Top.Node->get_ref<json::array_t&>();
            Items.push_back(std::move(Value));
            ++Top.Count;
            return &Items.back();
        }
        *Top.Slot = std::move(Value);
        return Top.Slot;
    }

    // Walks the open frames from the root outward. A float at ["a"][2] gets the key 1:a[2], the
    // same key FloatTextAt builds from that path.
    std::string PathKey() const
    {
        std::string Key;
        for (const TFrame& Frame : FFrames) {
            if (Frame.IsArray)
                AppendIndexKey(Key, Frame.Count - 1);
            else
                AppendNameKey(Key, *Frame.Key);
        }
        return Key;
    }

    json& FRoot;
    std::unordered_map<std::string, std::string>& FFloatTexts;
    std::vector<TFrame> FFrames;
};

} // namespace

bool TAPIJSONReply::Parse(const QByteArray& Text)
{
    if (ParseText(Text))
        return true;
    // The reply is UTF-8 text: an invalid sequence becomes U+FFFD instead of costing the whole reply.
    const QByteArray Repaired = QString::fromUtf8(Text).toUtf8();
    // If the round trip changes nothing, the text was already valid UTF-8 and failed for another
    // reason, so it is not parsed a second time.
    return Repaired != Text && ParseText(Repaired);
}

bool TAPIJSONReply::ParseText(const QByteArray& Text)
{
    // Both members are cleared before parsing because the builder writes into them, and cleared
    // again on failure so no partial tree or stale float text survives.
    FRoot = nullptr;
    FFloatTexts.clear();
    TTreeBuilder Builder(FRoot, FFloatTexts);
    if (json::sax_parse(Text.constData(), Text.constData() + Text.size(), &Builder))
        return true;
    FRoot = nullptr;
    FFloatTexts.clear();
    return false;
}

// An empty path returns the root. Each step must match the node's kind, so an index on an object
// or a name on an array leads nowhere.
const json* TAPIJSONReply::Find(std::string_view Path) const
{
    const json* Node = &FRoot;
    std::size_t Pos = 0;
    TPathStep Step;
    std::string Scratch;
    while (Pos < Path.size()) {
        if (!NextStep(Path, Pos, Step, Scratch))
            return nullptr;
        if (Step.IsIndex) {
            if (!Node->is_array() || Step.Index >= Node->size())
                return nullptr;
            Node = &(*Node)[Step.Index];
        } else {
            if (!Node->is_object())
                return nullptr;
            const auto& Members = Node->get_ref<const json::object_t&>();
            const auto It = Members.find(Step.Name);
            if (It == Members.end())
                return nullptr;
            Node = &It->second;
        }
    }
    return Node;
}

// Builds the key from the path with the same helpers the builder used. An empty result means no
// float was recorded there or the path is malformed.
std::string TAPIJSONReply::FloatTextAt(std::string_view Path) const
{
    std::string Key;
    std::size_t Pos = 0;
    TPathStep Step;
    std::string Scratch;
    while (Pos < Path.size()) {
        if (!NextStep(Path, Pos, Step, Scratch))
            return {};
        if (Step.IsIndex)
            AppendIndexKey(Key, Step.Index);
        else
            AppendNameKey(Key, Step.Name);
    }
    const auto Found = FFloatTexts.find(Key);
    return Found == FFloatTexts.end() ? std::string() : Found->second;
}

bool TAPIJSONReply::ToInt64(const json& Node, int64_t& Value)
{
    switch (Node.type()) {
    case json::value_t::number_integer:
        Value = Node.get<int64_t>();
        return true;
    case json::value_t::number_unsigned: {
        const uint64_t Unsigned = Node.get<uint64_t>();
        // Non-negative integers arrive as unsigned, and those above INT64_MAX do not fit.
        if (Unsigned > uint64_t(std::numeric_limits<int64_t>::max()))
            return false;
        Value = int64_t(Unsigned);
        return true;
    }
    case json::value_t::boolean:
        // true reads as 1 and false as 0.
        Value = Node.get<bool>() ? 1 : 0;
        return true;
    case json::value_t::string:
        return ParseDecimalInteger(Node.get_ref<const std::string&>(), Value);
    default:
        // Fractional numbers, objects, arrays and null are no integers.
        return false;
    }
}

bool TAPIJSONReply::ToDouble(const json& Node, double& Value)
{
    if (Node.is_number()) {
        Value = Node.get<double>();
        return true;
    }
    if (Node.is_boolean()) {
        Value = Node.get<bool>() ? 1.0 : 0.0;
        return true;
    }
    if (Node.is_string())
        return ParseDecimalNumber(Node.get_ref<const std::string&>(), Value);
    return false;
}

bool TAPIJSONReply::ToBoolean(const json& Node, bool& Value)
{
    switch (Node.type()) {
    case json::value_t::boolean:
        Value = Node.get<bool>();
        return true;
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
        Value = Node.get<int64_t>() != 0;
        return true;
    case json::value_t::number_float:
        Value = Node.get<double>() != 0.0;
        return true;
    case json::value_t::string: {
        const std::string& Text = Node.get_ref<const std::string&>();
        // Accepts true or false in any letter case. Otherwise the text must be a decimal number,
        // where "0.5" is true and "0" or "-0.0" is false.
        if (EqualsIgnoringCase(Text, "true") || EqualsIgnoringCase(Text, "false")) {
            Value = EqualsIgnoringCase(Text, "true");
            return true;
        }
        double Number = 0;
        if (!ParseDecimalNumber(Text, Number))
            return false;
        Value = Number != 0.0;
        return true;
    }
    default:
        return false;
    }
}

bool TAPIJSONReply::ReadString(std::string_view Path, QString& Value) const
{
    // Cleared first, so every failure leaves Value empty.
    Value.clear();
    const json* Node = Find(Path);
    if (!Node)
        return false;
    switch (Node->type()) {
    case json::value_t::string:
        Value = QString::fromStdString(Node->get_ref<const std::string&>());
        return true;
    case json::value_t::boolean:
        Value = Node->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
        return true;
    // A JSON null reads as an empty string and counts as success.
    case json::value_t::null:
        return true;
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
        Value = QString::fromStdString(Node->dump());
        return true;
    case json::value_t::number_float: {
        // The recorded text keeps the reply's spelling, so 1.50 stays 1.50 where dump would give
        // 1.5. dump is used only when no text was recorded.
        const std::string Text = FloatTextAt(Path);
        Value = QString::fromStdString(Text.empty() ? Node->dump() : Text);
        return true;
    }
    default:
        return false;
    }
}

bool TAPIJSONReply::ReadInteger(std::string_view Path, int32_t& Value) const
{
    const json* Node = Find(Path);
    int64_t Wide = 0;
    // The range is checked in int64_t, so a value like 3000000000 fails instead of wrapping, and
    // Value stays untouched.
    if (!Node || !ToInt64(*Node, Wide) || Wide < std::numeric_limits<int32_t>::min() ||
        Wide > std::numeric_limits<int32_t>::max())
        return false;
    Value = int32_t(Wide);
    return true;
}

bool TAPIJSONReply::ReadCardinal(std::string_view Path, uint32_t& Value) const
{
    const json* Node = Find(Path);
    int64_t Wide = 0;
    // Negative values such as -1 fail instead of wrapping to 4294967295.
    if (!Node || !ToInt64(*Node, Wide) || Wide < 0 || Wide > int64_t(std::numeric_limits<uint32_t>::max()))
        return false;
    Value = uint32_t(Wide);
    return true;
}

bool TAPIJSONReply::ReadInt64(std::string_view Path, int64_t& Value) const
{
    const json* Node = Find(Path);
    int64_t Wide = 0;
    if (!Node || !ToInt64(*Node, Wide))
        return false;
    Value = Wide;
    return true;
}

bool TAPIJSONReply::ReadDouble(std::string_view Path, double& Value) const
{
    const json* Node = Find(Path);
    double Number = 0;
    if (!Node || !ToDouble(*Node, Number))
        return false;
    Value = Number;
    return true;
}

bool TAPIJSONReply::ReadBoolean(std::string_view Path, bool& Value) const
{
    const json* Node = Find(Path);
    bool Flag = false;
    if (!Node || !ToBoolean(*Node, Flag))
        return false;
    Value = Flag;
    return true;
}

// Value points into this reply's tree and is valid only until the next Parse.
bool TAPIJSONReply::ReadArray(std::string_view Path, const json*& Value) const
{
    const json* Node = Find(Path);
    if (!Node || !Node->is_array())
        return false;
    Value = Node;
    return true;
}

bool TAPIJSONReply::ParseInteger(const std::string& Text, int64_t& Value)
{
    return ParseDecimalInteger(Text, Value);
}

// Prefix ["res"]["files"], Index 3 and Suffix ["name"] give ["res"]["files"][3]["name"].
std::string APIJSONIndexPath(std::string_view Prefix, std::size_t Index, std::string_view Suffix)
{
    std::string Path;
    Path.reserve(Prefix.size() + Suffix.size() + 12);
    Path.append(Prefix).append("[").append(std::to_string(Index)).append("]").append(Suffix);
    return Path;
}

// The prefix is first cut back to the constructor's length, so groups replace each other instead
// of nesting: Under("a") then Under("b") reads below Prefix["b"].
void TAPIRecordReader::Under(std::string_view Group)
{
    FPrefix.resize(FBaseLength);
    if (!Group.empty())
        FPrefix.append("[\"").append(Group).append("\"]");
}

// The result is a view of FPath, which the next PathOf call overwrites, so it must be used before
// the next read.
std::string_view TAPIRecordReader::PathOf(std::string_view Key)
{
    FPath.assign(FPrefix).append("[\"").append(Key).append("\"]");
    return FPath;
}

// As with the other reads, nothing is looked up once a read has failed, and Value is set only on
// success.
bool TAPIRecordReader::Count(std::string_view Key, std::size_t& Value)
{
    const nlohmann::json* Array = nullptr;
    if (FOk)
        FOk = FReply.ReadArray(PathOf(Key), Array);
    if (FOk)
        Value = Array->size();
    return FOk;
}
