#include "api/APIJSONReader.h"

#include <charconv>
#include <limits>
#include <vector>

using nlohmann::json;

namespace {

struct TPathStep
{
    bool IsIndex = false;
    std::size_t Index = 0;
    std::string_view Name;
};

// One step of a bracketed path at Pos: ["name"] (with \" and \\ escapes) or [index].
bool NextStep(std::string_view Path, std::size_t& Pos, TPathStep& Step, std::string& Scratch)
{
    if (Pos >= Path.size() || Path[Pos] != '[')
        return false;
    ++Pos;
    if (Pos < Path.size() && Path[Pos] == '"') {
        const std::size_t Start = ++Pos;
        bool Escaped = false;
        while (Pos < Path.size() && Path[Pos] != '"') {
            if (Path[Pos] == '\\') {
                Escaped = true;
                ++Pos;
            }
            ++Pos;
        }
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
    if (View.empty() || !(IsDigit(View.front()) || (View.front() == '-' && View.size() > 1 && IsDigit(View[1]))))
        return false;
    auto [End, Error] = std::from_chars(View.data(), View.data() + View.size(), Value);
    return Error == std::errc() && End == View.data() + View.size();
}

// A decimal number with "." as decimal point and an optional exponent; no blanks, no "inf" or "nan".
bool ParseDecimalNumber(const std::string& Text, double& Value)
{
    std::string_view View = Text;
    if (!View.empty() && View.front() == '+')
        View.remove_prefix(1);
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
    if (Pos < View.size() && (View[Pos] == 'e' || View[Pos] == 'E')) {
        ++Pos;
        if (Pos < View.size() && (View[Pos] == '+' || View[Pos] == '-'))
            ++Pos;
        if (Pos >= View.size() || !IsDigit(View[Pos]))
            return false;
        while (Pos < View.size() && IsDigit(View[Pos]))
            ++Pos;
    }
    if (Pos != View.size())
        return false;
    auto [End, Error] = std::from_chars(View.data(), View.data() + View.size(), Value);
    return Error == std::errc() && End == View.data() + View.size();
}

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

// Finds the text of the floating-point number at one path by a second, event-driven pass over the reply.
// The tree keeps only the binary value, and the text is wanted only when a number is read as a string.
class TFloatTextFinder
{
public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    struct TOwnedStep
    {
        bool IsIndex;
        std::size_t Index;
        std::string Name;
    };

    explicit TFloatTextFinder(std::vector<TOwnedStep> Target) : FTarget(std::move(Target)) {}
    const std::string& Found() const { return FFound; }

    bool null() { return Enter(); }
    bool boolean(bool) { return Enter(); }
    bool number_integer(number_integer_t) { return Enter(); }
    bool number_unsigned(number_unsigned_t) { return Enter(); }
    bool number_float(number_float_t, const string_t& Text)
    {
        Enter();
        // Duplicate keys: the last one wins, as in the parsed tree.
        if (AtTarget())
            FFound = Text;
        return true;
    }
    bool string(string_t&) { return Enter(); }
    bool binary(binary_t&) { return Enter(); }
    bool start_object(std::size_t)
    {
        Enter();
        FFrames.push_back({false, -1, {}});
        return true;
    }
    bool key(string_t& Key)
    {
        FFrames.back().Key = Key;
        return true;
    }
    bool end_object()
    {
        FFrames.pop_back();
        return true;
    }
    bool start_array(std::size_t)
    {
        Enter();
        FFrames.push_back({true, -1, {}});
        return true;
    }
    bool end_array()
    {
        FFrames.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    struct TFrame
    {
        bool IsArray;
        int64_t Current;
        std::string Key;
    };

    bool Enter()
    {
        if (!FFrames.empty() && FFrames.back().IsArray)
            ++FFrames.back().Current;
        return true;
    }

    bool AtTarget() const
    {
        if (FFrames.size() != FTarget.size())
            return false;
        for (std::size_t I = 0; I < FFrames.size(); ++I) {
            const TFrame& Frame = FFrames[I];
            const TOwnedStep& Step = FTarget[I];
            if (Frame.IsArray != Step.IsIndex)
                return false;
            if (Frame.IsArray ? int64_t(Step.Index) != Frame.Current : Step.Name != Frame.Key)
                return false;
        }
        return true;
    }

    std::vector<TOwnedStep> FTarget;
    std::vector<TFrame> FFrames;
    std::string FFound;
};

} // namespace

bool TAPIJSONReply::Parse(const QByteArray& Text)
{
    FText = Text;
    FRoot = json::parse(Text.constData(), Text.constData() + Text.size(), nullptr, false);
    if (FRoot.is_discarded()) {
        FRoot = nullptr;
        return false;
    }
    return true;
}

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

std::string TAPIJSONReply::FloatTextAt(std::string_view Path) const
{
    std::vector<TFloatTextFinder::TOwnedStep> Target;
    std::size_t Pos = 0;
    TPathStep Step;
    std::string Scratch;
    while (Pos < Path.size()) {
        if (!NextStep(Path, Pos, Step, Scratch))
            return {};
        Target.push_back({Step.IsIndex, Step.Index, std::string(Step.Name)});
    }
    TFloatTextFinder Finder(std::move(Target));
    json::sax_parse(FText.constData(), FText.constData() + FText.size(), &Finder);
    return Finder.Found();
}

bool TAPIJSONReply::ToInt64(const json& Node, int64_t& Value)
{
    switch (Node.type()) {
    case json::value_t::number_integer:
        Value = Node.get<int64_t>();
        return true;
    case json::value_t::number_unsigned: {
        const uint64_t Unsigned = Node.get<uint64_t>();
        if (Unsigned > uint64_t(std::numeric_limits<int64_t>::max()))
            return false;
        Value = int64_t(Unsigned);
        return true;
    }
    case json::value_t::boolean:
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
    case json::value_t::null:
        return true;
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
        Value = QString::fromStdString(Node->dump());
        return true;
    case json::value_t::number_float: {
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

std::string APIJSONIndexPath(std::string_view Prefix, std::size_t Index, std::string_view Suffix)
{
    std::string Path;
    Path.reserve(Prefix.size() + Suffix.size() + 12);
    Path.append(Prefix).append("[").append(std::to_string(Index)).append("]").append(Suffix);
    return Path;
}

void TAPIRecordReader::Under(std::string_view Group)
{
    FPrefix.resize(FBaseLength);
    if (!Group.empty())
        FPrefix.append("[\"").append(Group).append("\"]");
}

std::string_view TAPIRecordReader::PathOf(std::string_view Key)
{
    FPath.assign(FPrefix).append("[\"").append(Key).append("\"]");
    return FPath;
}

bool TAPIRecordReader::Count(std::string_view Key, std::size_t& Value)
{
    const nlohmann::json* Array = nullptr;
    if (FOk)
        FOk = FReply.ReadArray(PathOf(Key), Array);
    if (FOk)
        Value = Array->size();
    return FOk;
}
