/*
 * Tests TAPIJSONReply, which parses raw bytes and then reads typed values at a path made of
 * bracketed member names and array indices. One parameterized test walks a table of cases through
 * RunRead. RunRead puts a sentinel in the target, so a read that must fail can also be checked for
 * leaving its target alone. String targets differ: they come back empty instead. Separate tests
 * cover fixed-size double and byte arrays, array lookup together with APIJSONIndexPath, refusal of
 * input that is not JSON, and invalid UTF-8. Every test calls Parse before its first read.
 */
#include "api/APIJSONReader.h"

#include <gtest/gtest.h>

#include <QString>
#include <cmath>

namespace {

// Picks which Read method RunRead calls, and so which C++ type the value must fit into.
enum TTarget
{
    String,
    Integer,
    Cardinal,
    Int64,
    Double,
    Boolean
};

struct TReadCase
{
    // Used as the gtest parameter name by the lambda closing the instantiation, so each name must
    // be unique and made only of letters, digits and underscores.
    const char* Name;
    const char* Json;
    // Uses the reader's bracket syntax, such as ["a"][1]. Member names are JSON strings with
    // escapes, so a dot or an escaped quote is just part of the name.
    const char* Path;
    TTarget Target;
    // Whether the read must succeed; on failure RunRead's Untouched flag is checked instead of the
    // text.
    bool Ok;
    // The value read, as text; ignored when the read must fail.
    const char* Expected;
};

// gtest finds this overload by argument-dependent lookup and prints a failing parameter by its
// name rather than as raw bytes.
void PrintTo(const TReadCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

// Runs one read with a sentinel in the target, so a failed read can be checked for leaving it alone.
bool RunRead(const TAPIJSONReply& Reply, const TReadCase& Case, QString& Text, bool& Untouched)
{
    bool Ok = false;
    switch (Case.Target) {
    case String: {
        QString Value = QStringLiteral("sentinel");
        Ok = Reply.ReadString(Case.Path, Value);
        Text = Value;
        // A string target is emptied before the lookup.
        Untouched = Value.isEmpty();
        break;
    }
    case Integer: {
        // 77 occurs in no failing row's JSON, so a 77 that is still there can only mean the read
        // left the target alone.
        int32_t Value = 77;
        Ok = Reply.ReadInteger(Case.Path, Value);
        Text = QString::number(Value);
        Untouched = Value == 77;
        break;
    }
    case Cardinal: {
        uint32_t Value = 77;
        Ok = Reply.ReadCardinal(Case.Path, Value);
        Text = QString::number(Value);
        Untouched = Value == 77;
        break;
    }
    case Int64: {
        int64_t Value = 77;
        Ok = Reply.ReadInt64(Case.Path, Value);
        Text = QString::number(Value);
        Untouched = Value == 77;
        break;
    }
    case Double: {
        double Value = 77;
        Ok = Reply.ReadDouble(Case.Path, Value);
        // With 'g' and 17 digits, any double round-trips and trailing zeros are dropped. So 250.0
        // prints as "250" and 7.0 as "7", which is how the table writes them.
        Text = QString::number(Value, 'g', 17);
        Untouched = Value == 77;
        break;
    }
    case Boolean: {
        // Both sentinel values: a failed read must change neither.
        bool First = true, Second = false;
        Ok = Reply.ReadBoolean(Case.Path, First);
        // Only the first read's result and value are reported. The second read exists only so that
        // a failed read writing either false or true is caught.
        Reply.ReadBoolean(Case.Path, Second);
        Text = First ? QStringLiteral("true") : QStringLiteral("false");
        // Meaningful only for a failed read; a successful read of false makes this false without
        // harm, because Untouched is then ignored.
        Untouched = First && !Second;
        break;
    }
    }
    return Ok;
}

class TypedRead : public ::testing::TestWithParam<TReadCase>
{
};

TEST_P(TypedRead, AcceptsExactlyTheListedValues)
{
    const TReadCase& Case = GetParam();
    TAPIJSONReply Reply;
    // Every row's JSON must parse, so each failure the table expects comes from the read itself
    // and not from Parse.
    ASSERT_TRUE(Reply.Parse(QByteArray(Case.Json)));
    QString Text;
    bool Untouched = false;
    const bool Ok = RunRead(Reply, Case, Text, Untouched);
    EXPECT_EQ(Ok, Case.Ok);
    // The text is compared only on success, which is why failing rows leave Expected empty.
    if (Case.Ok)
        EXPECT_EQ(Text, QString::fromUtf8(Case.Expected));
    else
        EXPECT_TRUE(Untouched) << "failed read changed its target to " << Text.toStdString();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, TypedRead, ::testing::Values(
    TReadCase{"StringFromString", R"({"a":"text é"})", R"(["a"])", String, true, "text é"},
    TReadCase{"StringFromFloatAsWritten", R"({"a":1.50})", R"(["a"])", String, true, "1.50"},
    TReadCase{"StringFromExponentAsWritten", R"({"a":[0, 2E+3]})", R"(["a"][1])", String, true, "2E+3"},
    TReadCase{"StringFromDuplicateKeyTakesLast", R"({"a":1.10,"a":2.20})", R"(["a"])", String, true, "2.20"},
    TReadCase{"StringFromFloatInDuplicateObject", R"({"a":{"b":1.10},"a":{"b":2.20}})", R"(["a"]["b"])", String, true, "2.20"},
    TReadCase{"StringFromFloatDeepInArrays", R"({"a":[1.5,[0.10,{"b":[7,3.250]}]]})", R"(["a"][1][1]["b"][1])", String, true, "3.250"},
    TReadCase{"StringFromFloatUnderEscapedName", R"({"a\"][\"b":0.50,"a":{"b":0.25}})", R"(["a\"][\"b"])", String, true, "0.50"},
    TReadCase{"StringFromInteger", R"({"a":-12})", R"(["a"])", String, true, "-12"},
    TReadCase{"StringFromTrue", R"({"a":true})", R"(["a"])", String, true, "true"},
    TReadCase{"StringFromFalse", R"({"a":false})", R"(["a"])", String, true, "false"},
    TReadCase{"StringFromNull", R"({"a":null})", R"(["a"])", String, true, ""},
    TReadCase{"StringFromObjectFails", R"({"a":{"b":1}})", R"(["a"])", String, false, ""},
    TReadCase{"StringFromArrayFails", R"({"a":["x"]})", R"(["a"])", String, false, ""},
    TReadCase{"StringMissingFails", R"({"a":"x"})", R"(["b"])", String, false, ""},
    TReadCase{"DottedMemberName", R"({"res":{"file.name":"p.nc"}})", R"(["res"]["file.name"])", String, true, "p.nc"},
    TReadCase{"EscapedQuoteInMemberName", R"({"a\"b":"q"})", R"(["a\"b"])", String, true, "q"},
    TReadCase{"IndexIntoArray", R"({"res":{"files":[{"n":"a"},{"n":"b"}]}})", R"(["res"]["files"][1]["n"])", String, true, "b"},
    TReadCase{"IndexPastEndFails", R"({"res":[1,2]})", R"(["res"][2])", Integer, false, ""},
    TReadCase{"IndexIntoObjectFails", R"({"res":{"0":1}})", R"(["res"][0])", Integer, false, ""},
    TReadCase{"MemberOfArrayFails", R"({"res":[1]})", R"(["res"]["a"])", Integer, false, ""},
    TReadCase{"MalformedPathFails", R"({"res":1})", R"(["res")", Integer, false, ""},
    TReadCase{"IntegerFromNumber", R"({"a":-42})", R"(["a"])", Integer, true, "-42"},
    TReadCase{"IntegerFromString", R"({"a":"123"})", R"(["a"])", Integer, true, "123"},
    TReadCase{"IntegerMaximum", R"({"a":2147483647})", R"(["a"])", Integer, true, "2147483647"},
    TReadCase{"IntegerAboveMaximumFails", R"({"a":2147483648})", R"(["a"])", Integer, false, ""},
    TReadCase{"IntegerMinimum", R"({"a":"-2147483648"})", R"(["a"])", Integer, true, "-2147483648"},
    TReadCase{"IntegerBelowMinimumFails", R"({"a":-2147483649})", R"(["a"])", Integer, false, ""},
    TReadCase{"IntegerFromTrue", R"({"a":true})", R"(["a"])", Integer, true, "1"},
    TReadCase{"IntegerFromFalse", R"({"a":false})", R"(["a"])", Integer, true, "0"},
    TReadCase{"IntegerFromFractionFails", R"({"a":1.5})", R"(["a"])", Integer, false, ""},
    TReadCase{"IntegerFromWholeFloatFails", R"({"a":2.0})", R"(["a"])", Integer, false, ""},
    TReadCase{"IntegerFromFractionTextFails", R"({"a":"1.5"})", R"(["a"])", Integer, false, ""},
    TReadCase{"IntegerFromPaddedTextFails", R"({"a":" 4"})", R"(["a"])", Integer, false, ""},
    TReadCase{"IntegerFromEmptyTextFails", R"({"a":""})", R"(["a"])", Integer, false, ""},
    TReadCase{"IntegerFromNullFails", R"({"a":null})", R"(["a"])", Integer, false, ""},
    TReadCase{"IntegerFromArrayFails", R"({"a":[1]})", R"(["a"])", Integer, false, ""},
    TReadCase{"CardinalMaximum", R"({"a":4294967295})", R"(["a"])", Cardinal, true, "4294967295"},
    TReadCase{"CardinalAboveMaximumFails", R"({"a":"4294967296"})", R"(["a"])", Cardinal, false, ""},
    TReadCase{"CardinalNegativeFails", R"({"a":-1})", R"(["a"])", Cardinal, false, ""},
    TReadCase{"CardinalFromTrue", R"({"a":true})", R"(["a"])", Cardinal, true, "1"},
    TReadCase{"Int64Maximum", R"({"a":9223372036854775807})", R"(["a"])", Int64, true, "9223372036854775807"},
    TReadCase{"Int64AboveMaximumFails", R"({"a":9223372036854775808})", R"(["a"])", Int64, false, ""},
    TReadCase{"Int64MinimumFromText", R"({"a":"-9223372036854775808"})", R"(["a"])", Int64, true, "-9223372036854775808"},
    TReadCase{"Int64HugeNumberFails", R"({"a":123456789012345678901234567890})", R"(["a"])", Int64, false, ""},
    TReadCase{"DoubleFromNumber", R"({"a":-1.25})", R"(["a"])", Double, true, "-1.25"},
    TReadCase{"DoubleFromInteger", R"({"a":7})", R"(["a"])", Double, true, "7"},
    TReadCase{"DoubleFromText", R"({"a":"2.5e2"})", R"(["a"])", Double, true, "250"},
    TReadCase{"DoubleFromTrue", R"({"a":true})", R"(["a"])", Double, true, "1"},
    TReadCase{"DoubleFromCommaTextFails", R"({"a":"1,5"})", R"(["a"])", Double, false, ""},
    TReadCase{"DoubleFromWordFails", R"({"a":"inf"})", R"(["a"])", Double, false, ""},
    TReadCase{"DoubleFromNullFails", R"({"a":null})", R"(["a"])", Double, false, ""},
    TReadCase{"DoubleFromObjectFails", R"({"a":{}})", R"(["a"])", Double, false, ""},
    TReadCase{"BooleanFromTrue", R"({"a":true})", R"(["a"])", Boolean, true, "true"},
    TReadCase{"BooleanFromFalse", R"({"a":false})", R"(["a"])", Boolean, true, "false"},
    TReadCase{"BooleanFromTextAnyCase", R"({"a":"TrUe"})", R"(["a"])", Boolean, true, "true"},
    TReadCase{"BooleanFromFalseText", R"({"a":"FALSE"})", R"(["a"])", Boolean, true, "false"},
    TReadCase{"BooleanFromZero", R"({"a":0})", R"(["a"])", Boolean, true, "false"},
    TReadCase{"BooleanFromNonZero", R"({"a":-3})", R"(["a"])", Boolean, true, "true"},
    TReadCase{"BooleanFromFractionText", R"({"a":"0.5"})", R"(["a"])", Boolean, true, "true"},
    TReadCase{"BooleanFromZeroText", R"({"a":"0"})", R"(["a"])", Boolean, true, "false"},
    TReadCase{"BooleanFromWordFails", R"({"a":"yes"})", R"(["a"])", Boolean, false, ""},
    TReadCase{"BooleanFromNullFails", R"({"a":null})", R"(["a"])", Boolean, false, ""},
    TReadCase{"BooleanFromArrayFails", R"({"a":[true]})", R"(["a"])", Boolean, false, ""}),
    [](const ::testing::TestParamInfo<TReadCase>& Info) { return std::string(Info.param.Name); });
// clang-format on

TEST(TypedArrayRead, FixedDoubleArraysNeedTheExactCount)
{
    TAPIJSONReply Reply;
    // Whitespace and newlines inside the raw string are legal JSON whitespace.
    ASSERT_TRUE(Reply.Parse(R"({"six":[1,"2.5",3,4,5,-6],"five":[1,2,3,4,5],"seven":[1,2,3,4,5,6,7],
                                "bad":[1,2,{},4,5,6],"obj":{"0":1}})"));
    std::array<double, 6> Axes{};
    // Numeric text such as "2.5" is accepted as an element, just as ReadDouble accepts it.
    EXPECT_TRUE(Reply.ReadDoubleArray(R"(["six"])", Axes));
    EXPECT_EQ(Axes, (std::array<double, 6>{1, 2.5, 3, 4, 5, -6}));

    const std::array<double, 6> Before = Axes;
    // Five or seven elements fail alike, because the count must match the std::array size exactly.
    EXPECT_FALSE(Reply.ReadDoubleArray(R"(["five"])", Axes));
    EXPECT_FALSE(Reply.ReadDoubleArray(R"(["seven"])", Axes));
    // Index 2 holds an object, so one bad element fails the whole array.
    EXPECT_FALSE(Reply.ReadDoubleArray(R"(["bad"])", Axes));
    // An object fails even though it has a member named "0".
    EXPECT_FALSE(Reply.ReadDoubleArray(R"(["obj"])", Axes));
    EXPECT_EQ(Axes, Before) << "a failed read must leave the whole array alone";
}

TEST(TypedArrayRead, ByteArraysTakeOnlyValuesFromZeroTo255)
{
    // 127 copies of "1," followed by Last make exactly 128 elements. The count therefore always
    // matches the array, and only the last value varies.
    auto Bytes = [](const char* Last) {
        std::string Text = R"({"v":[)";
        for (int I = 0; I < 127; ++I)
            Text += "1,";
        return Text + Last + "]}";
    };
    std::array<uint8_t, 128> Value{};
    TAPIJSONReply Reply;
    ASSERT_TRUE(Reply.Parse(QByteArray::fromStdString(Bytes("255"))));
    EXPECT_TRUE(Reply.ReadByteArray(R"(["v"])", Value));
    EXPECT_EQ(Value[0], 1);
    // Index 127 is the Last value, so 255 lands here.
    EXPECT_EQ(Value[127], 255);
    // 256 is above the range, -1 is below it, 0.5 is no whole number and null is no number at all.
    for (const char* Bad : {"256", "-1", "0.5", "null"}) {
        ASSERT_TRUE(Reply.Parse(QByteArray::fromStdString(Bytes(Bad))));
        EXPECT_FALSE(Reply.ReadByteArray(R"(["v"])", Value)) << Bad;
    }
}

TEST(TypedArrayRead, JSONArrayGivesItsElementCount)
{
    TAPIJSONReply Reply;
    ASSERT_TRUE(Reply.Parse(R"({"res":{"used.tool":[{},{}],"none":[],"obj":{}}})"));
    // Receives a pointer to the array node on success.
    const nlohmann::json* Array = nullptr;
    ASSERT_TRUE(Reply.ReadArray(R"(["res"]["used.tool"])", Array));
    EXPECT_EQ(Array->size(), 2u);
    ASSERT_TRUE(Reply.ReadArray(R"(["res"]["none"])", Array));
    EXPECT_TRUE(Array->empty());
    // An object is refused even though it holds no elements.
    EXPECT_FALSE(Reply.ReadArray(R"(["res"]["obj"])", Array));
    // Joins the base path, the index in brackets and the remaining path: ["res"]["used.tool"] with
    // 12 and ["id"] gives ["res"]["used.tool"][12]["id"].
    EXPECT_EQ(APIJSONIndexPath(R"(["res"]["used.tool"])", 12, R"(["id"])"), R"(["res"]["used.tool"][12]["id"])");
}

TEST(ReplyParse, RefusesWhatIsNotJSON)
{
    TAPIJSONReply Reply;
    EXPECT_FALSE(Reply.Parse("not json"));
    EXPECT_FALSE(Reply.Parse(R"({"res":1)"));
    // Empty input is not JSON either.
    EXPECT_FALSE(Reply.Parse(""));
    // Parse accepts any JSON value at the top; IsObject is what tells whether that value is an
    // object.
    ASSERT_TRUE(Reply.Parse("[1]"));
    EXPECT_FALSE(Reply.IsObject());
    ASSERT_TRUE(Reply.Parse(R"({"res":1})"));
    EXPECT_TRUE(Reply.IsObject());
}

TEST(ReplyParse, InvalidUTF8IsReadAsReplacementCharacters)
{
    TAPIJSONReply Reply;
    QString Text;
    // The bytes 0xFF and 0xFE are not valid UTF-8 anywhere, so each one becomes U+FFFD before the
    // JSON is parsed.
    ASSERT_TRUE(Reply.Parse("{\"res\":\"a\xff\xfe b\",\"n\":1.50}"));
    ASSERT_TRUE(Reply.ReadString(R"(["res"])", Text));
    EXPECT_EQ(Text, QStringLiteral("a\uFFFD\uFFFD b"));
    ASSERT_TRUE(Reply.ReadString(R"(["n"])", Text));
    // A float is still read as it was written, even after the repair.
    EXPECT_EQ(Text, QStringLiteral("1.50"));
    // The repair changes bytes only. A reply cut off before its closing brace still fails to
    // parse.
    EXPECT_FALSE(Reply.Parse("{\"res\":\"\xff\"")) << "still no JSON once repaired";
}

} // namespace
