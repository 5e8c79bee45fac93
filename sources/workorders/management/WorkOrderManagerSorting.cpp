/*
 * Orders both of the manager's order lists by the current sort mode. CompareOrders returns -1, 0
 * or 1 for two records, breaking most ties first by state ascending and then by order code.
 * SortList wraps it in std::sort over the list's elements. SetWorkOrdersSortMode stores the mode,
 * re-sorts both lists under FLock and then raises woch_WorkOrders.
 */
#include "workorders/management/WorkOrderManager.h"

#include <algorithm>
#include <limits>

namespace {

// Text order ignoring the case of ASCII letters only, as the lists have always been sorted.
int CompareTextASCII(const QString& L, const QString& R)
{
    // Only a to z are folded to upper case, by subtracting 32; every other character, accented
    // letters included, compares by its UTF-16 code unit. So abc against ABD gives -1 at C (67)
    // below D (68), and AB sorts before ab1 because it is a shorter equal prefix.
    const qsizetype N = std::min(L.size(), R.size());
    for (qsizetype I = 0; I < N; ++I) {
        char16_t A = L.at(I).unicode();
        char16_t B = R.at(I).unicode();
        if (A >= u'a' && A <= u'z')
            A = char16_t(A - 32);
        if (B >= u'a' && B <= u'z')
            B = char16_t(B - 32);
        if (A != B)
            return A < B ? -1 : 1;
    }
    return L.size() == R.size() ? 0 : (L.size() < R.size() ? -1 : 1);
}

int CompareOrdinal(int L, int R)
{
    return L == R ? 0 : (L < R ? -1 : 1);
}

int CompareInt64(int64_t L, int64_t R)
{
    return L == R ? 0 : (L < R ? -1 : 1);
}

// Orders without a deadline sort as if it were infinitely far away.
int64_t DeadlineKey(const TWorkOrderData& Data)
{
    // With no deadline, or a null one, the key is the int64 maximum, so such orders come last when
    // ascending and first when descending.
    return Data.UseDeadlineDateTime && !Data.DeadlineDateTime.IsNull() ? Data.DeadlineDateTime.AsInt64
                                                                       : std::numeric_limits<int64_t>::max();
}

// Descending modes swap the arguments for the main key only. JobOrderCode descending still breaks
// ties by state ascending, while OrderPriority descending also takes state descending. The order
// code modes have no tie-break, and wssm_None calls every pair equal.
int CompareOrders(const TWorkOrderData& L, const TWorkOrderData& R, TWorkOrdersSortMode Mode)
{
    int C = 0;
    auto byCode = [&] { return CompareTextASCII(L.OrderCode, R.OrderCode); };
    auto byStateAsc = [&] { return CompareOrdinal(L.OrderState, R.OrderState); };
    switch (Mode) {
    case wssm_OrderCode_Asc:
        return byCode();
    case wssm_OrderCode_Dsc:
        return CompareTextASCII(R.OrderCode, L.OrderCode);
    case wssm_JobOrderCode_Asc:
        C = CompareTextASCII(L.JobOrderCode, R.JobOrderCode);
        return C != 0 ? C : byStateAsc();
    case wssm_JobOrderCode_Dsc:
        C = CompareTextASCII(R.JobOrderCode, L.JobOrderCode);
        return C != 0 ? C : byStateAsc();
    case wssm_CustomerCode_Asc:
        C = CompareTextASCII(L.CustomerCode, R.CustomerCode);
        break;
    case wssm_CustomerCode_Dsc:
        C = CompareTextASCII(R.CustomerCode, L.CustomerCode);
        break;
    case wssm_ItemCode_Asc:
        C = CompareTextASCII(L.ItemCode, R.ItemCode);
        break;
    case wssm_ItemCode_Dsc:
        C = CompareTextASCII(R.ItemCode, L.ItemCode);
        break;
    case wssm_OrderState_Asc:
        C = byStateAsc();
        return C != 0 ? C : byCode();
    case wssm_OrderState_Dsc:
        C = CompareOrdinal(R.OrderState, L.OrderState);
        return C != 0 ? C : byCode();
    case wssm_OrderPriority_Asc:
        C = CompareOrdinal(L.OrderPriority, R.OrderPriority);
        if (C == 0)
            C = byStateAsc();
        return C != 0 ? C : byCode();
    case wssm_OrderPriority_Dsc:
        C = CompareOrdinal(R.OrderPriority, L.OrderPriority);
        if (C == 0)
            C = CompareOrdinal(R.OrderState, L.OrderState);
        return C != 0 ? C : byCode();
    case wssm_DeadlineDateTime_Asc:
        C = CompareInt64(DeadlineKey(L), DeadlineKey(R));
        return C != 0 ? C : byCode();
    case wssm_DeadlineDateTime_Dsc:
        C = CompareInt64(DeadlineKey(R), DeadlineKey(L));
        return C != 0 ? C : byCode();
    case wssm_None:
        return 0;
    }
    // Customer and item code modes: ties by state, then by code.
    if (C == 0)
        C = byStateAsc();
    return C != 0 ? C : byCode();
}

} // namespace

void TWorkOrderManager::SortList(TWorkOrderList& List) const
{
    // Lists of zero or one entry, or the mode wssm_None, are left as they are.
    if (List.size() < 2 || FWorkOrdersSortMode == wssm_None)
        return;
    const TWorkOrdersSortMode Mode = FWorkOrdersSortMode;
    try {
        // std::sort is not stable, so entries that compare equal, such as two equal codes in an
        // order code mode, may swap places.
        std::sort(List.begin(), List.end(),
                  [Mode](const auto& L, const auto& R) { return CompareOrders(L->Data, R->Data, Mode) < 0; });
    } catch (...) {
        // An unsorted list is still a complete one.
    }
}

void TWorkOrderManager::SetWorkOrdersSortMode(TWorkOrdersSortMode Value)
{
    // The mode is stored, and both lists are re-sorted and reported, even when Value equals the
    // current mode; with wssm_None the lists keep their present order.
    FWorkOrdersSortMode = Value;
    {
        TSmartCriticalSectionGuard Guard(FLock);
        SortList(FWorkOrders);
        SortList(FWorkOrdersArchived);
    }
    DoWorkOrderChanges({woch_WorkOrders});
}
