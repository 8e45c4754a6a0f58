// Scalar types and the intrusive doubly linked list of the scene library.
// Every other header of the library includes this one; it depends on nothing
// but the standard C headers.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int8_t LwInt8;
typedef uint8_t LwUInt8;
typedef int16_t LwInt16;
typedef uint16_t LwUInt16;
typedef int32_t LwInt32;
typedef uint32_t LwUInt32;
typedef int32_t LwBool;  // 1 success / true, 0 failure / false
typedef float LwReal;
typedef char LwChar;

#define LW_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))

// Circular doubly linked list: a head is a link whose next and previous point
// at itself when the list is empty; members embed a link.
struct LwLLLink {
    LwLLLink *m_pNext;
    LwLLLink *m_pPrev;
};

inline void _lwLinkListInitialize(LwLLLink *pHead) { pHead->m_pNext = pHead->m_pPrev = pHead; }
inline LwBool _lwLinkListEmpty(const LwLLLink *pHead) { return pHead->m_pNext == pHead; }
inline void _lwLinkListAddAfter(LwLLLink *pLink, LwLLLink *pAfter) {
    pLink->m_pNext = pAfter->m_pNext;
    pLink->m_pPrev = pAfter;
    pAfter->m_pNext->m_pPrev = pLink;
    pAfter->m_pNext = pLink;
}
inline void _lwLinkListAddBefore(LwLLLink *pLink, LwLLLink *pBefore) { _lwLinkListAddAfter(pLink, pBefore->m_pPrev); }
inline void _lwLinkListAddFront(LwLLLink *pHead, LwLLLink *pLink) { _lwLinkListAddAfter(pLink, pHead); }
inline void _lwLinkListRemove(LwLLLink *pLink) {
    pLink->m_pPrev->m_pNext = pLink->m_pNext;
    pLink->m_pNext->m_pPrev = pLink->m_pPrev;
}

// The record holding pLink as its member m_pMember.
#define LW_LINK_OWNER(pLink, Type, member) \
    (reinterpret_cast<Type *>(reinterpret_cast<LwUInt8 *>(pLink) - offsetof(Type, member)))
