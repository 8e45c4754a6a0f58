// The particle node: its file form, its emitter and point list, and the
// mirror entities it asks the host to make, switch and place.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "SceneLib/plugin/prtstd/LpPrtAdv.h"
#include "SceneLib/plugin/prtstd/LpPrtStd.h"
#include "SceneLib/world/LpClump.h"

// Load fills the settings and, for a point list, two arrays of 64 vectors; PostLoad then finds the
// emitter behind the first geometry. ActivateEmitter and AddPointToList lead to CreateEntity,
// which asks the host for one entity per point, or for a single one with other kinds. Slot i of
// m_Entities goes with point i, and the position and direction queries rely on that. A failed
// creation sets m_bCreationFailed, after which activation and new points do nothing.
// UpdateAndExtract sets the time step and can reset the list between frames; Destroy hands the
// entities back to the host.
K_REGISTER_CLASS(CParticlesNodeFx, 11, 19, 1);

// A hidden node returns before the loop, so its whole subtree is skipped with it.
void INodeFx::NodeFxBasicUpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime)
{
    if (IsHidden())
    {
        return;
    }
    if (ExtractGeometries(a_ppAccumulators, a_pTime))
    {
        // The frame stamp moves only when geometry was extracted; children that draw do not count
        // for this node.
        m_ui16LastRenderFrame = g_ui16ThisRenderFrame;
    }
    // The link is read after the child's own update, so a child must still be linked here when its
    // update returns.
    for (CSGLeaf* pChild = m_pFirstChild; pChild; pChild = pChild->m_pNext)
    {
        pChild->UpdateAndExtract(a_ppAccumulators, a_pTime);
    }
}

namespace
{
// The matrix rows are the images of the local axes. With at = (1, 0, 0) and pos = (10, 0, 0), the
// point (0, 0, 3) becomes (13, 0, 0).
CVector3 ParticlesTransformPoint(LwMatrix const& a_m, CVector3 const& a_v)
{
    return CVector3(a_m.right.x * a_v.x + a_m.up.x * a_v.y + a_m.at.x * a_v.z + a_m.pos.x,
                    a_m.right.y * a_v.x + a_m.up.y * a_v.y + a_m.at.y * a_v.z + a_m.pos.y,
                    a_m.right.z * a_v.x + a_m.up.z * a_v.y + a_m.at.z * a_v.z + a_m.pos.z);
}

// Directions leave out the translation. The result is not normalised, so a scaled matrix also
// scales the direction.
CVector3 ParticlesRotateVector(LwMatrix const& a_m, CVector3 const& a_v)
{
    return CVector3(a_m.right.x * a_v.x + a_m.up.x * a_v.y + a_m.at.x * a_v.z,
                    a_m.right.y * a_v.x + a_m.up.y * a_v.y + a_m.at.y * a_v.z,
                    a_m.right.z * a_v.x + a_m.up.z * a_v.y + a_m.at.z * a_v.z);
}

// Does nothing for a null entity, as RemoveEntity leaves behind, or when there is no host.
void ParticlesActivate(qCSpawnable* a_pEntity, bool a_bOn)
{
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    if (a_pEntity && pHost)
    {
        pHost->ActivateFxEntity(a_pEntity, a_bOn);
    }
}

// A counted array of 64 vectors, zeroed.
CVector3* ParticlesNewPoints()
{
    // Gives null instead of throwing when memory runs out, so callers must test the result. The
    // arrays are released with delete[] in FreePoints.
    return new (std::nothrow) CVector3[CParticlesNodeFx::c_uMaxPoints];
}
}  // namespace

// Listed entities are dropped here without a despawn, so a node that has spawned any needs Destroy
// first.
CParticlesNodeFx::~CParticlesNodeFx()
{
    m_Entities.clear();
    FreePoints();
}

// Both arrays go together and become null, so a second call is harmless and a non-null position
// array implies a direction array.
void CParticlesNodeFx::FreePoints()
{
    delete[] m_pPointPositions;
    delete[] m_pPointDirections;
    m_pPointPositions = nullptr;
    m_pPointDirections = nullptr;
}

void CParticlesNodeFx::Destroy()
{
    CNode::Destroy();
    // The emitter and its list property live inside the atomic of the geometry, so the node only
    // forgets them and frees nothing.
    m_pEmitter = nullptr;
    m_pPointListProperty = nullptr;
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    for (qCSpawnable* pEntity : m_Entities)
    {
        // Slots emptied by RemoveEntity are null and must not reach the host.
        if (pEntity && pHost)
        {
            pHost->DespawnMirrorEntity(pEntity, true);
        }
    }
    m_Entities.clear();
    // With the cached settings gone, the next activation looks them up again.
    m_pEntitySettings = nullptr;
    FreePoints();
}

// ---- File form ----

int CParticlesNodeFx::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // A node may be loaded again: the old arrays go first, so a failure at any later step leaves
    // no points from the earlier load.
    FreePoints();
    if (CNode::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    m_avUnused[0] = m_avUnused[1] = CVector3();
    if (!KFileReadExact(a_pFile, &m_ui8PointCount, 1) || !KFileReadExact(a_pFile, &m_ui8SettingByte, 1) ||
        !KFileReadExact(a_pFile, &m_ui32SettingWord1, 4) || !KFileReadExact(a_pFile, &m_ui32SettingWord2, 4))
    {
        return 0;
    }
    // At least two bytes must remain before the string is read, matching the 16-bit length that
    // Save writes ahead of the name.
    if (KFileBytesLeft(a_pFile) < 2 || a_pFile->ReadString(m_szModelName, c_uModelNameSize) == 0 ||
        !KFileReadExact(a_pFile, &m_ui32EmitterKind, 4))
    {
        return 0;
    }
    // A count above the arrays' 64 would index past them.
    m_ui8PointCount = m_ui8PointCount > c_uMaxPoints ? uint8_t(c_uMaxPoints) : m_ui8PointCount;
    // Other kinds end here, with no arrays and with the first count kept.
    if (m_ui32EmitterKind != c_u32PointListKind)
    {
        return 1;
    }
    uint8_t au8Header[16];
    uint8_t au8Words[16];
    // The whole block is checked before anything is allocated: 16 + 1 + 16 + 2 * 768 = 1569 bytes,
    // where 768 is 64 vectors of 12 bytes. The arrays are stored at full size whatever the count.
    if (KFileBytesLeft(a_pFile) < 16 + 1 + 16 + 2 * 768)
    {
        return 0;
    }
    m_pPointPositions = ParticlesNewPoints();
    m_pPointDirections = ParticlesNewPoints();
    if (!m_pPointPositions || !m_pPointDirections || !KFileReadExact(a_pFile, au8Header, 16) ||
        !KFileReadExact(a_pFile, &m_ui8PointCount, 1) || !KFileReadExact(a_pFile, au8Words, 16) ||
        !KFileReadExact(a_pFile, m_pPointPositions, 768) || !KFileReadExact(a_pFile, m_pPointDirections, 768))
    {
        FreePoints();
        return 0;
    }
    m_ui8PointCount = m_ui8PointCount > c_uMaxPoints ? uint8_t(c_uMaxPoints) : m_ui8PointCount;
    // Only the first 8 header bytes and the first two words are kept; Save rebuilds the rest.
    std::memcpy(m_au8PointListHeader, au8Header, 8);
    std::memcpy(&m_ui32UseDirections, au8Words, 4);
    std::memcpy(&m_ui32PointListWord, au8Words + 4, 4);
    m_fSavedPointCount = 0.0f;
    return 1;
}

// Writes the particle fields only and not the part that CNode::Load reads, so a caller must put
// that in front for Load to accept the result. A short write gives 0.
int CParticlesNodeFx::Save(IKFile* a_pFile, ESerializationType)
{
    // The name goes out as a 16-bit length and its characters, without a terminating zero.
    uint16_t const u16Length = uint16_t(std::strlen(m_szModelName));
    bool bOk = a_pFile->Write(&m_ui8PointCount, 1) == 1 && a_pFile->Write(&m_ui8SettingByte, 1) == 1 &&
               a_pFile->Write(&m_ui32SettingWord1, 4) == 4 && a_pFile->Write(&m_ui32SettingWord2, 4) == 4 &&
               a_pFile->Write(&u16Length, 2) == 2 && a_pFile->Write(m_szModelName, u16Length) == u16Length &&
               a_pFile->Write(&m_ui32EmitterKind, 4) == 4;
    if (!bOk || !IsPointList())
    {
        return bOk ? 1 : 0;
    }
    // The header's last 8 bytes repeat the two words; the words' block ends in 8 zero bytes.
    uint8_t au8Header[16];
    uint8_t au8Words[16] = {};
    std::memcpy(au8Header, m_au8PointListHeader, 8);
    std::memcpy(au8Header + 8, &m_ui32UseDirections, 4);
    std::memcpy(au8Header + 12, &m_ui32PointListWord, 4);
    std::memcpy(au8Words, &m_ui32UseDirections, 4);
    std::memcpy(au8Words + 4, &m_ui32PointListWord, 4);
    CVector3 const avZero[c_uMaxPoints] = {};
    // A point list that never got arrays still writes two full blocks of zeros, because Load
    // demands the fixed size.
    CVector3 const* pPositions = m_pPointPositions ? m_pPointPositions : avZero;
    CVector3 const* pDirections = m_pPointDirections ? m_pPointDirections : avZero;
    return a_pFile->Write(au8Header, 16) == 16 && a_pFile->Write(&m_ui8PointCount, 1) == 1 &&
                   a_pFile->Write(au8Words, 16) == 16 && a_pFile->Write(pPositions, 768) == 768 &&
                   a_pFile->Write(pDirections, 768) == 768
               ? 1
               : 0;
}

// Needs the geometry attached beforehand. Without an atomic it leaves both pointers null and
// changes neither flags nor sphere.
int CParticlesNodeFx::PostLoad(ESerializationType a_eType)
{
    int const iResult = CNode::PostLoad(a_eType);
    m_pEmitter = nullptr;
    m_pPointListProperty = nullptr;
    LpAtomic* pAtomic = m_pFirstGeometry ? m_pFirstGeometry->m_pAtomic : nullptr;
    if (!pAtomic)
    {
        return iResult;
    }
    m_pEmitter = LpPrtStdAtomicGetEmitter(pAtomic);
    // A class made without a property table has no property to look up.
    LpPrtStdPropertyTable const* pTable = m_pEmitter && m_pEmitter->eClass ? m_pEmitter->eClass->table : nullptr;
    // An offset of -1 means the class has no point list, and the emitter is then used without one.
    LwInt32 const iOffset = pTable ? LpPrtStdPropTabGetPropOffset(pTable, c_i32PointListCode) : -1;
    if (iOffset >= 0)
    {
        // The offset counts bytes from the start of the emitter, hence the byte pointer.
        m_pPointListProperty = reinterpret_cast<LpPrtAdvPointList*>(reinterpret_cast<uint8_t*>(m_pEmitter) + iOffset);
        if (m_ui32Flags & eFlagPerFramePoints)
        {
            PerFrameReset();
        }
        else
        {
            // Only a fixed list writes its count into the emitter; a per-frame list leaves the
            // emitter's count as it was.
            m_pPointListProperty->pointCount = m_ui8PointCount;
        }
    }
    if (!(m_ui32Flags & eFlagKeepSphere))
    {
        // Unless eFlagKeepSphere is set, a sphere of radius 100000 about the local origin replaces
        // the one the atomic came with. The flag changes below belong to it: the interpolator's
        // sphere is no longer marked dirty, while the world sphere is.
        pAtomic->boundingSphere = {{0.0f, 0.0f, 0.0f}, 100000.0f};
        pAtomic->interpolator.flags &= ~LwInt32(InterpolatorDirtySphere);
        pAtomic->object.object.internalFlags |= AtomicWorldSphereDirty;
    }
    if (m_pEmitter)
    {
        // Both bits are set or cleared to match eFlagEmitting, so whatever the emitter held in
        // them before does not matter.
        if (m_ui32Flags & eFlagEmitting)
        {
            m_pEmitter->flags |= 0x2u | 0x8u;
        }
        else
        {
            m_pEmitter->flags &= ~(0x2u | 0x8u);
        }
        m_ui32Flags |= eFlagChanged;
    }
    return iResult;
}

// ---- Per frame ----

void CParticlesNodeFx::PerFrameReset()
{
    // From the last entity down, before the count drops to the saved one.
    for (size_t i = m_Entities.size(); i-- > m_ui8PointCount;)
    {
        ParticlesActivate(m_Entities[i], false);
    }
    m_ui8PointCount = GetSavedPointCount();
    m_ui32Flags |= eFlagChanged;
}

// The fraction is cut off, so 2.9 gives 2, and 64 or more gives 64.
uint8_t CParticlesNodeFx::GetSavedPointCount() const
{
    float const fSaved = m_fSavedPointCount;
    // Written as a negated test so that a NaN count gives 0 rather than an undefined cast.
    return !(fSaved > 0.0f) ? 0 : fSaved >= float(c_uMaxPoints) ? uint8_t(c_uMaxPoints) : uint8_t(fSaved);
}

// Runs once between two rounds of AddPointToList: the points added since the last call decide
// which entities stay on. The reset comes before the eFlagAutoUpdatable test, so it also happens
// on nodes whose time step is left alone.
void CParticlesNodeFx::UpdateAndExtract(IAccumulator**, IKTime* a_pTime)
{
    if (m_ui32Flags & eFlagPerFramePoints)
    {
        PerFrameReset();
    }
    if (!(m_ui32Flags & eFlagAutoUpdatable))
    {
        return;
    }
    // A missing clock counts as held. That makes bRuns false, which is also what keeps the
    // GetDelta call below from using a null pointer.
    int32_t const iState = a_pTime ? a_pTime->GetState() : IKTime::eHeld;
    bool const bRuns = iState == IKTime::eRunning ||
                       ((iState == IKTime::ePaused || iState == IKTime::eStopped) && (m_ui32Flags & eFlagRunsInPause));
    m_fParticleTimeStep = bRuns ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
}

// ---- Entities ----

SKMirrorEntitySettings const* CParticlesNodeFx::GetMirrorEntitySettings()
{
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    if (!pHost || !pHost->HasBridgeSettingsGo())
    {
        return nullptr;
    }
    char const* szModel = GetModelName();
    // "NO_KPS" marks a node without a model. Its settings are then looked up by level and node
    // name, so level 7 and node "Fire" ask for "LVL7 - Fire".
    if (std::strcmp(szModel, "NO_KPS") != 0)
    {
        return pHost->GetVfxSettingsFromModelName(szModel);
    }
    if (!m_pDbgInfo || !m_pDbgInfo->m_szName[0])
    {
        return nullptr;
    }
    char szName[320];
    std::snprintf(szName, sizeof szName, "LVL%u - %s", pHost->GetCurrentNumLevel(), m_pDbgInfo->m_szName);
    return pHost->GetVfxSettingsFromModelName(szName);
}

// Appends exactly one slot or sets m_bCreationFailed. The loop in SwitchOn depends on this to end.
void CParticlesNodeFx::CreateEntity(CVector3 const& a_vPosition, CVector3 const& a_vDirection)
{
    if (m_bCreationFailed)
    {
        return;
    }
    if (!m_pEntitySettings)
    {
        m_pEntitySettings = GetMirrorEntitySettings();
    }
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    if (!m_pEntitySettings || !pHost || !pHost->HasFxEntityComponents(m_pEntitySettings))
    {
        // The failure is remembered, so a node whose settings are absent or incomplete does not
        // ask the host again on every call.
        m_bCreationFailed = true;
        return;
    }
    SKMirrorEntitySpawnData data;
    data.m_pSceneLeaf = this;
    data.m_pNodeFx = this;
    data.m_afPosition[0] = a_vPosition.x;
    data.m_afPosition[1] = a_vPosition.y;
    data.m_afPosition[2] = a_vPosition.z;
    data.m_afDirection[0] = a_vDirection.x;
    data.m_afDirection[1] = a_vDirection.y;
    data.m_afDirection[2] = a_vDirection.z;
    // The result is stored even if it is null, which keeps slot numbers in step with point
    // numbers.
    m_Entities.push_back(pHost->SpawnMirrorEntity(m_pEntitySettings, data));
}

// Creates the entities that are still absent, then sends an impulse or an activation to each one
// in use.
void CParticlesNodeFx::SwitchOn(bool a_bImpulse)
{
    if (IsPointList())
    {
        while (m_Entities.size() < m_ui8PointCount)
        {
            // Spawning for a point list sets the impulse flag even on a plain switch-on, so the
            // next ActivateEmitter(true) sends impulses instead of activations.
            m_ui32Flags |= eFlagImpulse;
            LwMatrix const& mLocal = LocalMatrix();
            // Every entity of a list starts at the node's local matrix; the place of its own point
            // comes from GetEntityPos.
            CreateEntity(CVector3(mLocal.pos), CVector3(mLocal.at));
            if (m_bCreationFailed)
            {
                return;
            }
        }
    }
    else if (!HasEntity())
    {
        if (a_bImpulse)
        {
            m_ui32Flags |= eFlagImpulse;
        }
        LwMatrix const& mWorld = WorldMatrix();
        CreateEntity(CVector3(mWorld.pos), CVector3(mWorld.at));
        if (m_bCreationFailed)
        {
            return;
        }
    }
    size_t const uCount = IsPointList() ? m_ui8PointCount : 1;
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    // Slots past the current count are left alone, since a per-frame list can have more entities
    // than points.
    for (size_t i = 0; i < uCount && i < m_Entities.size(); ++i)
    {
        if (!m_Entities[i] || !pHost)
        {
            continue;
        }
        if (a_bImpulse)
        {
            pHost->FxEntityImpulse(m_Entities[i]);
        }
        else
        {
            pHost->ActivateFxEntity(m_Entities[i], true);
        }
    }
}

void CParticlesNodeFx::ActivateEmitter(bool a_bOn)
{
    if (m_bCreationFailed)
    {
        return;
    }
    if (!m_pEntitySettings)
    {
        m_pEntitySettings = GetMirrorEntitySettings();
    }
    if (!a_bOn)
    {
        StopAllEntities();
    }
    else if (m_ui32Flags & eFlagImpulse)
    {
        AskEntityImpulse();
    }
    else
    {
        SwitchOn(false);
    }
}

void CParticlesNodeFx::AskEntityImpulse()
{
    if (!m_bCreationFailed)
    {
        SwitchOn(true);
    }
}

void CParticlesNodeFx::StopAllEntities()
{
    for (qCSpawnable* pEntity : m_Entities)
    {
        ParticlesActivate(pEntity, false);
    }
}

// The point is stored and counted first, and then given an entity if no slot is free for it. A
// full list, a null position or an earlier failure leaves the node unchanged.
void CParticlesNodeFx::AddPointToList(CVector3 const* a_pPosition, CVector3 const* a_pDirection)
{
    if (m_bCreationFailed || m_ui8PointCount >= c_uMaxPoints || !a_pPosition)
    {
        return;
    }
    if (!m_pPointPositions)
    {
        m_pPointPositions = ParticlesNewPoints();
        m_pPointDirections = ParticlesNewPoints();
        if (!m_pPointPositions || !m_pPointDirections)
        {
            FreePoints();
            return;
        }
    }
    unsigned const uIndex = m_ui8PointCount;
    m_pPointPositions[uIndex] = *a_pPosition;
    if (a_pDirection)
    {
        m_pPointDirections[uIndex] = *a_pDirection;
    }
    m_ui32Flags |= eFlagChanged;
    ++m_ui8PointCount;
    // A per-frame list that shrank still has its old entities, so a point added again reuses its
    // slot and spawns nothing.
    if (m_Entities.size() < m_ui8PointCount)
    {
        CreateEntity(*a_pPosition, a_pDirection ? *a_pDirection : CVector3(0.0f, 1.0f, 0.0f));
        if (m_bCreationFailed)
        {
            return;
        }
    }
    // The index can lie past the slots: with 3 loaded points and no entities yet, a fourth point
    // has index 3 while the list holds one slot.
    if ((m_ui32Flags & eFlagEmitting) && uIndex < m_Entities.size())
    {
        ParticlesActivate(m_Entities[uIndex], true);
    }
}

bool CParticlesNodeFx::HasEntity(qCSpawnable const* a_pEntity) const
{
    return GetEntityIndex(a_pEntity) != c_u32NoIndex;
}

uint32_t CParticlesNodeFx::GetEntityIndex(qCSpawnable const* a_pEntity) const
{
    for (size_t i = 0; i < m_Entities.size(); ++i)
    {
        // A null argument never matches, although removed entities leave null slots.
        if (a_pEntity && m_Entities[i] == a_pEntity)
        {
            return uint32_t(i);
        }
    }
    return c_u32NoIndex;
}

CVector3 CParticlesNodeFx::GetEntityPos(qCSpawnable const* a_pEntity) const
{
    uint32_t const uIndex = GetEntityIndex(a_pEntity);
    if (uIndex == c_u32NoIndex)
    {
        return CVector3();
    }
    LwMatrix const& mWorld = WorldMatrix();
    if (!IsPointList() || !m_pPointPositions || uIndex >= c_uMaxPoints)
    {
        return CVector3(mWorld.pos);
    }
    return ParticlesTransformPoint(mWorld, m_pPointPositions[uIndex]);
}

CVector3 CParticlesNodeFx::GetEntityDir(qCSpawnable const* a_pEntity) const
{
    uint32_t const uIndex = GetEntityIndex(a_pEntity);
    if (uIndex == c_u32NoIndex)
    {
        return CVector3();
    }
    LwMatrix const& mWorld = WorldMatrix();
    // Without usable directions of its own, an entity faces along the node's world at axis.
    if (!IsPointList() || m_ui32UseDirections == 0 || !m_pPointDirections || uIndex >= c_uMaxPoints)
    {
        return CVector3(mWorld.at);
    }
    return ParticlesRotateVector(mWorld, m_pPointDirections[uIndex]);
}

void CParticlesNodeFx::RemoveEntity(qCSpawnable const* a_pEntity)
{
    uint32_t const uIndex = GetEntityIndex(a_pEntity);
    if (uIndex != c_u32NoIndex)
    {
        // The slot is emptied and not erased. Erasing would shift later entities onto the wrong
        // points, and the kept slot also stops SwitchOn from spawning a replacement.
        m_Entities[uIndex] = nullptr;
    }
}

// ---- Point-list queries ----

// The vectors from a_pArray to the end of the point-list block, or to the
// other array when that follows it: the node's count can exceed what the
// emitter's block was made to hold. An array outside the block is not the
// emitter's.
unsigned CParticlesNodeFx::PointListRoom(LwV3d const* a_pArray, LwV3d const* a_pOther) const
{
    LpPrtStdPropertyTable const* pTable = m_pEmitter && m_pEmitter->eClass ? m_pEmitter->eClass->table : nullptr;
    LwInt32 const iIndex = pTable ? LpPrtStdPropTabGetPropIndex(pTable, c_i32PointListCode) : -1;
    if (iIndex < 0)
    {
        return 0;
    }
    // Valid arrays start right after the list's head. The caller must have checked that
    // m_pPointListProperty is not null.
    uintptr_t const uStart = reinterpret_cast<uintptr_t>(m_pPointListProperty + 1);
    uintptr_t uEnd = reinterpret_cast<uintptr_t>(m_pPointListProperty) + uintptr_t(pTable->paddedSizes[iIndex]);
    uintptr_t const uArray = reinterpret_cast<uintptr_t>(a_pArray);
    uintptr_t const uOther = reinterpret_cast<uintptr_t>(a_pOther);
    // With room for 2 points followed by 2 directions, the points end where the directions begin:
    // 24 bytes / 12 = 2 vectors. The division drops an incomplete vector at the end.
    uEnd = uOther > uArray && uOther < uEnd ? uOther : uEnd;
    return uArray < uStart || uArray >= uEnd ? 0 : unsigned((uEnd - uArray) / sizeof(LwV3d));
}

// Copies from the emitter's own block, not from the node's arrays. The result is c_u32NoIndex as
// soon as an output array is given, even if nothing was copied, so it is no count.
uint32_t CParticlesNodeFx::GetPointListLocalPositionAndDirection(CVector3* a_pPositions, unsigned a_uMaxPositions,
                                                                 CVector3* a_pDirections,
                                                                 unsigned a_uMaxDirections) const
{
    LpPrtAdvPointList const* pList = m_pPointListProperty;
    if (a_pPositions && pList && pList->points)
    {
        unsigned const n = std::min({unsigned(m_ui8PointCount), a_uMaxPositions, PointListRoom(pList->points, pList->directions)});
        std::memcpy(static_cast<void*>(a_pPositions), pList->points, n * sizeof(LwV3d));
    }
    if (a_pDirections && pList && pList->directions)
    {
        unsigned const n =
            std::min({unsigned(m_ui8PointCount), a_uMaxDirections, PointListRoom(pList->directions, pList->points)});
        std::memcpy(static_cast<void*>(a_pDirections), pList->directions, n * sizeof(LwV3d));
    }
    return a_pPositions || a_pDirections ? c_u32NoIndex : 0;
}

// Works from the node's own arrays and returns the number of entries handled. Either output may be
// null, and absent arrays give zero vectors.
uint32_t CParticlesNodeFx::GetPointListWorldPositionAndDirection(CVector3* a_pPositions, unsigned a_uMax,
                                                                 CVector3* a_pDirections) const
{
    unsigned const n = m_ui8PointCount < a_uMax ? m_ui8PointCount : a_uMax;
    LwMatrix const& mWorld = WorldMatrix();
    for (unsigned i = 0; i < n; ++i)
    {
        if (a_pPositions)
        {
            a_pPositions[i] = m_pPointPositions ? ParticlesTransformPoint(mWorld, m_pPointPositions[i]) : CVector3();
        }
        if (a_pDirections)
        {
            a_pDirections[i] = m_pPointDirections ? ParticlesRotateVector(mWorld, m_pPointDirections[i]) : CVector3();
        }
    }
    return n;
}
