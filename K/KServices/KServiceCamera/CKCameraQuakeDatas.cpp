// The quake data: its curves and the messages that start and stop a quake.
#include "K/KServices/KServiceCamera/CKCameraQuakeDatas.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/KError.h"

// Holds the curves of a camera quake, evaluates them at a given time and turns two messages into
// calls on the camera service. Load reads both key arrays and the scale into locals through
// ReadKeys, then swaps them in, and Save writes the same layout back. The two Compute methods
// share one lookup that scans keys from the front, so the keys must stand in ascending time. The
// object owns both arrays, and the service may point at it, so destruction first clears that
// pointer.
K_REGISTER_CLASS(CKCameraQuakeDatas, CKCameraQuakeDatas::c_uClassType, CKCameraQuakeDatas::c_uClassID, 3);

namespace
{
// With keys (0, 2) and (2, 6), time 0.5 skips the first key and stops at the second; the factor is
// 0.25 and the result 3.
float ValueAtTime(CKCameraQuakeDatas::SKey const* a_pKeys, uint32_t a_u32Count, float a_fTime)
{
    for (uint32_t u = 0; u < a_u32Count; ++u)
    {
        CKCameraQuakeDatas::SKey const& rKey = a_pKeys[u];
        if (rKey.m_fTime < a_fTime)
        {
            continue;
        }
        // A time at or before the first key takes that key's value, and the early return keeps u -
        // 1 below from wrapping.
        if (u == 0)
        {
            return rKey.m_fValue;
        }
        CKCameraQuakeDatas::SKey const& rPrevious = a_pKeys[u - 1];
        if (rPrevious.m_fValue == rKey.m_fValue || rPrevious.m_fTime == rKey.m_fTime)
        {
            return rPrevious.m_fValue;
        }
        // The previous key lies strictly before the time and this one at or after it, so the
        // divisor is positive and the factor goes up to 1 at the key itself.
        float const fT = (a_fTime - rPrevious.m_fTime) / (rKey.m_fTime - rPrevious.m_fTime);
        return rPrevious.m_fValue + (rKey.m_fValue - rPrevious.m_fValue) * fT;
    }
    return 0.0f;
}

// A counted key array; false, nothing kept, when the file cannot hold it or
// a key is not finite (an endless last time would never end the quake, a NaN
// would reach the camera).
bool ReadKeys(IKFile* a_pFile, CKCameraQuakeDatas::SKey*& a_rpKeys, uint32_t& a_ru32Count)
{
    // Cleared before anything can fail, so Load may call delete[] on its pointers whichever read
    // went wrong.
    a_rpKeys = nullptr;
    a_ru32Count = 0;
    uint32_t u32Count = 0;
    // The product is taken in 64 bits: a count of 0x20000000 times 8 bytes would wrap to 0 in 32
    // bits and pass. Testing it before the allocation also keeps a bad count from asking for a
    // huge block.
    if (!KFileReadExact(a_pFile, &u32Count, 4) ||
        !KFileHasBytesLeft(a_pFile, uint64_t(u32Count) * sizeof(CKCameraQuakeDatas::SKey)))
    {
        return false;
    }
    // An empty curve is a valid record: the pointer stays null and the count 0.
    if (u32Count == 0)
    {
        return true;
    }
    auto* pKeys = new (std::nothrow) CKCameraQuakeDatas::SKey[u32Count];
    if (!pKeys || !KFileReadExact(a_pFile, pKeys, unsigned(u32Count * sizeof(CKCameraQuakeDatas::SKey))) ||
        !std::all_of(pKeys, pKeys + u32Count, [](CKCameraQuakeDatas::SKey const& a_rKey) {
            return std::isfinite(a_rKey.m_fTime) && std::isfinite(a_rKey.m_fValue);
        }))
    {
        delete[] pKeys;
        return false;
    }
    a_rpKeys = pKeys;
    a_ru32Count = u32Count;
    return true;
}
}  // namespace

CKCameraQuakeDatas::~CKCameraQuakeDatas()
{
    // The service keeps a pointer to the data of its running quake.
    CKSrvCamera* pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    // The pointer is cleared only if it names this object, so a quake running on other data goes
    // on.
    if (pCamera && pCamera->m_pQuakeDatas == this)
    {
        pCamera->m_pQuakeDatas = nullptr;
    }
    Destroy();
}

void CKCameraQuakeDatas::Destroy()
{
    delete[] m_pAmplitudeKeys;
    delete[] m_pFrequencyKeys;
    // Null pointers and zero counts make a second Destroy harmless, which matters because the
    // destructor calls it again after an owner has.
    m_pAmplitudeKeys = nullptr;
    m_pFrequencyKeys = nullptr;
    m_u32NbAmplitudeKeys = 0;
    m_u32NbFrequencyKeys = 0;
}

unsigned CKCameraQuakeDatas::MessageProc(unsigned short a_u16Message, void*)
{
    // 1 reports a message not handled here; the two quake messages return 0 even when there is no
    // service to act on them.
    if (a_u16Message != c_u16MsgQuake && a_u16Message != c_u16MsgStopQuake)
    {
        return 1;
    }
    if (CKSrvCamera* pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr)
    {
        if (a_u16Message == c_u16MsgQuake)
        {
            pCamera->Quake(this);
        }
        else
        {
            pCamera->StopQuake();
        }
    }
    return 0;
}

int CKCameraQuakeDatas::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // Other passes carry nothing for this component, so they succeed without touching the file.
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    SKey* pAmplitude = nullptr;
    SKey* pFrequency = nullptr;
    uint32_t u32NbAmplitude = 0;
    uint32_t u32NbFrequency = 0;
    float fScale = 0.0f;
    // The reads follow the order of the record and stop at the first failure. If the frequency
    // keys or the scale fail, the amplitude array already read is freed below.
    if (!ReadKeys(a_pFile, pAmplitude, u32NbAmplitude) || !ReadKeys(a_pFile, pFrequency, u32NbFrequency) ||
        !KFileReadExact(a_pFile, &fScale, 4) || !std::isfinite(fScale))
    {
        delete[] pAmplitude;
        delete[] pFrequency;
        return K_Err(0, "K_Err: FILE_CORRUPTED");
    }
    // Only a complete record gets here; the arrays of an earlier Load are freed before their
    // pointers are overwritten.
    Destroy();
    m_pAmplitudeKeys = pAmplitude;
    m_u32NbAmplitudeKeys = u32NbAmplitude;
    m_pFrequencyKeys = pFrequency;
    m_u32NbFrequencyKeys = u32NbFrequency;
    m_fAmplitudeScale = fScale;
    return 1;
}

int CKCameraQuakeDatas::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    auto const write = [a_pFile](void const* a_pData, unsigned a_uSize) { return a_pFile->Write(a_pData, a_uSize) == a_uSize; };
    unsigned const uAmplitude = unsigned(m_u32NbAmplitudeKeys * sizeof(SKey));
    unsigned const uFrequency = unsigned(m_u32NbFrequencyKeys * sizeof(SKey));
    // The chain keeps Load's order and stops at the first short write. An empty curve writes its
    // count alone, as its array is null.
    bool const bOk = write(&m_u32NbAmplitudeKeys, 4) && (uAmplitude == 0 || write(m_pAmplitudeKeys, uAmplitude)) &&
                     write(&m_u32NbFrequencyKeys, 4) && (uFrequency == 0 || write(m_pFrequencyKeys, uFrequency)) &&
                     write(&m_fAmplitudeScale, 4);
    return bOk ? 1 : 0;
}

float CKCameraQuakeDatas::ComputeAmplitudeAtTime(float a_fTime) const
{
    return ValueAtTime(m_pAmplitudeKeys, m_u32NbAmplitudeKeys, a_fTime) * m_fAmplitudeScale;
}

float CKCameraQuakeDatas::ComputeFrequencyAtTime(float a_fTime) const
{
    return ValueAtTime(m_pFrequencyKeys, m_u32NbFrequencyKeys, a_fTime);
}

float CKCameraQuakeDatas::GetDuration() const
{
    // Frequency keys beyond this time do not lengthen the quake. At exactly this time the
    // amplitude is still that of the last key; just after it, it is 0.
    return m_u32NbAmplitudeKeys ? m_pAmplitudeKeys[m_u32NbAmplitudeKeys - 1].m_fTime : 0.0f;
}
