#pragma once

#include <QDeadlineTimer>
#include <cstdint>

// The system's millisecond counter since boot, truncated to 32 bits like the platform tick count it stands
// for: it wraps after about 49.7 days, so compare two readings by their unsigned difference.
inline uint32_t GetTickCount()
{
    return static_cast<uint32_t>(QDeadlineTimer::current().deadline());
}
