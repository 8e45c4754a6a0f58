// Fog boxes: their file form, their pool of subs and the mirror entities
// that show the taken ones.
#include "K/KModules/KGL/SceneGraph/NodeFx/CFogBoxNodeFx.h"

#include <cmath>
#include <cstring>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/KGlobal.h"

// Manages a pool of subs, each with a matrix, an owner and a value, of which the first
// m_ui32SubsInUse are taken. Load builds the pool and the particle tables, and PostLoad then
// derives the bounding radius and clears the owners. InternSwitchOn takes a sub for an owner and
// has ExternSwitchOn spawn a mirror entity, whose place in m_Entities serves as the index of its
// sub. Destroy despawns the entities before FreeFog releases the pool they read from.
K_REGISTER_CLASS(CFogBoxNodeFx, 11, 26, 1);

namespace
{
constexpr float c_fFogPi = 3.14159265358979f;

// Reads a_uCount records of a_uSize bytes, keeping the first a_uKeep in
// a_pOut; false when the file holds fewer.
bool FogReadKeepingFirst(IKFile* a_pFile, void* a_pOut, uint32_t a_uCount, uint32_t a_uKeep, unsigned a_uSize)
{
    // Checked in 64 bits before anything is read, so a huge count fails here instead of wrapping
    // to a small size.
    if (uint64_t(KFileBytesLeft(a_pFile)) < uint64_t(a_uCount) * a_uSize)
    {
        return false;
    }
    uint32_t const uKept = a_uCount < a_uKeep ? a_uCount : a_uKeep;
    if (!KFileReadExact(a_pFile, a_pOut, uKept * a_uSize))
    {
        return false;
    }
    // Limits a_uSize to 64 bytes; the callers pass 8 and 16.
    uint8_t au8Skip[64];
    for (uint32_t i = uKept; i < a_uCount; ++i)
    {
        if (!KFileReadExact(a_pFile, au8Skip, a_uSize))
        {
            return false;
        }
    }
    return true;
}

// Lets Load compare a count from the file with the bytes left before it allocates memory for that
// count.
bool FogFits(IKFile* a_pFile, uint64_t a_u64Bytes)
{
    return uint64_t(KFileBytesLeft(a_pFile)) >= a_u64Bytes;
}

// Maps 0 to 1 and 65535 to -1, using the low 16 bits of one draw.
float FogRandomSigned()
{
    return 1.0f - 2.0f * float(KRand() & 0xFFFFu) / 65535.0f;
}
}  // namespace

CFogBoxNodeFx::~CFogBoxNodeFx()
{
    // Only forgets the pointers; despawning the entities is done in Destroy.
    m_Entities.clear();
    FreeFog();
}

// Leaves an empty pool with a null pointer and zero counts, so a second call finds nothing to
// release. The matrices are released one by one because each came from its own CreateMatrix call.
void CFogBoxNodeFx::FreeFog()
{
    for (uint32_t i = 0; m_pSubs && i < m_ui32SubCount; ++i)
    {
        if (m_pSubs[i].m_pMatrix)
        {
            CMatrix34::DestroyMatrix(m_pSubs[i].m_pMatrix);
        }
    }
    delete[] m_pSubs;
    m_pSubs = nullptr;
    m_ui32SubCount = 0;
    m_ui32SubsInUse = 0;
    m_Particles.clear();
    m_Rotations.clear();
    m_Angles.clear();
    m_Radii.clear();
}

void CFogBoxNodeFx::Destroy()
{
    CNode::Destroy();
    // The entities' components read this node every frame: they go with it.
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    for (qCSpawnable* pEntity : m_Entities)
    {
        // A slot may be null after RemoveEntity.
        if (pEntity && pHost)
        {
            pHost->DespawnMirrorEntity(pEntity, true);
        }
    }
    m_Entities.clear();
    FreeFog();
}

// Returns 0 for the two messages it handles and 1 for others. Both set the second level to 1; they
// differ in whether the first becomes the reference level or 0.
unsigned CFogBoxNodeFx::MessageProc(unsigned short a_u16Id, void*)
{
    switch (a_u16Id)
    {
    case 0x1A00:
        m_afLevel[1] = 1.0f;
        m_afLevel[0] = m_fReferenceLevel;
        return 0;
    case 0x1A01:
        m_afLevel[0] = 0.0f;
        m_afLevel[1] = 1.0f;
        return 0;
    default:
        return 1;
    }
}

// ---- File form ----

int CFogBoxNodeFx::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // A node loaded a second time would otherwise lose its old pool and matrices.
    FreeFog();
    if (CNode::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    // Other types carry the node part alone, so the node ends up with an empty pool and still
    // succeeds.
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    uint32_t u32InUse = 0, u32Count = 0;
    // Each sub is a matrix of 64 bytes in the file, so 1000 subs need 64000 bytes left before the
    // pool is allocated.
    if (!KFileReadExact(a_pFile, &u32InUse, 4) || !KFileReadExact(a_pFile, &u32Count, 4) ||
        !FogFits(a_pFile, uint64_t(u32Count) * 64))
    {
        return 0;
    }
    m_pSubs = u32Count ? new (std::nothrow) SSub[u32Count] : nullptr;
    if (u32Count && !m_pSubs)
    {
        return 0;
    }
    // Set before the matrices are made, because FreeFog walks m_ui32SubCount subs when one of them
    // fails.
    m_ui32SubCount = u32Count;
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        m_pSubs[i].m_pMatrix = CMatrix34::CreateMatrix();
        if (!m_pSubs[i].m_pMatrix || m_pSubs[i].m_pMatrix->LoadMatrix(a_pFile) != 1)
        {
            FreeFog();
            return 0;
        }
    }
    // A count above the pool would take subs that do not exist.
    m_ui32SubsInUse = u32InUse < u32Count ? u32InUse : u32Count;
    a_pFile->ReadTexture(m_pTexture, false);
    uint32_t u32Uvs = 0, u32Keys = 0;
    // Reads in file order and stops at the first failure. Save writes the same order, so a field
    // added here has to be added there too.
    bool bOk = KFileReadExact(a_pFile, &m_ui8Distribution, 1) && KFileReadExact(a_pFile, &m_ui8SettingByte, 1) &&
               KFileReadExact(a_pFile, m_au8Grid, 3) && KFileReadExact(a_pFile, &m_ui32ParticlesPerSub, 4) &&
               KFileReadExact(a_pFile, &m_ui32ParticleCount, 4) && KFileReadExact(a_pFile, &m_ui32SettingWord1, 4) &&
               KFileReadExact(a_pFile, &m_vHalfExtents, 12) && KFileReadExact(a_pFile, &m_ui32SettingWord2, 4) &&
               KFileReadExact(a_pFile, &u32Uvs, 4) && FogReadKeepingFirst(a_pFile, m_afUvs, u32Uvs, c_u32UvCount, 8) &&
               KFileReadExact(a_pFile, &m_ui8AnimColumns, 1) && KFileReadExact(a_pFile, &m_ui8AnimRows, 1) &&
               KFileReadExact(a_pFile, &m_ui32SettingWord3, 4) && KFileReadExact(a_pFile, &u32Keys, 4) &&
               FogReadKeepingFirst(a_pFile, m_aColorKeys, u32Keys, c_u32ColorKeyCount, 16);
    // Widened so that the count times 28 cannot wrap; the size is checked against the file before
    // the tables grow.
    uint64_t const u64Particles = m_ui32ParticleCount;
    if (bOk && m_ui8Distribution != 1)
    {
        bOk = FogFits(a_pFile, u64Particles * 28);
        if (bOk)
        {
            m_Particles.resize(m_ui32ParticleCount);
            bOk = KFileReadExact(a_pFile, m_Particles.data(), unsigned(u64Particles * 28));
        }
    }
    // These ranges lie between the two particle forms: the 28-byte records come before them, the
    // angles and radii of distribution 1 after them.
    bOk = bOk && KFileReadExact(a_pFile, m_afDistance, 8) && KFileReadExact(a_pFile, m_afSecondRotation, 8) &&
          KFileReadExact(a_pFile, m_afFirstRotation, 8);
    if (bOk && m_ui8Distribution == 1)
    {
        // Eight bytes a particle: four for the angle and four for the radius, with all the angles
        // stored first.
        bOk = FogFits(a_pFile, u64Particles * 8);
        if (bOk)
        {
            m_Angles.resize(m_ui32ParticleCount);
            m_Radii.resize(m_ui32ParticleCount);
            bOk = KFileReadExact(a_pFile, m_Angles.data(), unsigned(u64Particles * 4)) &&
                  KFileReadExact(a_pFile, m_Radii.data(), unsigned(u64Particles * 4));
        }
    }
    bOk = bOk && KFileReadExact(a_pFile, m_aui32SettingWords, 12) && KFileReadExact(a_pFile, &m_fReferenceLevel, 4) &&
          KFileReadExact(a_pFile, m_afLevel, 12) && KFileReadExact(a_pFile, m_afParticleSize, 8) &&
          KFileReadExact(a_pFile, &m_fBoundingRadius, 4);
    // Releases the pool and tables on any failed read; plain members keep what was read up to
    // then.
    if (!bOk)
    {
        FreeFog();
        return 0;
    }
    return 1;
}

int CFogBoxNodeFx::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    // Nothing is written for other types, and that counts as success.
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    bool bOk = a_pFile->Write(&m_ui32SubsInUse, 4) == 4 && a_pFile->Write(&m_ui32SubCount, 4) == 4;
    for (uint32_t i = 0; bOk && i < m_ui32SubCount; ++i)
    {
        // A sub without a matrix is written as identity, so the number of 64-byte records still
        // matches the count written above.
        CMatrix34 mIdentity;
        mIdentity.right.x = mIdentity.up.y = mIdentity.at.z = 1.0f;
        CMatrix34 m = m_pSubs[i].m_pMatrix ? *m_pSubs[i].m_pMatrix : mIdentity;
        bOk = a_pFile->Write(&m, 64) == 64;
    }
    if (IKSavingInterfaces* pSaving = a_pFile->m_pSavingInterface; pSaving && bOk)
    {
        pSaving->WriteTexture(a_pFile, m_pTexture);  // what ReadTexture reads back; no texture writes its empty form
    }
    // The tables are written whole with their own sizes as counts, so Load keeps each entry and
    // has none to skip.
    uint32_t const u32Uvs = c_u32UvCount, u32Keys = c_u32ColorKeyCount;
    uint32_t const u32Particles = m_ui32ParticleCount;
    bOk = bOk && a_pFile->Write(&m_ui8Distribution, 1) == 1 && a_pFile->Write(&m_ui8SettingByte, 1) == 1 &&
          a_pFile->Write(m_au8Grid, 3) == 3 && a_pFile->Write(&m_ui32ParticlesPerSub, 4) == 4 &&
          a_pFile->Write(&u32Particles, 4) == 4 && a_pFile->Write(&m_ui32SettingWord1, 4) == 4 &&
          a_pFile->Write(&m_vHalfExtents, 12) == 12 && a_pFile->Write(&m_ui32SettingWord2, 4) == 4 &&
          a_pFile->Write(&u32Uvs, 4) == 4 && a_pFile->Write(m_afUvs, sizeof m_afUvs) == sizeof m_afUvs &&
          a_pFile->Write(&m_ui8AnimColumns, 1) == 1 && a_pFile->Write(&m_ui8AnimRows, 1) == 1 &&
          a_pFile->Write(&m_ui32SettingWord3, 4) == 4 && a_pFile->Write(&u32Keys, 4) == 4 &&
          a_pFile->Write(m_aColorKeys, sizeof m_aColorKeys) == sizeof m_aColorKeys;
    // A table shorter than the count (built in memory) is written padded with zeros.
    auto const writeFloats = [&](std::vector<float> const& a_Table) {
        for (uint32_t i = 0; bOk && i < u32Particles; ++i)
        {
            float const f = i < a_Table.size() ? a_Table[i] : 0.0f;
            bOk = a_pFile->Write(&f, 4) == 4;
        }
    };
    if (m_ui8Distribution != 1)
    {
        for (uint32_t i = 0; bOk && i < u32Particles; ++i)
        {
            SParticle const particle = i < m_Particles.size() ? m_Particles[i] : SParticle{};
            bOk = a_pFile->Write(&particle, 28) == 28;
        }
    }
    bOk = bOk && a_pFile->Write(m_afDistance, 8) == 8 && a_pFile->Write(m_afSecondRotation, 8) == 8 &&
          a_pFile->Write(m_afFirstRotation, 8) == 8;
    // The same split by distribution as in Load; the tables have to sit on the same side of the
    // ranges.
    if (m_ui8Distribution == 1)
    {
        writeFloats(m_Angles);
        writeFloats(m_Radii);
    }
    return bOk && a_pFile->Write(m_aui32SettingWords, 12) == 12 && a_pFile->Write(&m_fReferenceLevel, 4) == 4 &&
                   a_pFile->Write(m_afLevel, 12) == 12 && a_pFile->Write(m_afParticleSize, 8) == 8 &&
                   a_pFile->Write(&m_fBoundingRadius, 4) == 4
               ? 1
               : 0;
}

int CFogBoxNodeFx::PostLoad(ESerializationType a_eType)
{
    int const iResult = CNode::PostLoad(a_eType);
    // Taken after CNode::PostLoad has run.
    m_pGeometry = m_pFirstGeometry;
    float const fHalf = std::sqrt(m_vHalfExtents.x * m_vHalfExtents.x + m_vHalfExtents.y * m_vHalfExtents.y +
                                  m_vHalfExtents.z * m_vHalfExtents.z);
    float const fSize =
        std::sqrt(m_afParticleSize[0] * m_afParticleSize[0] + m_afParticleSize[1] * m_afParticleSize[1]);
    // Replaces the radius read from the file: half the box diagonal plus half the particle
    // diagonal, so a particle centred on a corner still fits. Half extents 3, 4, 12 and size 6 by
    // 8 give 13 + 5 = 18.
    m_fBoundingRadius = fHalf + 0.5f * fSize;
    ReInitializeData();
    if (a_eType == eSerializationLevel)
    {
        for (uint32_t i = 0; i < m_ui32SubCount; ++i)
        {
            m_pSubs[i].m_pOwner = nullptr;
        }
        // With this flag the node starts with no sub taken, whatever the file said; otherwise the
        // count from the file stands.
        if (m_ui32Flags & c_u32ResetSubsFlag)
        {
            m_ui32SubsInUse = 0;
        }
    }
    return iResult;
}

void CFogBoxNodeFx::ReInitializeData()
{
    m_fRestartMarker = -1.0f;
    m_ui8AnimFrame = 0;
}

uint32_t CFogBoxNodeFx::ResetAllDynamicSubs()
{
    for (uint32_t i = 0; i < m_ui32SubCount; ++i)
    {
        m_pSubs[i].m_pOwner = nullptr;
    }
    // Returns the size of the pool, not the number of subs in use, and leaves that number
    // unchanged.
    return m_ui32SubCount;
}

char const* CFogBoxNodeFx::GetModelName() const
{
    return m_pDbgInfo ? m_pDbgInfo->m_szName : "";
}

// ---- Subs and entities ----

CMatrix34* CFogBoxNodeFx::InternSwitchOn(IKSerializable* a_pOwner, float a_fValue)
{
    // An owner that already holds a sub gets the same matrix back with a new value, and no further
    // entity is spawned. The search runs from the last taken sub down, so the latest one wins.
    for (uint32_t i = m_ui32SubsInUse; i-- > 0;)
    {
        if (m_pSubs[i].m_pOwner == a_pOwner)
        {
            m_pSubs[i].m_fValue = a_fValue;
            return m_pSubs[i].m_pMatrix;
        }
    }
    // A full pool gives null, which the caller has to expect.
    if (m_ui32SubsInUse >= m_ui32SubCount)
    {
        return nullptr;
    }
    // The index of the new sub, kept from before the increment to find its block of particles.
    uint32_t const uOld = m_ui32SubsInUse;
    SSub& sub = m_pSubs[m_ui32SubsInUse++];
    sub.m_pOwner = a_pOwner;
    sub.m_fValue = a_fValue;
    if (sub.m_pMatrix)
    {
        *sub.m_pMatrix = CMatrix34();
        // Clears what an earlier use or the file left in the matrix before the entity is spawned
        // from it.
        sub.m_pMatrix->right.x = sub.m_pMatrix->up.y = sub.m_pMatrix->at.z = 1.0f;
        sub.m_pMatrix->flags = 0x00020003;
    }
    if (m_ui8Distribution == 1 && m_ui32ParticlesPerSub)
    {
        uint64_t const uFirst = uint64_t(uOld) * m_ui32ParticlesPerSub;
        uint64_t const uEnd = uint64_t(m_ui32SubsInUse) * m_ui32ParticlesPerSub;
        // Also bounded by both tables, which may be shorter than the pool times the particles per
        // sub.
        for (uint64_t p = uFirst; p < uEnd && p < m_Angles.size() && p < m_Radii.size(); ++p)
        {
            // Spreads the sub's particles evenly over a full turn. With 4 per sub, sub 1 owns
            // particles 4 to 7, at 0, 90, 180 and 270 degrees.
            m_Angles[p] = float(p - uFirst) * 2.0f * c_fFogPi / float(m_ui32ParticlesPerSub);
            // Base plus or minus the spread: distances 10 and 2 give radii from 8 to 12.
            m_Radii[p] = m_afDistance[0] + m_afDistance[1] * FogRandomSigned();
        }
    }
    ExternSwitchOn();
    return sub.m_pMatrix;
}

void CFogBoxNodeFx::ExternSwitchOn()
{
    // The next entity belongs to the sub at the current length of the list, so the list must not
    // grow past the pool.
    size_t const uIndex = m_Entities.size();
    if (uIndex >= m_ui32SubCount || !m_pSubs[uIndex].m_pMatrix)
    {
        return;
    }
    CMatrix34 const& m = *m_pSubs[uIndex].m_pMatrix;
    CreateEntity(CVector3(m.pos), CVector3(m.at));
}

void CFogBoxNodeFx::ExternSwitchOff(uint32_t a_uIndex)
{
    if (a_uIndex >= m_Entities.size())
    {
        return;
    }
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    if (m_Entities[a_uIndex] && pHost)
    {
        pHost->DespawnMirrorEntity(m_Entities[a_uIndex], true);
    }
    // Erasing moves the later entities down by one index.
    m_Entities.erase(m_Entities.begin() + a_uIndex);
}

SKMirrorEntitySettings const* CFogBoxNodeFx::GetMirrorEntitySettings()
{
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    // A lookup needs the host, its bridge settings and a model name that is not empty.
    if (!pHost || !pHost->HasBridgeSettingsGo() || !m_pDbgInfo || !m_pDbgInfo->m_szName[0])
    {
        return nullptr;
    }
    return pHost->GetVfxSettingsFromModelName(m_pDbgInfo->m_szName);
}

void CFogBoxNodeFx::CreateEntity(CVector3 const& a_vPosition, CVector3 const& a_vDirection)
{
    // Kept after the first success; while it is null, each call looks it up again.
    if (!m_pEntitySettings)
    {
        m_pEntitySettings = GetMirrorEntitySettings();
    }
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    if (!m_pEntitySettings || !pHost)
    {
        return;
    }
    SKMirrorEntitySpawnData data;
    // Both pointers lead back to this node, which is why the entities must not outlive it.
    data.m_pSceneLeaf = this;
    data.m_pNodeFx = this;
    data.m_afPosition[0] = a_vPosition.x;
    data.m_afPosition[1] = a_vPosition.y;
    data.m_afPosition[2] = a_vPosition.z;
    data.m_afDirection[0] = a_vDirection.x;
    data.m_afDirection[1] = a_vDirection.y;
    data.m_afDirection[2] = a_vDirection.z;
    m_Entities.push_back(pHost->SpawnMirrorEntity(m_pEntitySettings, data));
}

void CFogBoxNodeFx::RemoveEntity(qCSpawnable const* a_pEntity)
{
    uint32_t const uIndex = GetEntityIndex(a_pEntity);
    if (uIndex != c_u32NoIndex)
    {
        // Clears the slot instead of erasing it, so the entities behind it keep their index and
        // with it their sub. Nothing is despawned here.
        m_Entities[uIndex] = nullptr;
    }
}

uint32_t CFogBoxNodeFx::GetEntityIndex(qCSpawnable const* a_pEntity) const
{
    for (size_t i = 0; i < m_Entities.size(); ++i)
    {
        // The null test keeps a null argument from matching a slot that RemoveEntity has cleared.
        if (a_pEntity && m_Entities[i] == a_pEntity)
        {
            return uint32_t(i);
        }
    }
    return c_u32NoIndex;
}

CVector3 CFogBoxNodeFx::GetEntityPos(qCSpawnable const* a_pEntity) const
{
    uint32_t const uIndex = GetEntityIndex(a_pEntity);
    // An index outside the pool, or a sub without a matrix, gives the default vector.
    return uIndex < m_ui32SubCount && m_pSubs[uIndex].m_pMatrix ? CVector3(m_pSubs[uIndex].m_pMatrix->pos)
                                                                 : CVector3();
}

CVector3 CFogBoxNodeFx::GetEntityDir(qCSpawnable const* a_pEntity) const
{
    uint32_t const uIndex = GetEntityIndex(a_pEntity);
    // The direction is the at row of the matrix, the same row ExternSwitchOn passes at the spawn.
    return uIndex < m_ui32SubCount && m_pSubs[uIndex].m_pMatrix ? CVector3(m_pSubs[uIndex].m_pMatrix->at)
                                                                 : CVector3();
}
