#pragma once

#include <QString>

// The product version of this build ("1.0.3"), compiled in from the project version.
QString GetProductVersion();
