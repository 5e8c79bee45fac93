#pragma once

#include <cstdint>
#include <initializer_list>

enum TWorkOrderChange : uint8_t
{
    woch_WorkOrders,
    woch_WorkOrdersData,
    woch_ActiveOrderData
};

// A set of TWorkOrderChange, one bit per value.
struct TWorkOrderChanges
{
    uint8_t Bits = 0;

    TWorkOrderChanges() = default;
    TWorkOrderChanges(std::initializer_list<TWorkOrderChange> values)
    {
        for (auto v : values)
            Include(v);
    }
    bool Contains(TWorkOrderChange c) const { return (Bits >> c) & 1u; }
    void Include(TWorkOrderChange c) { Bits |= uint8_t(1u << c); }
    void Exclude(TWorkOrderChange c) { Bits &= uint8_t(~(1u << c)); }
    bool IsEmpty() const { return Bits == 0; }
    TWorkOrderChanges& operator+=(TWorkOrderChanges other)
    {
        Bits |= other.Bits;
        return *this;
    }
    bool operator==(const TWorkOrderChanges&) const = default;
};
