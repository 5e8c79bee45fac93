#pragma once

#include <QChar>
#include <QString>
#include <cstdint>

// Units of values typed by the operator; values are stored in millimetres.
inline constexpr uint8_t UnitsModeMetric = 0;
inline constexpr uint8_t UnitsModeInch = 1;

// Checks a number typed into an edit box against a range and converts it into its stored integer
// form. MinText/MaxText are raw integer bounds (empty: the type letter's bound), scaled down by
// 10^Decimals. Conversion modes 0 and 2 convert between inches and millimetres in inch mode; 1 and 3
// do not. Shows the standard message and returns false (Value untouched) when the text is not a
// number or out of range.
bool ValidateEditValue(uint8_t UnitsMode, const QString& Text, QChar TypeLetter, const QString& MinText,
                       const QString& MaxText, int Decimals, uint8_t ConversionMode, int64_t& Value);

// Fixed-point text with Decimals decimals, without superfluous trailing zeros ("1.5", "100").
QString FloatToTextTrimmed(double Value, int Decimals);

// Bounds of machine value types: B signed 8-bit, W signed 16-bit, F flag, anything else signed 32-bit.
int64_t TypeLetterMinValue(QChar TypeLetter);
int64_t TypeLetterMaxValue(QChar TypeLetter);

// Decimals shown for a units mode: 4 for inches, 3 otherwise.
int UnitDisplayDecimals(uint8_t UnitsMode);
