// Linking and unlinking of the tiny node list.
#include "Common/Kernel/qTinyNodeList.h"

void qCTinyNodeListBase::_AddFirst(qCTinyNodeBase& a_oNode)
{
    a_oNode.m_pNext = m_pFirst;
    m_pFirst = &a_oNode;
}

void qCTinyNodeListBase::_Remove(qCTinyNodeBase& a_oNode)
{
    if (m_pFirst == &a_oNode)
        m_pFirst = a_oNode.m_pNext;
    else
    {
        qCTinyNodeBase* p = m_pFirst;
        while (p->m_pNext != &a_oNode)
            p = p->m_pNext;
        // The predecessor takes over the removed node's link. When that node was the last one, the
        // link is null, so the list still ends properly.
        p->m_pNext = a_oNode.m_pNext;
    }
    // This must come after the link has been read above; from here on IsLinked() is false.
    a_oNode.m_pNext = qCTinyNodeBase::_Unlinked();
}

qCTinyNodeBase* qCTinyNodeListBase::_RemoveLast()
{
    qCTinyNodeBase* pLast = m_pFirst;
    if (!pLast->m_pNext)
        m_pFirst = nullptr;
    else
    {
        qCTinyNodeBase* pBefore = pLast;
        pLast = pLast->m_pNext;
        while (pLast->m_pNext)
        {
            pBefore = pLast;
            pLast = pLast->m_pNext;
        }
        pBefore->m_pNext = nullptr;
    }
    pLast->m_pNext = qCTinyNodeBase::_Unlinked();
    return pLast;
}

void qCTinyNodeListBase::TransferToFirst(qCTinyNodeListBase& a_oOther)
{
    if (!m_pFirst)
        return;
    qCTinyNodeBase* pLast = m_pFirst;
    while (pLast->m_pNext)
        pLast = pLast->m_pNext;
    // With a, b here and x, y in a_oOther, b is linked to x before a_oOther's first becomes a,
    // giving a, b, x, y.
    pLast->m_pNext = a_oOther.m_pFirst;
    a_oOther.m_pFirst = m_pFirst;
    m_pFirst = nullptr;
}

void qCTinyNodeListBase::TransferToLast(qCTinyNodeListBase& a_oOther)
{
    if (!m_pFirst)
        return;
    // Walking the address of a link instead of a node makes an empty a_oOther no special case: the
    // link written is then its m_pFirst.
    qCTinyNodeBase** ppLink = &a_oOther.m_pFirst;
    while (*ppLink)
        ppLink = &(*ppLink)->m_pNext;
    *ppLink = m_pFirst;
    m_pFirst = nullptr;
}
