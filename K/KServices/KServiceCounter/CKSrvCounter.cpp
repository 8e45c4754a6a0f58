// The counter service: its two lists, start and restart, and the frame step
// of running time counters.
#include "K/KServices/KServiceCounter/CKSrvCounter.h"

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KServices/KServiceCounter/CKCounters.h"

// Keeps the level's integer and time counters in two arrays of pointers and moves the running time
// counters on at each update. Load replaces both lists, Start then initialises the counters in
// them, and Update hands the game time step to Advance. The service owns the arrays but not the
// counters, and since entries may be null, each walk tests them.
K_REGISTER_CLASS(CKSrvCounter, CKSrvCounter::c_uClassType, CKSrvCounter::c_uClassID, 1);

namespace
{
// A counted list of references read as one block, each null or of the kind.
template <class T>
bool ReadList(IKFile* a_pFile, T**& a_ppList, uint32_t& a_u32Count)
{
    uint32_t u32Count = 0;
    // The count comes from the file, so it must pass KReferencesFit before it sizes an allocation.
    if (!KFileReadExact(a_pFile, &u32Count, 4) || !KReferencesFit(a_pFile, u32Count))
    {
        return false;
    }
    if (!u32Count)
    {
        return true;
    }
    auto** ppObjects = new IKSerializable*[u32Count];
    bool bOk = KReadReferences(a_pFile, ppObjects, u32Count);
    // Zero-filled, so if a later reference fails, the remaining entries are null and the list can
    // still be walked and freed.
    a_ppList = new T*[u32Count]();
    a_u32Count = u32Count;
    for (uint32_t i = 0; bOk && i < u32Count; ++i)
    {
        a_ppList[i] = KReferenceOfKind<T>(ppObjects[i], T::c_uIdent);
        // A null reference is accepted, but an object of another kind fails the load.
        bOk = a_ppList[i] != nullptr || ppObjects[i] == nullptr;
    }
    delete[] ppObjects;
    return bOk;
}

template <class T>
bool WriteList(IKFile* a_pFile, T** a_ppList, uint32_t a_u32Count)
{
    // The count includes null entries, and a reference is written for each of them, so the reader
    // finds as many as it expects.
    a_pFile->Write(&a_u32Count, 4);
    for (uint32_t i = 0; i < a_u32Count; ++i)
    {
        if (!KWriteReference(a_pFile, a_ppList[i]))
        {
            return false;
        }
    }
    return true;
}
}  // namespace

CKSrvCounter::CKSrvCounter()
{
    if (g_pYellowPages)
    {
        g_pYellowPages->SetServiceCounter(this);
    }
}

CKSrvCounter::~CKSrvCounter()
{
    Destroy();
    // Withdraws only its own registration, so a service registered later stays in place.
    if (g_pYellowPages && g_pYellowPages->GetServiceCounter() == this)
    {
        g_pYellowPages->SetServiceCounter(nullptr);
    }
}

void CKSrvCounter::Destroy()
{
    // Frees the pointer arrays only. Clearing pointers and counts makes a second call harmless, as
    // when the destructor follows an explicit Destroy.
    delete[] m_ppIntegers;
    m_ppIntegers = nullptr;
    m_u32IntegerCount = 0;
    delete[] m_ppTimes;
    m_ppTimes = nullptr;
    m_u32TimeCount = 0;
}

int CKSrvCounter::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return WriteList(a_pFile, m_ppIntegers, m_u32IntegerCount) && WriteList(a_pFile, m_ppTimes, m_u32TimeCount)
               ? 1
               : 0;
}

int CKSrvCounter::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Drops the old lists first, because ReadList overwrites the pointer without freeing it and
    // leaves it untouched for an empty list.
    Destroy();
    return ReadList(a_pFile, m_ppIntegers, m_u32IntegerCount) && ReadList(a_pFile, m_ppTimes, m_u32TimeCount) ? 1
                                                                                                             : 0;
}

void CKSrvCounter::Start()
{
    for (uint32_t i = 0; i < m_u32IntegerCount; ++i)
    {
        if (m_ppIntegers[i])
        {
            m_ppIntegers[i]->Init();
        }
    }
    for (uint32_t i = 0; i < m_u32TimeCount; ++i)
    {
        if (m_ppTimes[i])
        {
            m_ppTimes[i]->Init();
        }
    }
}

// Resets and stops the time counters; integer counters keep their value and loops.
void CKSrvCounter::Restart()
{
    for (uint32_t i = 0; i < m_u32TimeCount; ++i)
    {
        if (m_ppTimes[i])
        {
            m_ppTimes[i]->Init();
        }
    }
}

void CKSrvCounter::Update(IKTime* a_pTime)
{
    // Without a clock the step is 0, and running counters still get their Advance call.
    float const fStep = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    for (uint32_t i = 0; i < m_u32TimeCount; ++i)
    {
        if (m_ppTimes[i] && m_ppTimes[i]->IsRunning())
        {
            m_ppTimes[i]->Advance(fStep);
        }
    }
}
