// The animation manager's table and its file form.
#include "K/KModules/KGL/Main/CAnimationManager.h"

#include <initializer_list>
#include <new>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "SceneLib/src/plcore/LwStream.h"

// Owns a table of animations read from stream chunks and, while a manager exists, enlarges the
// per-scheme data size of interpolator schemes 1 and 2. The constructor makes that change, so it
// is in place before Load reads anything. Load replaces the whole table or leaves it empty, and
// Destroy serves reloading, failure and destruction alike.
K_REGISTER_CLASS(CAnimationManager, 13, 8, 1);

CAnimationManager::CAnimationManager()
{
    for (LwInt32 iScheme : {1, 2})
    {
        if (LtAnimSchemeInfo* pInfo = LtAnimGetInterpolatorInfo(iScheme))
        {
            pInfo->schemeDataSize += c_iExtendedSize;
            m_abRaised[iScheme - 1] = true;
        }
    }
}

CAnimationManager::~CAnimationManager()
{
    Destroy();
    // Given back, so that managers made one after another do not keep growing it.
    for (LwInt32 iScheme : {1, 2})
    {
        LtAnimSchemeInfo* pInfo = LtAnimGetInterpolatorInfo(iScheme);
        // Takes back only what this manager added, as recorded in m_abRaised.
        if (m_abRaised[iScheme - 1] && pInfo && pInfo->schemeDataSize >= c_iExtendedSize)
        {
            pInfo->schemeDataSize -= c_iExtendedSize;
        }
    }
}

void CAnimationManager::Destroy()
{
    for (uint32_t i = 0; i < m_u32Count; ++i)
    {
        if (m_ppAnimations[i])
        {
            LtAnimAnimationDestroy(m_ppAnimations[i]);
        }
    }
    delete[] m_ppAnimations;
    m_ppAnimations = nullptr;
    m_u32Count = 0;
}

int CAnimationManager::RecursiveRegistration(ESerializationType)
{
    if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    return 1;
}

int CAnimationManager::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    Destroy();
    uint32_t u32Count = 0;
    // Bounds the count by the bytes left before allocating; the 64-bit product cannot wrap.
    if (!KFileReadExact(a_pFile, &u32Count, 4) ||
        uint64_t(u32Count) * c_uMinAnimationSize > uint64_t(KFileBytesLeft(a_pFile)))
    {
        return 0;
    }
    if (u32Count == 0)
    {
        return 1;
    }
    // The trailing () nulls every slot, so Destroy can skip those not yet filled.
    if (!a_pFile->m_pLwStream || (m_ppAnimations = new (std::nothrow) CAnimation*[u32Count]()) == nullptr)
    {
        return 0;
    }
    // Set before the loop so that Destroy reaches the entries already read when a later one fails.
    m_u32Count = u32Count;
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        LwStream* pStream = a_pFile->m_pLwStream;
        LtAnimAnimation* pAnimation = LwStreamFindChunk(pStream, c_uAnimationChunk, nullptr, nullptr)
                                          ? LtAnimAnimationStreamRead(pStream)
                                          : nullptr;
        // Stored before its own Load, so an animation that fails there is freed with the rest.
        m_ppAnimations[i] = pAnimation ? CAnimation::Of(pAnimation) : nullptr;
        if (!pAnimation || !m_ppAnimations[i]->Load(a_pFile))
        {
            Destroy();
            return 0;
        }
    }
    return 1;
}

CAnimation* CAnimationManager::GetAnimation(uint32_t a_u32Index) const
{
    return a_u32Index < m_u32Count ? m_ppAnimations[a_u32Index] : nullptr;
}
