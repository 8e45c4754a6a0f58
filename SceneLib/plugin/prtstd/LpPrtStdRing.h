// The rings of the standard-particle plug-in (tables, classes, emitters,
// batches): a ring pointer names its newest member, whose next is the
// oldest. Library-internal.
#pragma once

// Inserts pItem after pMember (a ring of one when pMember is null); answers pItem.
template <typename T>
T *_lpPrtStdRingInsertAfter(T *pMember, T *pItem) {
    if (!pMember) {
        pItem->next = pItem;
    } else {
        pItem->next = pMember->next;
        pMember->next = pItem;
    }
    return pItem;
}

// Makes pItem the ring's newest member.
template <typename T>
void _lpPrtStdRingAppend(T *&rpRing, T *pItem) {
    rpRing = _lpPrtStdRingInsertAfter(rpRing, pItem);
}

// Takes pItem out of the ring; the ring pointer moves back to the
// predecessor when pItem was the newest, and clears when it was the only one.
template <typename T>
void _lpPrtStdRingUnlink(T *&rpRing, T *pItem) {
    if (pItem->next == pItem) {
        if (rpRing == pItem) {
            rpRing = nullptr;
        }
        return;
    }
    T *pPrev = pItem;
    while (pPrev->next != pItem) {
        pPrev = pPrev->next;
    }
    pPrev->next = pItem->next;
    pItem->next = pItem;
    if (rpRing == pItem) {
        rpRing = pPrev;
    }
}

// Visits every member from the oldest; fpVisit may unlink or free the member
// it is given. Stops at the first visit that answers false.
template <typename T, typename F>
bool _lpPrtStdRingForAll(T *pRing, F &&fpVisit) {
    if (!pRing) {
        return true;
    }
    T *pItem = pRing->next;
    for (;;) {
        T *pNext = pItem->next;
        const bool bLast = pItem == pRing;
        if (!fpVisit(pItem)) {
            return false;
        }
        if (bLast) {
            return true;
        }
        pItem = pNext;
    }
}

// The first member, from the newest on, that fpMatch accepts, or null.
template <typename T, typename F>
T *_lpPrtStdRingFind(T *pRing, F &&fpMatch) {
    T *pItem = pRing;
    do {
        if (pItem && fpMatch(pItem)) {
            return pItem;
        }
        pItem = pItem ? pItem->next : nullptr;
    } while (pItem && pItem != pRing);
    return nullptr;
}
