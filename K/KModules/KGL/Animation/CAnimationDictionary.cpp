// The animation dictionary's indices and their animations.
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"

#include <cstring>
#include <new>
#include <vector>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/Main/CAnimationManager.h"

// Turns a stored list of animation numbers into animation pointers in two steps. Load puts the
// 4-byte indices straight into the pointer array, and PostLoad replaces them with what the
// animation manager returns. m_bHoldsIndices tells the two meanings apart, so the slots must not
// be used as pointers between the two calls.
K_REGISTER_CLASS(CAnimationDictionary, 9, 1, 1);

void CAnimationDictionary::Destroy()
{
    delete[] m_ppAnimations;
    m_ppAnimations = nullptr;
    m_u32Count = 0;
    m_bHoldsIndices = false;
}

int CAnimationDictionary::RecursiveRegistration(ESerializationType a_eType)
{
    IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr;
    if (pSaving && a_eType == eSerializationLevel)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    return 1;
}

int CAnimationDictionary::Load(IKFile* a_pFile, ESerializationType)
{
    Destroy();
    uint32_t u32Count = 0;
    // Multiplied in 64 bits, since a count of 0x40000000 times 4 would wrap to 0 in 32 bits and
    // pass the check.
    if (!KFileReadExact(a_pFile, &u32Count, 4) || uint64_t(u32Count) * 4 > uint64_t(KFileBytesLeft(a_pFile)))
    {
        return 0;
    }
    if (u32Count == 0)
    {
        return 1;
    }
    if ((m_ppAnimations = new (std::nothrow) CAnimation*[u32Count]()) == nullptr)
    {
        return 0;
    }
    m_u32Count = u32Count;
    m_bHoldsIndices = true;
    // The indices wait in the array's first 4 x count bytes until the post-load.
    return KFileReadExact(a_pFile, m_ppAnimations, u32Count * 4) ? 1 : 0;
}

int CAnimationDictionary::PostLoad(ESerializationType a_eType)
{
    // A post-load of resolved pointers (the same slots post-loaded again) changes nothing.
    if (a_eType != eSerializationLevel || !m_ppAnimations || !m_bHoldsIndices)
    {
        return 1;
    }
    m_bHoldsIndices = false;
    std::vector<uint32_t> indices(m_u32Count);
    // Copied out first, because with 8-byte pointers writing slot 0 would overwrite indices 0 and
    // 1 before index 1 is read.
    std::memcpy(indices.data(), m_ppAnimations, size_t(m_u32Count) * 4);
    CAnimationManager* pManager = g_pYellowPages ? g_pYellowPages->GetAnimationManager() : nullptr;
    for (uint32_t i = 0; i < m_u32Count; ++i)
    {
        m_ppAnimations[i] = pManager && indices[i] != c_u32None ? pManager->GetAnimation(indices[i]) : nullptr;
    }
    return 1;
}
