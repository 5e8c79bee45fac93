/*
 * Checks general helpers. TryStrToCardinal and StrToCardinal parse the unsigned 32-bit range,
 * failing without touching the output or throwing EConvertError. The directory path helpers add or
 * remove trailing delimiters, and the IfThen helpers choose by condition. FreeAndNilSafe clears
 * the pointer before deleting and absorbs destructor exceptions, and TSmartCriticalSection is
 * reentrant in one thread while excluding others. Parameterized tables drive the parsers and the
 * path helpers.
 */
#include "controls/SysUtils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace {

struct TCardinalCase
{
    const char* Text;
    std::optional<uint32_t> Expected;
};

class TryStrToCardinalTest : public ::testing::TestWithParam<TCardinalCase>
{
};

TEST_P(TryStrToCardinalTest, ParsesOnlyTheUnsigned32BitRange)
{
    const TCardinalCase& Case = GetParam();
    // 12345 is a sentinel that shows whether a failed parse wrote to the output.
    uint32_t Value = 12345;
    const bool Ok = TryStrToCardinal(QString::fromLatin1(Case.Text), Value);
    ASSERT_EQ(Ok, Case.Expected.has_value());
    if (Ok)
        EXPECT_EQ(Value, *Case.Expected);
    else
        EXPECT_EQ(Value, 12345u) << "a failed parse must not touch the output";
}

// Blanks around the digits are allowed, and 4294967295 (2^32 - 1) is the largest accepted value.
// One more, the 20-digit value, a sign, empty text, letters and decimals all fail.
INSTANTIATE_TEST_SUITE_P(Cases, TryStrToCardinalTest,
                         ::testing::Values(TCardinalCase{"0", 0u}, TCardinalCase{"42", 42u}, TCardinalCase{" 42 ", 42u},
                                           TCardinalCase{"4294967295", 4294967295u},
                                           TCardinalCase{"4294967296", std::nullopt}, TCardinalCase{"-1", std::nullopt},
                                           TCardinalCase{"99999999999999999999", std::nullopt},
                                           TCardinalCase{"", std::nullopt}, TCardinalCase{"12a", std::nullopt},
                                           TCardinalCase{"1.5", std::nullopt}));

TEST(StrToCardinalTest, ThrowsConversionErrorNamingTheText)
{
    EXPECT_EQ(StrToCardinal(QStringLiteral("4294967295")), 4294967295u);
    try {
        StrToCardinal(QStringLiteral("abc"));
        FAIL() << "no exception";
    } catch (const EConvertError& Error) {
        // The message is the input text followed by fixed wording.
        EXPECT_STREQ(Error.what(), "abc is not a valid integer value");
    }
}

struct TPathCase
{
    const char* Path;
    const char* Normalized;
    const char* Excluded;
};

class DirectoryPathTest : public ::testing::TestWithParam<TPathCase>
{
};

TEST_P(DirectoryPathTest, TrailingDelimiters)
{
    const TPathCase& Case = GetParam();
    EXPECT_EQ(NormalizeDirectoryPath(QString::fromLatin1(Case.Path)), QString::fromLatin1(Case.Normalized));
    EXPECT_EQ(ExcludeDirectoryDelimiter(QString::fromLatin1(Case.Path)), QString::fromLatin1(Case.Excluded));
}

// Normalizing turns any run of trailing slashes or backslashes into one slash and gives "/" for
// empty text. Excluding removes every trailing delimiter.
INSTANTIATE_TEST_SUITE_P(Cases, DirectoryPathTest,
                         ::testing::Values(TPathCase{"/opt/kelvane", "/opt/kelvane/", "/opt/kelvane"},
                                           TPathCase{"/opt/kelvane/", "/opt/kelvane/", "/opt/kelvane"},
                                           TPathCase{"/opt/kelvane//", "/opt/kelvane/", "/opt/kelvane"},
                                           TPathCase{"C:\\kelvane\\", "C:\\kelvane/", "C:\\kelvane"},
                                           TPathCase{"a/b\\/", "a/b/", "a/b"}, TPathCase{"", "/", ""}));

TEST(IfThenTest, ChoosesByCondition)
{
    EXPECT_EQ(IfThenInt(true, 1, 2), 1);
    EXPECT_EQ(IfThenInt(false, 1, 2), 2);
    EXPECT_EQ(IfThenVariant(true, QVariant(QStringLiteral("a")), QVariant(7)), QVariant(QStringLiteral("a")));
    EXPECT_EQ(IfThenVariant(false, QVariant(QStringLiteral("a")), QVariant(7)), QVariant(7));
}

// Records what its owner's variable held while the destructor ran.
struct TProbe
{
    TProbe** Owner;
    bool* OwnerWasEmpty;
    bool Throw;
    // noexcept(false) lets the throw reach FreeAndNilSafe instead of terminating the program.
    ~TProbe() noexcept(false)
    {
        *OwnerWasEmpty = (*Owner == nullptr);
        if (Throw)
            throw std::runtime_error("destructor failure");
    }
};

TEST(FreeAndNilSafeTest, ClearsBeforeDestroyingAndSwallowsDestructorErrors)
{
    TProbe* Empty = nullptr;
    // A null pointer passes through without effect.
    FreeAndNilSafe(Empty);
    EXPECT_EQ(Empty, nullptr);

    for (const bool Throw : {false, true}) {
        TProbe* Obj = nullptr;
        bool OwnerWasEmpty = false;
        // The probe points back at Obj itself, so its destructor can see whether Obj was already
        // cleared.
        Obj = new TProbe{&Obj, &OwnerWasEmpty, Throw};
        EXPECT_NO_THROW(FreeAndNilSafe(Obj));
        EXPECT_EQ(Obj, nullptr);
        EXPECT_TRUE(OwnerWasEmpty) << "throwing destructor: " << Throw;
    }
}

TEST(SmartCriticalSectionTest, IsReentrantAndExcludesOtherThreads)
{
    TSmartCriticalSection Section;
    std::atomic<bool> OtherInside{false};
    std::thread Other;
    {
        TSmartCriticalSectionGuard Outer(Section);
        // A second guard in the same thread must enter at once.
        TSmartCriticalSectionGuard Again(Section); // same thread again: must not deadlock
        // The other thread blocks until both guards are released at the end of this scope.
        Other = std::thread([&] {
            TSmartCriticalSectionGuard Guard(Section);
            OtherInside = true;
        });
        // The 50 ms wait gives the other thread time to try to enter before the check.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(OtherInside.load()) << "another thread entered while the section was held";
    }
    // The join comes after the scope ends; joining while the guards are held would wait forever.
    Other.join();
    EXPECT_TRUE(OtherInside.load());
}

} // namespace
