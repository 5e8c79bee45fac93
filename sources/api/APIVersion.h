#pragma once

#include <QString>

// Compares dotted versions numerically, component by component; false for empty or non-numeric text.
bool IsAPIVersionAtLeast(const QString& Found, const QString& Required);
