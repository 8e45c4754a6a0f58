// Spawn pool parameters: their file form, their transform records and the
// motion built into them.
#include "K/KModules/KGL/Main/CKSpawnPoolParams.h"

#include <cstdlib>

#include "K/KBasic/CMatrix34.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/KRenderFrame.h"

// Evaluates a list of curve-driven steps into a few matrices shared by their users. Load reads
// steps, flags and period, PostLoad then makes the records, and StartTransform sets how many are
// active and raises the running flag. GetNewMatrixData hands out an index, and GetTransformMatrix
// has BuildMatrice rebuild that record when its frame stamp is old. While the motion is stopped or
// the clock paused, a build gives the identity and the record's time stands still. PostLoad clears
// the active count, so starting has to come after it.
K_REGISTER_CLASS(CKSpawnPoolParams, 13, 24, 1);

// Each row is both the axis of a step and the base row of a taper; the index must be 0 to 2, which
// BuildMatrice checks.
float const g_v3TransformUnitAxis[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

namespace
{
// The smallest transform in a file: axis, an empty curve, type, coefficients.
constexpr int64_t c_i64SpawnParamsMinTransform = 4 + 4 + 4 + 12;

void SpawnParamsIdentity(CMatrix34* a_pMatrix)
{
    if (a_pMatrix)
    {
        LwMatrixSetIdentity(a_pMatrix);
    }
}
}  // namespace

bool CSpawnTransform::Load(IKFile* a_pFile)
{
    // The chain ends at the first failed read and leaves the earlier fields changed. Save must
    // keep the same order.
    return KFileReadExact(a_pFile, &m_ui32Axis, 4) && m_Curve.Load(a_pFile) == 1 &&
           KFileReadExact(a_pFile, &m_ui32Type, 4) && KFileReadExact(a_pFile, m_afCoefficients, 12);
}

bool CSpawnTransform::Save(IKFile* a_pFile) const
{
    return a_pFile->Write(&m_ui32Axis, 4) == 4 && m_Curve.Save(a_pFile) == 1 && a_pFile->Write(&m_ui32Type, 4) == 4 &&
           a_pFile->Write(m_afCoefficients, 12) == 12;
}

// Steps hold curve objects and need new[], while records need calloc because AddNewMatrixData
// grows them with realloc. The sizes 2 and 1 match the header's capacities.
CKSpawnPoolParams::CKSpawnPoolParams()
    : m_pTransforms(new CSpawnTransform[2]),
      m_pMatrixData(static_cast<SMatrixDataTransform*>(std::calloc(1, sizeof(SMatrixDataTransform))))
{
}

CKSpawnPoolParams::~CKSpawnPoolParams()
{
    Destroy();
}

void CKSpawnPoolParams::Destroy()
{
    delete[] m_pTransforms;
    m_pTransforms = nullptr;
    m_ui32TransformsCapacity = m_ui32NbTransforms = 0;
    // The matrices are reached through the record array, so they have to go before it is freed.
    DestroyAllMatrixDataTransform();
    std::free(m_pMatrixData);
    m_pMatrixData = nullptr;
    m_ui32MatrixDataCapacity = 0;
}

int CKSpawnPoolParams::RecursiveRegistration(ESerializationType a_eType)
{
    IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr;
    if (a_eType == eSerializationLevel && pSaving)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    return 1;
}

int CKSpawnPoolParams::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    uint32_t u32Count = 0;
    // A step takes at least 24 bytes, so 48 bytes left admit a count of 2 and 47 only 1. This
    // holds before the count sizes an allocation.
    if (!KFileReadExact(a_pFile, &m_ui32ParamsWord, 4) || !KFileReadExact(a_pFile, &m_fMaxDistanceSq, 4) ||
        !KFileReadExact(a_pFile, &u32Count, 4) ||
        KFileBytesLeft(a_pFile) / c_i64SpawnParamsMinTransform < int64_t(u32Count))
    {
        return 0;
    }
    // A large enough array is reused. The null test covers a load after Destroy, where a count of
    // 0 would not exceed the capacity of 0.
    if (u32Count > m_ui32TransformsCapacity || !m_pTransforms)
    {
        delete[] m_pTransforms;
        m_pTransforms = new CSpawnTransform[u32Count];
        m_ui32TransformsCapacity = u32Count;
    }
    m_ui32NbTransforms = 0;
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        m_pTransforms[i] = CSpawnTransform();
        if (!m_pTransforms[i].Load(a_pFile))
        {
            return 0;
        }
        // Counts just the steps read whole: if the third of three fails, two remain usable.
        m_ui32NbTransforms = i + 1;
    }
    return KFileReadExact(a_pFile, &m_ui32ParamsFlags, 4) && KFileReadExact(a_pFile, &m_fPeriod, 4) ? 1 : 0;
}

int CKSpawnPoolParams::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    bool bOk = a_pFile->Write(&m_ui32ParamsWord, 4) == 4 && a_pFile->Write(&m_fMaxDistanceSq, 4) == 4 &&
               a_pFile->Write(&m_ui32NbTransforms, 4) == 4;
    for (uint32_t i = 0; bOk && i < m_ui32NbTransforms; ++i)
    {
        bOk = m_pTransforms[i].Save(a_pFile);
    }
    return bOk && a_pFile->Write(&m_ui32ParamsFlags, 4) == 4 && a_pFile->Write(&m_fPeriod, 4) == 4 ? 1 : 0;
}

int CKSpawnPoolParams::PostLoad(ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Records of an earlier call go first, so repeated calls do not pile them up.
    DestroyAllMatrixDataTransform();
    if (!m_pMatrixData)
    {
        m_pMatrixData = static_cast<SMatrixDataTransform*>(std::calloc(1, sizeof(SMatrixDataTransform)));
        m_ui32MatrixDataCapacity = m_pMatrixData ? 1 : 0;
    }
    m_ui32NextMatrixData = 0;
    if (m_ui32ParamsFlags & eFlagCreateRecords)
    {
        if (m_ui32ParamsFlags & eFlagOneRecord)
        {
            AddNewMatrixData();
        }
        else
        {
            CreateAllMatrixDataTransform();
        }
    }
    // AddNewMatrixData counted each new record as active, so this reset has to follow the
    // creation.
    m_ui32NbActiveMatrixData = 0;  // nothing runs until started
    return 1;
}

uint32_t CKSpawnPoolParams::GetNewMatrixData()
{
    if (m_ui32ParamsFlags & eFlagOneRecord)
    {
        return 0;
    }
    // Turns run over the active records: two give 0, 1, 0. With none active the answer stays 0,
    // which may name no record, hence the check before the time is written.
    uint32_t u32Index = m_ui32NextMatrixData >= m_ui32NbActiveMatrixData ? 0 : m_ui32NextMatrixData;
    if (u32Index < m_ui32NbMatrixData)
    {
        // A draw of 13107 with period 2.0 gives time 0.4. Anyone already using this record jumps
        // to the new time too.
        m_pMatrixData[u32Index].m_fTime = m_fPeriod * float(KRand() & 0xFFFFu) / 65535.0f;
    }
    m_ui32NextMatrixData = u32Index + 1;
    return u32Index;
}

CMatrix34 const* CKSpawnPoolParams::GetTransformMatrix(uint32_t a_u32Index)
{
    if (a_u32Index >= m_ui32NbMatrixData)
    {
        return nullptr;
    }
    SMatrixDataTransform& r = m_pMatrixData[a_u32Index];
    // An idle build sets no stamp, so a stopped or paused record comes through here on each call
    // and can start moving within the same frame.
    if (r.m_ui16LastBuildFrame != g_ui16ThisRenderFrame)
    {
        CTimeManager* pTimes = g_pYellowPages ? g_pYellowPages->GetTimeManager() : nullptr;
        BuildMatrice(a_u32Index, pTimes ? pTimes->GetTime() : nullptr);
    }
    return r.m_pMatrix;
}

void CKSpawnPoolParams::BuildMatrice(uint32_t a_u32Index, IKTime* a_pTime)
{
    if (a_u32Index >= m_ui32NbMatrixData || !m_pMatrixData[a_u32Index].m_pMatrix)
    {
        return;
    }
    SMatrixDataTransform& r = m_pMatrixData[a_u32Index];
    CMatrix34& m = *r.m_pMatrix;
    // Comes before the early return, so an idle record shows the identity and not its last motion.
    LwMatrixSetIdentity(&m);
    if (!a_pTime || a_pTime->GetState() != IKTime::eRunning || !(m_ui32ParamsFlags & eFlagRunning))
    {
        return;
    }
    // A period that is not positive has no position in it: the curves' start.
    float const fX = m_fPeriod > 0.0f ? r.m_fTime / m_fPeriod : 0.0f;
    // Steps build on one another in array order, all sampled at the same position: time 0.5 in a
    // period of 2.0 reads the curves at 0.25.
    for (uint32_t i = 0; i < m_ui32NbTransforms; ++i)
    {
        CSpawnTransform const& t = m_pTransforms[i];
        if (t.m_ui32Axis > 2)
        {
            continue;
        }
        float const* pfAxis = g_v3TransformUnitAxis[t.m_ui32Axis];
        CVector3 const vAxis(pfAxis[0], pfAxis[1], pfAxis[2]);
        float const fValue = t.m_Curve.GetLinearInterpolatedValue(fX);
        switch (t.m_ui32Type)
        {
        case CSpawnTransform::eRotate:
            m.Rotate(vAxis, fValue);
            break;
        case CSpawnTransform::eScale:
        {
            float afScale[3] = {1.0f, 1.0f, 1.0f};
            afScale[t.m_ui32Axis] *= fValue;
            m.Scale(CVector3(afScale[0], afScale[1], afScale[2]));
            break;
        }
        case CSpawnTransform::eTranslate:
            (&m.pos.x)[t.m_ui32Axis] += fValue;
            // The position was written directly, so the matrix must stop claiming to be the
            // identity, or matrix code may skip it.
            m.flags &= ~uint32_t(lwMATRIXINTERNALIDENTITY);
            break;
        case CSpawnTransform::eTaper:
        {
            CMatrix34 mTaper;
            LwMatrixSetIdentity(&mTaper);
            LwV3d* apRows[3] = {&mTaper.right, &mTaper.up, &mTaper.at};
            LwV3d& rRow = *apRows[t.m_ui32Axis];
            // The axis row is bent by the coefficients times the curve: axis 0, coefficients 0.1,
            // 0.2, -0.05 and value 30 give the row 4, 6, -1.5.
            rRow.x = pfAxis[0] + t.m_afCoefficients[0] * fValue;
            rRow.y = pfAxis[1] + t.m_afCoefficients[1] * fValue;
            rRow.z = pfAxis[2] + t.m_afCoefficients[2] * fValue;
            mTaper.flags = 0;
            m.Transform(mTaper);
            break;
        }
        default:
            break;  // a type the motion does not know is no step
        }
    }
    // The matrix above used the time before this advance. Passing the period restarts at 0 and
    // drops the remainder: with period 1 and delta 0.1, 0.75 goes to 0.95, then 1.15 becomes 0.
    float const fNext = r.m_fTime + 2.0f * a_pTime->GetDelta(IKTime::ePlay);
    r.m_fTime = fNext > m_fPeriod ? 0.0f : fNext;
    r.m_ui16LastBuildFrame = g_ui16ThisRenderFrame;
}

void CKSpawnPoolParams::StartTransform()
{
    // A shared record stays the sole active one even if more were added.
    if (m_ui32ParamsFlags & eFlagOneRecord)
    {
        if (m_ui32NbMatrixData > 0)
        {
            SpawnParamsIdentity(m_pMatrixData[0].m_pMatrix);
        }
        m_ui32NbActiveMatrixData = m_ui32NbMatrixData > 0 ? 1 : 0;
    }
    else
    {
        m_ui32NbActiveMatrixData = m_ui32NbMatrixData;
    }
    m_ui32ParamsFlags |= eFlagRunning;
}

void CKSpawnPoolParams::StopTransform()
{
    // The active count is kept, so GetNewMatrixData goes on handing out the same indices after a
    // stop.
    m_ui32ParamsFlags &= ~uint32_t(eFlagRunning);
    for (uint32_t i = 0; i < m_ui32NbActiveMatrixData && i < m_ui32NbMatrixData; ++i)
    {
        SpawnParamsIdentity(m_pMatrixData[i].m_pMatrix);
    }
}

void CKSpawnPoolParams::SetAutoUpdatable(bool a_bOn)
{
    m_ui32ParamsFlags = (m_ui32ParamsFlags & ~uint32_t(eFlagAutoUpdatable)) | (a_bOn ? eFlagAutoUpdatable : 0u);
    bool const bRunning = (m_ui32ParamsFlags & eFlagRunning) != 0;
    // Acts just on a change: a motion already running is not started again.
    if (a_bOn && !bRunning)
    {
        StartTransform();
    }
    else if (!a_bOn && bRunning)
    {
        StopTransform();
    }
}

CMatrix34* CKSpawnPoolParams::AddNewMatrixData()
{
    if (m_ui32NbMatrixData >= m_ui32MatrixDataCapacity || !m_pMatrixData)
    {
        uint32_t const u32Capacity = m_ui32NbMatrixData + 1;
        // The result goes to its own pointer so that a failed realloc keeps the old array. Growth
        // may move the records, but the matrices are separate objects and their pointers stay
        // valid.
        auto* pGrown = static_cast<SMatrixDataTransform*>(
            std::realloc(m_pMatrixData, size_t(u32Capacity) * sizeof(SMatrixDataTransform)));
        if (!pGrown)
        {
            return nullptr;
        }
        m_pMatrixData = pGrown;
        m_ui32MatrixDataCapacity = u32Capacity;
    }
    CMatrix34* pMatrix = CMatrix34::CreateMatrix();
    if (!pMatrix)
    {
        return nullptr;
    }
    m_pMatrixData[m_ui32NbMatrixData++] = SMatrixDataTransform{pMatrix, 0.0f, 0xFFFF};
    ++m_ui32NbActiveMatrixData;
    return pMatrix;
}

void CKSpawnPoolParams::CreateAllMatrixDataTransform()
{
    for (uint32_t i = 0; i < c_u32Records; ++i)
    {
        AddNewMatrixData();
    }
}

void CKSpawnPoolParams::RemoveMatrixData()
{
    if (m_ui32NbMatrixData == 0)
    {
        return;
    }
    CMatrix34::DestroyMatrix(m_pMatrixData[0].m_pMatrix);
    // The last record fills the gap and so changes its index to 0: A, B, C becomes C, B.
    m_pMatrixData[0] = m_pMatrixData[m_ui32NbMatrixData - 1];
    --m_ui32NbMatrixData;
    if (m_ui32NbActiveMatrixData > 0)
    {
        --m_ui32NbActiveMatrixData;
    }
}

void CKSpawnPoolParams::DestroyAllMatrixDataTransform()
{
    while (m_ui32NbMatrixData > 0)
    {
        RemoveMatrixData();
    }
    m_ui32NbActiveMatrixData = 0;
    m_ui32NextMatrixData = 0;
}
