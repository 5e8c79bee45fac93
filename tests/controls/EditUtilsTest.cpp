/*
 * Tests ValidateEditValue. It parses the typed text, scales it by the decimals and, in inch mode,
 * converts it. It then checks the result against bounds given as text or taken from the type
 * letter, and either stores the integer or reports a refusal through the message presenter. A
 * parameter table gives, for each input, either the stored value or the title, content and details
 * of the single error message; the fixture records messages instead of showing them. Smaller tests
 * cover the Italian messages, FloatToTextTrimmed, the type-letter bounds and the unit display
 * decimals.
 */
#include "controls/EditUtils.h"
#include "controls/DialogUtils.h"
#include "settings/GNUGetTextUtils.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace {
// Expected titles of the two kinds of refusal.
const char* const OutOfBounds = "Entered value out of bounds";
const char* const InvalidFormat = "Invalid data format";

struct TValidateCase
{
    const char* Name;
    // 1 selects inch mode, where the details show bounds converted back to inches with 4 decimals:
    // 50000 with 3 decimals is 50 mm, shown as 50 / 25.4 = 1.9685, so 2 inches is refused.
    uint8_t UnitsMode;
    const char* Text;
    // Supplies a bound when MinText or MaxText is empty: B, W and F have their own ranges, and L a
    // signed 32-bit one.
    char TypeLetter;
    // Bounds are in stored units: with 3 decimals a maximum of 65535 admits up to 65.535, which is
    // also how the details show it. Text that is not an integer, such as abc, is refused as an
    // invalid format.
    const char* MinText;
    const char* MaxText;
    // The entered number is multiplied by 10 to this power and rounded half to even: 1.5 with 3
    // decimals stores 1500, 8000.5 with 0 stores 8000 and 8001.5 stores 8002.
    int Decimals;
    // In inch mode, 0 and 2 multiply by 25.4 and 3 does not: 1 inch with 3 decimals stores 25.4 x
    // 1000 = 25400, and 0.5 inch with mode 2 gives 12.7, rounded to 13. The value 4 is refused as
    // an invalid format.
    uint8_t ConversionMode;
    std::optional<int64_t> Value; // empty: refused with a message
    // Expected message texts; not used when Value is set.
    const char* Title = "";
    const char* Content = "";
    const char* Details = "";
};

// Lets gtest print a case by its name alone.
void PrintTo(const TValidateCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class ValidateEditValueTest : public ::testing::TestWithParam<TValidateCase>
{
protected:
    void SetUp() override
    {
        // Records each request and answers 0 in place of showing a dialog.
        SetMessagePresenter([this](const TMessageRequest& request) {
            FMessages.append(request);
            return 0;
        });
    }
    void TearDown() override { SetMessagePresenter({}); }

    QList<TMessageRequest> FMessages;
};

TEST_P(ValidateEditValueTest, AcceptsOrShowsTheStandardMessage)
{
    const TValidateCase& c = GetParam();
    // A value no case stores, so an untouched result is recognisable.
    int64_t value = -77;
    // A dot is the decimal separator, and blanks around the number are allowed: 1e3 gives 1000,
    // while 1,5, inf and empty text are invalid formats. Messages quote the text as typed, blanks
    // included.
    const bool accepted =
        ValidateEditValue(c.UnitsMode, QString::fromUtf8(c.Text), QChar(c.TypeLetter), QString::fromUtf8(c.MinText),
                          QString::fromUtf8(c.MaxText), c.Decimals, c.ConversionMode, value);
    if (c.Value) {
        EXPECT_TRUE(accepted);
        EXPECT_EQ(value, *c.Value);
        EXPECT_TRUE(FMessages.isEmpty());
        return;
    }
    EXPECT_FALSE(accepted);
    EXPECT_EQ(value, -77) << "a refused entry leaves the value alone";
    // Exactly one message per refusal.
    ASSERT_EQ(FMessages.size(), 1);
    const TMessageRequest& message = FMessages.first();
    EXPECT_TRUE(message.IsError);
    EXPECT_FALSE(message.SizeToContent);
    EXPECT_EQ(message.Title, QString::fromUtf8(c.Title));
    // The instruction is the same for both kinds of refusal.
    EXPECT_EQ(message.Instruction, QStringLiteral("Press OK button to continue"));
    EXPECT_EQ(message.Content, QString::fromUtf8(c.Content));
    EXPECT_EQ(message.ExpandedText, QString::fromUtf8(c.Details));
}

// Ports (0..65535) and piece counts (1..999999) as the pages pass them, then the rules one by one.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateEditValueTest,
    ::testing::Values(
        TValidateCase{"PortAtMaximum", 0, "65535", 'L', "0", "65535", 0, 3, 65535},
        TValidateCase{"PortAtMinimum", 0, "0", 'L', "0", "65535", 0, 3, 0},
        TValidateCase{"PortAboveMaximum", 0, "65536", 'L', "0", "65535", 0, 3, {}, OutOfBounds,
                      "The entered value ' 65536 ' is out of bounds !", "Valid data range is from 0 to 65535."},
        TValidateCase{"PortBelowMinimum", 0, "-1", 'L', "0", "65535", 0, 3, {}, OutOfBounds,
                      "The entered value ' -1 ' is out of bounds !", "Valid data range is from 0 to 65535."},
        TValidateCase{"TextQuotedAsTyped", 0, " 70000 ", 'L', "0", "65535", 0, 3, {}, OutOfBounds,
                      "The entered value '  70000  ' is out of bounds !", "Valid data range is from 0 to 65535."},
        TValidateCase{"ZeroPieces", 0, "0", 'L', "1", "999999", 0, 3, {}, OutOfBounds,
                      "The entered value ' 0 ' is out of bounds !", "Valid data range is from 1 to 999999."},
        TValidateCase{"BlanksAroundNumber", 0, " 12 ", 'L', "1", "999999", 0, 3, 12},
        TValidateCase{"NotANumber", 0, "12a", 'L', "0", "65535", 0, 3, {}, InvalidFormat,
                      "The entered value ' 12a ' is not in a valid data format !"},
        TValidateCase{"EmptyText", 0, "", 'L', "0", "65535", 0, 3, {}, InvalidFormat,
                      "The entered value '  ' is not in a valid data format !"},
        TValidateCase{"CommaIsNoDecimalSeparator", 0, "1,5", 'L', "", "", 0, 3, {}, InvalidFormat,
                      "The entered value ' 1,5 ' is not in a valid data format !"},
        TValidateCase{"Infinity", 0, "inf", 'L', "", "", 0, 3, {}, InvalidFormat,
                      "The entered value ' inf ' is not in a valid data format !"},
        TValidateCase{"Exponent", 0, "1e3", 'L', "", "", 0, 3, 1000},
        // Halves go to the even neighbour.
        TValidateCase{"HalfToEvenDown", 0, "8000.5", 'L', "", "", 0, 3, 8000},
        TValidateCase{"HalfToEvenUp", 0, "8001.5", 'L', "", "", 0, 3, 8002},
        TValidateCase{"NegativeHalf", 0, "-2.5", 'L', "", "", 0, 3, -2},
        TValidateCase{"JustAboveHalf", 0, "2.5001", 'L', "", "", 0, 3, 3},
        // Decimals scale both the bounds and the stored value.
        TValidateCase{"ThreeDecimals", 0, "1.5", 'L', "", "", 3, 1, 1500},
        TValidateCase{"TenDecimals", 0, "0.1234567891", 'L', "", "", 10, 3, 1234567891},
        TValidateCase{"ScaledBoundInDetails", 0, "65.6", 'L', "0", "65535", 3, 3, {}, OutOfBounds,
                      "The entered value ' 65.6 ' is out of bounds !", "Valid data range is from 0 to 65.535."},
        // Inch mode: modes 0 and 2 convert to millimetres, bounds are shown in inches with 4 decimals.
        TValidateCase{"InchConverted", 1, "1", 'L', "", "", 3, 0, 25400},
        TValidateCase{"InchConvertedMode2", 1, "0.5", 'L', "", "", 0, 2, 13},
        TValidateCase{"InchNotConvertedMode3", 1, "1", 'L', "", "", 0, 3, 1},
        TValidateCase{"InchBoundsInDetails", 1, "2", 'L', "0", "50000", 3, 2, {}, OutOfBounds,
                      "The entered value ' 2 ' is out of bounds !", "Valid data range is from 0 to 1.9685."},
        TValidateCase{"MetricIgnoresInchFactor", 0, "1", 'L', "", "", 0, 0, 1},
        // A bound met within 1E-12 counts as met.
        TValidateCase{"WithinTolerance", 0, "1.0000000000001", 'L', "0", "1", 0, 3, 1},
        TValidateCase{"BeyondTolerance", 0, "1.000001", 'L', "0", "1", 0, 3, {}, OutOfBounds,
                      "The entered value ' 1.000001 ' is out of bounds !", "Valid data range is from 0 to 1."},
        // Empty bounds come from the type letter.
        TValidateCase{"ByteMaximum", 0, "127", 'B', "", "", 0, 3, 127},
        TValidateCase{"ByteAbove", 0, "128", 'B', "", "", 0, 3, {}, OutOfBounds,
                      "The entered value ' 128 ' is out of bounds !", "Valid data range is from -128 to 127."},
        TValidateCase{"WordBelow", 0, "-32769", 'W', "", "", 0, 3, {}, OutOfBounds,
                      "The entered value ' -32769 ' is out of bounds !", "Valid data range is from -32768 to 32767."},
        TValidateCase{"FlagAbove", 0, "2", 'F', "", "", 0, 3, {}, OutOfBounds,
                      "The entered value ' 2 ' is out of bounds !", "Valid data range is from 0 to 1."},
        TValidateCase{"LongAbove", 0, "2147483648", 'L', "", "", 0, 3, {}, OutOfBounds,
                      "The entered value ' 2147483648 ' is out of bounds !",
                      "Valid data range is from -2147483648 to 2147483647."},
        TValidateCase{"UnknownConversionMode", 0, "5", 'L', "", "", 0, 4, {}, InvalidFormat,
                      "The entered value ' 5 ' is not in a valid data format !"},
        TValidateCase{"BoundNotAnInteger", 0, "5", 'L', "abc", "", 0, 3, {}, InvalidFormat,
                      "The entered value ' 5 ' is not in a valid data format !"}),
    [](const ::testing::TestParamInfo<TValidateCase>& Info) { return std::string(Info.param.Name); });
// clang-format on

TEST(ValidateEditValueMessagesTest, AreTranslated)
{
    QList<TMessageRequest> messages;
    SetMessagePresenter([&messages](const TMessageRequest& request) {
        messages.append(request);
        return 0;
    });
    // Switched before the call, so the message is built from the Italian catalogue.
    UseLanguage(QStringLiteral("it"));
    int64_t value = 0;
    EXPECT_FALSE(ValidateEditValue(0, QStringLiteral("70000"), QChar(u'L'), QStringLiteral("0"),
                                   QStringLiteral("65535"), 0, 3, value));
    // Language and presenter are restored before the assertions, so a failing ASSERT cannot leave
    // them set for later tests.
    UseLanguage(QStringLiteral("en"));
    SetMessagePresenter({});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].Title, QStringLiteral("Valore inserito fuori dai limiti"));
    EXPECT_EQ(messages[0].Instruction, QStringLiteral("Premere il pulsante OK per continuare"));
    EXPECT_EQ(messages[0].Content, QStringLiteral("Il valore inserito ' 70000 ' è fuori dai limiti!"));
    EXPECT_EQ(messages[0].ExpandedText, QStringLiteral("L'intervallo di valori validi va da 0 a 65535."));
}

// Rounds to Decimals places, then drops trailing zeros and a bare point: 0.03937 at 4 gives
// 0.0394, and 100 at 2 gives 100. 2.5 at 0 gives 3, not the even 2 that ValidateEditValue would
// store.
TEST(FloatToTextTrimmedTest, DropsOnlySuperfluousZeros)
{
    const struct
    {
        double Value;
        int Decimals;
        const char* Text;
    } cases[] = {
        {65535, 3, "65535"}, {1.5, 3, "1.5"}, {0.03937, 4, "0.0394"}, {100, 0, "100"}, {100, 2, "100"},
        {10, 3, "10"},       {0, 3, "0"},     {-0.5, 2, "-0.5"},      {2.5, 0, "3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToTextTrimmed(c.Value, c.Decimals), QLatin1StringView(c.Text)) << c.Value << " " << c.Decimals;
}

TEST(TypeLetterTest, BoundsAndDisplayDecimals)
{
    EXPECT_EQ(TypeLetterMinValue(u'B'), -128);
    EXPECT_EQ(TypeLetterMaxValue(u'B'), 127);
    EXPECT_EQ(TypeLetterMinValue(u'W'), -32768);
    EXPECT_EQ(TypeLetterMaxValue(u'W'), 32767);
    EXPECT_EQ(TypeLetterMinValue(u'F'), 0);
    EXPECT_EQ(TypeLetterMaxValue(u'F'), 1);
    for (char16_t letter : {u'L', u'I', u'b'}) {
        EXPECT_EQ(TypeLetterMinValue(letter), -2147483648LL);
        EXPECT_EQ(TypeLetterMaxValue(letter), 2147483647LL);
    }
    // Units mode 1, inches, shows 4 decimals; modes 0 and 2 show 3.
    EXPECT_EQ(UnitDisplayDecimals(0), 3);
    EXPECT_EQ(UnitDisplayDecimals(1), 4);
    EXPECT_EQ(UnitDisplayDecimals(2), 3);
}
} // namespace
