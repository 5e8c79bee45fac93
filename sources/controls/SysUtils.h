#pragma once

#include <QRecursiveMutex>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <stdexcept>

// Re-entrant lock shared by the UI thread and background tasks; the owning thread may enter it again.
class TSmartCriticalSection
{
public:
    TSmartCriticalSection() = default;
    TSmartCriticalSection(const TSmartCriticalSection&) = delete;
    TSmartCriticalSection& operator=(const TSmartCriticalSection&) = delete;

    void Enter() { FLock.lock(); }
    void Leave() { FLock.unlock(); }

private:
    QRecursiveMutex FLock;
};

// Enters on construction and leaves on destruction, so the leave also runs when an exception unwinds.
class TSmartCriticalSectionGuard
{
public:
    explicit TSmartCriticalSectionGuard(TSmartCriticalSection& Section) : FSection(Section) { FSection.Enter(); }
    ~TSmartCriticalSectionGuard() { FSection.Leave(); }
    TSmartCriticalSectionGuard(const TSmartCriticalSectionGuard&) = delete;
    TSmartCriticalSectionGuard& operator=(const TSmartCriticalSectionGuard&) = delete;

private:
    TSmartCriticalSection& FSection;
};

// Frees an owned raw pointer: the variable is cleared before the object is destroyed, so code run by the
// destructor already sees it empty. Exceptions from destructors declared noexcept(false) are swallowed;
// for ordinary (noexcept) destructors the try block is simply never entered by an exception.
template <typename T> void FreeAndNilSafe(T*& Obj) noexcept
{
    T* Temp = Obj;
    if (Temp == nullptr)
        return;
    Obj = nullptr;
    try {
        delete Temp;
    } catch (...) {
    }
}

// Conversion error of StrToCardinal.
class EConvertError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// True and the value when the text is a decimal integer from 0 to 4294967295.
bool TryStrToCardinal(const QString& Text, uint32_t& Value);
// As TryStrToCardinal; throws EConvertError ("<text> is not a valid integer value") on failure.
uint32_t StrToCardinal(const QString& Text);

// The path with exactly one trailing delimiter ("/" here; "\" is accepted as a trailing delimiter too).
QString NormalizeDirectoryPath(const QString& Path);
// The path without trailing delimiters.
QString ExcludeDirectoryDelimiter(const QString& Path);

inline int32_t IfThenInt(bool Condition, int32_t TrueValue, int32_t FalseValue)
{
    return Condition ? TrueValue : FalseValue;
}

inline QVariant IfThenVariant(bool Condition, const QVariant& TrueValue, const QVariant& FalseValue)
{
    return Condition ? TrueValue : FalseValue;
}
