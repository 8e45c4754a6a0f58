// The tanks' registration, the particle store's slot keeping, ageing and
// bounds, its stored form and its device install through the render module.
// No lock: one owner updates a tank at a time, the render module reads it on
// the main thread.
#include "Common/Render/qParticleTank.h"

#include <algorithm>

#include <cstdio>
#include <cstring>

#include "Common/Kernel/qAssertion.h"
#include "Common/Kernel/qTime.h"
#include "Common/Render/qRenderModule.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Serialization/qValueSerialization.h"

qIMPLEMENT_CLASS(qCParticleTank);

qCTLibrary<qCParticleTank> g_oParticleTankLibrary;

namespace qParticleTankImpl
{
constexpr float c_fBig = 3.402823466e+38f;
// A loaded tank never holds more; the same bound as the stored form's reader.
constexpr unsigned int c_uMaxLoadedParticles = 1000000;

void ResetBox(qCBox3& a_roBox)
{
    a_roBox.m_v3Min = qCVec3(c_fBig, c_fBig, c_fBig);
    a_roBox.m_v3Max = qCVec3(-c_fBig, -c_fBig, -c_fBig);
}

void Inflate(qCBox3& a_roBox, float a_f)
{
    a_roBox.m_v3Min -= qCVec3(a_f, a_f, a_f);
    a_roBox.m_v3Max += qCVec3(a_f, a_f, a_f);
}

// qCBox3::Extend's own order of operands, written here so the per-particle loops inline it.
inline void Grow(qCBox3& a_roBox, qCVec3 const& a_v)
{
    a_roBox.m_v3Min = qCVec3(std::min(a_roBox.m_v3Min.m_fX, a_v.m_fX), std::min(a_roBox.m_v3Min.m_fY, a_v.m_fY),
                             std::min(a_roBox.m_v3Min.m_fZ, a_v.m_fZ));
    a_roBox.m_v3Max = qCVec3(std::max(a_roBox.m_v3Max.m_fX, a_v.m_fX), std::max(a_roBox.m_v3Max.m_fY, a_v.m_fY),
                             std::max(a_roBox.m_v3Max.m_fZ, a_v.m_fZ));
}
} // namespace qParticleTankImpl

bool qCParticleTankSprite::Serialize(qISerializer& s)
{
    return s.Serialize(m_uOrientMode, "") && m_v3Pos.Serialize(s, "") && m_v3Speed.Serialize(s, "")
           && m_v3UpAxis.Serialize(s, "") && m_v3SideAxis.Serialize(s, "")
           && qSTSerialize<qCColor>::Serialize(s, m_cColor, "") && m_v2HalfSize.Serialize(s, "")
           && m_v2PivotOffset.Serialize(s, "") && s.Serialize(m_fSizeScale, "") && s.Serialize(m_fLife, "")
           && s.Serialize(m_fLifeTime, "") && s.Serialize(m_fAngle, "") && s.Serialize(m_fAngleSpeed, "")
           && s.Serialize(m_fSubImage, "");
}

void qCParticleTank::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    // Its buffers live on the graphics context, as those of views and mesh buffers.
    g_oParticleTankLibrary.m_eHardwareContext = EHardwareRessourceContext::Graphics;
}

qCResourceRef qCParticleTank::DynamicRef()
{
    return qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCParticleTank>::MetaClass(), false);
}

qCTResourcePtr<qCParticleTank> qCParticleTank::Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest)
{
    qCTResourcePtr<qCParticleTank> pTank;
    g_oParticleTankLibrary.RequestResource(a_roRef, a_roRequest, pTank, nullptr);
    return pTank;
}

bool qCParticleTank::Install()
{
    qIRenderModule* const pModule = qIRenderModule::Get();
    return pModule && pModule->InstallParticleTank(*this);
}

bool qCParticleTank::Uninstall()
{
    qIRenderModule* const pModule = qIRenderModule::Get();
    return !pModule || pModule->UninstallParticleTank(*this);
}

bool qCParticleTank::ReinstallAfterHardwareContextRestored()
{
    if (!InstallResource())
        return false;
    return qIResource::ReinstallAfterHardwareContextRestored();
}

void qCParticleTank::Lock()
{
    qIResource::Lock();
    m_uLockInvalid = 0;
    m_uLockedSlotCountWord = m_uSlotCountWord;
}

void qCParticleTank::Unlock()
{
    if (m_uInstallState != 0)
    {
        InstallResource();
        m_uLockInvalid = 0;
    }
    qIResource::Unlock();
}

void qCParticleTank::EstimateMemorySize(unsigned int& a_ruRam, unsigned int& a_ruVram) const
{
    qIResource::EstimateMemorySize(a_ruRam, a_ruVram);
    a_ruRam += 112u * m_vSprites.GetCapacity();
    if (m_uInstallState != 0)
        a_ruVram += 160u * m_vSprites.GetLength();
}

void qCParticleTank::DumpInfo(qCTString<char>& a_rsOut) const
{
    char ac[32];
    std::snprintf(ac, sizeof(ac), "%u parts", m_vSprites.GetLength());
    a_rsOut = ac;
}

unsigned int qCParticleTank::RequestParticle()
{
    unsigned int const uSlots = m_vSprites.GetLength();
    unsigned int uIndex = uSlots;
    if (m_uLivingCount >= uSlots)
    {
        m_vSprites.AddParam(qCParticleTankSprite());
    }
    else if (m_iCompact != 0)
        uIndex = m_uLivingCount;
    else
    {
        uIndex = 0;
        while (uIndex < uSlots && m_vSprites[uIndex].m_fLife > 0.0f)
            ++uIndex;
        if (uIndex == uSlots)   // a count below the living slots: never write past the array
            m_vSprites.AddParam(qCParticleTankSprite());
    }
    ++m_uLivingCount;
    m_vSprites[uIndex].m_fLife = 1.0f;
    _StampSerial(uIndex);
    return uIndex;
}

bool qCParticleTank::KillParticle(unsigned int a_uIndex)
{
    // Killing a free slot would drop the count below the living slots.
    if (a_uIndex >= m_vSprites.GetLength() || m_vSprites[a_uIndex].m_fLife <= 0.0f || m_uLivingCount == 0)
    {
        qAssertion::Failure(qCAssertParam("qCParticleTank::KillParticle", "not a living particle", __LINE__,
                                          qAssertion::eWarning));
        return false;
    }
    unsigned int const uLast = m_uLivingCount - 1;
    unsigned int uMarked = a_uIndex;
    if (m_iCompact != 0 && uLast < m_vSprites.GetLength())
    {
        if (uLast != a_uIndex)
        {
            std::memcpy(&m_vSprites[a_uIndex], &m_vSprites[uLast], sizeof(qCParticleTankSprite));
            _MoveSerial(uLast, a_uIndex);
        }
        uMarked = uLast;
    }
    m_vSprites[uMarked].m_fLife = 0.0f;
    m_uLivingCount = uLast;
    if (m_uLivingCount != 0)
        return false;
    qParticleTankImpl::ResetBox(m_oBox);
    return true;
}

void qCParticleTank::ClearParticles()
{
    m_vSprites.Clear();
    m_vSerials.Clear();
    m_uLivingCount = 0;
    qParticleTankImpl::ResetBox(m_oBox);
}

void qCParticleTank::_StampSerials(unsigned int a_uStart, unsigned int a_uCount)
{
    if (a_uCount == 0)
        return;
    if (m_vSerials.GetLength() < a_uStart + a_uCount)
        m_vSerials.SetLength(m_vSprites.GetLength() > a_uStart + a_uCount ? m_vSprites.GetLength() : a_uStart + a_uCount,
                             false);
    unsigned int* const p = &m_vSerials[a_uStart];
    for (unsigned int u = 0; u < a_uCount; ++u)
        p[u] = _TakeSerial();
}

void qCParticleTank::AddParticles(qCParticleTank const& a_roOther)
{
    unsigned int const n = a_roOther.m_uLivingCount;
    if (n == 0)
        return;
    unsigned int const uStart = m_uLivingCount;
    m_uLivingCount += n;
    if (m_vSprites.GetLength() < m_uLivingCount)
        m_vSprites.SetLength(m_uLivingCount, true);
    std::memcpy(&m_vSprites[uStart], &a_roOther.m_vSprites[0], n * sizeof(qCParticleTankSprite));
    _StampSerials(uStart, n);
    m_oBox.Extend(a_roOther.m_oBox);
}

void qCParticleTank::AddParticles(qCParticleTank const& a_roOther, qCMatrix4 const& a_roMatrix)
{
    unsigned int const n = a_roOther.m_uLivingCount;
    if (n == 0)
        return;
    unsigned int const uStart = m_uLivingCount;
    m_uLivingCount += n;
    if (m_vSprites.GetLength() < m_uLivingCount)
        m_vSprites.SetLength(m_uLivingCount, true);
    qCParticleTankSprite* const pOut = &m_vSprites[uStart];
    std::memcpy(pOut, &a_roOther.m_vSprites[0], n * sizeof(qCParticleTankSprite));
    _StampSerials(uStart, n);
    for (unsigned int u = 0; u < n; ++u)
    {
        pOut[u].m_v3Pos = a_roMatrix.TransformPoint(pOut[u].m_v3Pos);
        pOut[u].m_v3UpAxis = a_roMatrix.TransformVector(pOut[u].m_v3UpAxis);
        pOut[u].m_v3SideAxis = a_roMatrix.TransformVector(pOut[u].m_v3SideAxis);
    }
    m_oBox.Extend(a_roMatrix, a_roOther.m_oBox);
}

void qCParticleTank::_ComputeParticlesBounds()
{
    qParticleTankImpl::ResetBox(m_oBox);
    if (m_uLivingCount == 0)
        return;
    unsigned int const uSlots = m_vSprites.GetLength();
    if (m_iCompact != 0)
    {
        unsigned int const uEnd = m_uLivingCount < uSlots ? m_uLivingCount : uSlots;
        for (unsigned int u = 0; u < uEnd; ++u)
            qParticleTankImpl::Grow(m_oBox, m_vSprites[u].m_v3Pos);
    }
    else
    {
        unsigned int uSeen = 0;
        for (unsigned int u = 0; u < uSlots && uSeen < m_uLivingCount; ++u)
            if (m_vSprites[u].m_fLife > 0.0f)
            {
                qParticleTankImpl::Grow(m_oBox, m_vSprites[u].m_v3Pos);
                ++uSeen;
            }
    }
    qParticleTankImpl::Inflate(m_oBox, m_fMaxParticleSize);
}

void qCParticleTank::SetMaxParticleSize(float a_fSize)
{
    if (m_uLivingCount != 0 && a_fSize > m_fMaxParticleSize)
        qParticleTankImpl::Inflate(m_oBox, a_fSize - m_fMaxParticleSize);
    m_fMaxParticleSize = a_fSize;
}

void qCParticleTank::DemandReInstantiation()
{
    m_uRebuildCounter = m_uRebuildCounter + 1 == 0xFFFFFFFFu ? 0u : m_uRebuildCounter + 1;
}

void qCParticleTank::UpdateParticlePositionAndLife(qSTime const& a_roTime)
{
    if (m_uLivingCount == 0)
        return;
    float const fDt = a_roTime.m_fDelta;
    float const fKill = fDt + 0.0001f;
    qParticleTankImpl::ResetBox(m_oBox);
    unsigned int const uSlots = m_vSprites.GetLength();
    qCParticleTankSprite* const p = uSlots ? &m_vSprites[0] : nullptr;
    if (m_iCompact != 0)
    {
        if (m_uLivingCount > uSlots)
            m_uLivingCount = uSlots;
        // Downward: the record moved over a dead one was visited already.
        for (unsigned int u = m_uLivingCount; u-- > 0;)
        {
            qCParticleTankSprite& r = p[u];
            // A life that is no number dies too: it would never count down.
            if (!(r.m_fLife > fKill))
            {
                unsigned int const uLast = m_uLivingCount - 1;
                if (uLast != u)
                {
                    std::memcpy(&r, &p[uLast], sizeof(qCParticleTankSprite));
                    _MoveSerial(uLast, u);
                }
                p[uLast].m_fLife = 0.0f;
                m_uLivingCount = uLast;
                continue;
            }
            r.m_fLife -= fDt;
            r.m_fAngle += r.m_fAngleSpeed * fDt;
            r.m_v3Pos += r.m_v3Speed * fDt;
            qParticleTankImpl::Grow(m_oBox, r.m_v3Pos);
        }
    }
    else
    {
        unsigned int const uStartCount = m_uLivingCount;
        unsigned int uSeen = 0;
        // Bounded by the slots too: a count above the living slots must not run past the array.
        for (unsigned int u = 0; u < uSlots && uSeen < uStartCount; ++u)
        {
            qCParticleTankSprite& r = p[u];
            if (r.m_fLife <= 0.0f)
                continue;
            ++uSeen;
            if (!(r.m_fLife > fKill))
            {
                r.m_fLife = 0.0f;
                --m_uLivingCount;
                continue;
            }
            r.m_fLife -= fDt;
            r.m_fAngle += r.m_fAngleSpeed * fDt;
            r.m_v3Pos += r.m_v3Speed * fDt;
            qParticleTankImpl::Grow(m_oBox, r.m_v3Pos);
        }
    }
    if (m_uLivingCount != 0)
        qParticleTankImpl::Inflate(m_oBox, m_fMaxParticleSize);
}

bool qCParticleTank::SerializeParticles(qISerializer& s)
{
    if (s.IsSaving())
    {
        unsigned int uWritten = 0;
        for (unsigned int u = 0; u < m_vSprites.GetLength() && uWritten < m_uLivingCount; ++u)
            if (m_iCompact != 0 || m_vSprites[u].m_fLife > 0.0f)
            {
                if (!m_vSprites[u].Serialize(s))
                    return false;
                ++uWritten;
            }
        return true;
    }
    // Each record is at least 27 fields of at least a byte in any stored form.
    unsigned long long const uLeft = s.GetRemainingInput();
    if (m_uLivingCount > qParticleTankImpl::c_uMaxLoadedParticles || m_uLivingCount > uLeft / 27)
    {
        m_uLivingCount = 0;
        ClearParticles();
        return false;
    }
    unsigned int const uCount = m_uLivingCount;
    m_vSprites.Clear();
    m_vSprites.SetLength(uCount, true);
    unsigned int uKept = 0;
    for (unsigned int u = 0; u < uCount; ++u)
    {
        qCParticleTankSprite oRecord;
        if (!oRecord.Serialize(s))
        {
            m_uLivingCount = uKept;
            m_vSprites.SetLength(uKept, true);
            m_vSerials.Clear();
            _StampSerials(0, uKept);
            _ComputeParticlesBounds();
            return false;
        }
        // A dead or unreadable life is no living particle: keep the invariant.
        if (oRecord.m_fLife > 0.0f)
            std::memcpy(&m_vSprites[uKept++], &oRecord, sizeof(oRecord));
    }
    m_vSprites.SetLength(uKept, true);
    m_uLivingCount = uKept;
    m_vSerials.Clear();
    _StampSerials(0, uKept);
    _ComputeParticlesBounds();
    return true;
}

bool qCParticleTank::Serialize(qISerializer& s)
{
    unsigned int uFormat = 0;
    if (!qIResource::Serialize(s))
        return false;
    if (!(s.Serialize(uFormat, "") && s.Serialize(m_uHeaderWord, "") && s.Serialize(m_fMaxParticleSize, "")
          && s.Serialize(m_iRebuildMode, "") && s.Serialize(m_iCompact, "") && s.Serialize(m_uSlotCountWord, "")
          && s.Serialize(m_uLivingCount, "")))
    {
        if (!s.IsSaving())
            ClearParticles();
        return false;
    }
    return SerializeParticles(s);
}
