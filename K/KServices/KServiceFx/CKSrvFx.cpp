// The effect service: pools, uniques, emitters and the effects' states.
#include "K/KCore/CKSrvFx.h"

#include <cstdlib>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFxData.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KServices/KServiceFx/Effects/IKFx.h"

// Hands out effects that were loaded with the level and drives the busy ones. Load reads the
// record into arrays that this class owns, though the effects and emitters they point to are never
// freed here. PostLoad then flattens the pools into one list, and ForEachEffect walks that list
// and the uniques for registration, updates, pauses and stops, so pooled effects are reached this
// way only after PostLoad. Starting an effect searches the pools or the uniques directly, and the
// state held in the effect itself tells whether it is taken.
K_REGISTER_CLASS(CKSrvFx, CKSrvFx::c_uClassType, CKSrvFx::c_uClassID, 1);

namespace
{
// The pooled list counts in a byte.
constexpr unsigned c_uMaxPooled = 255;

// Memory comes zeroed and no constructor runs, so T must be valid as all zero bytes. Load relies
// on this: after a read that fails halfway, the untouched entries hold null pointers and zero
// counts that Destroy can walk. A count of zero also gives null, so callers test the count before
// they take null for a failed allocation.
template <class T>
T* FxAlloc(uint64_t a_u64Count)
{
    return a_u64Count ? static_cast<T*>(std::calloc(size_t(a_u64Count), sizeof(T))) : nullptr;
}

// a_u32Count references read as one run into a_ppOut, each null or of the kind a_uIdent.
template <class T>
bool ReadRunOfKind(IKFile* a_pFile, T** a_ppOut, uint32_t a_u32Count, unsigned a_uIdent, bool a_bNullAllowed)
{
    auto** ppRun = FxAlloc<IKSerializable*>(a_u32Count);
    bool bOk = !a_u32Count || (ppRun && KReadReferences(a_pFile, ppRun, a_u32Count));
    for (uint32_t i = 0; bOk && i < a_u32Count; ++i)
    {
        a_ppOut[i] = KReferenceOfKind<T>(ppRun[i], a_uIdent);
        // A null result is accepted only if the reference itself was null. An object of the wrong
        // kind also converts to null, but it fails the run even where nulls are allowed.
        bOk = a_ppOut[i] ? true : (a_bNullAllowed && !ppRun[i]);
    }
    std::free(ppRun);
    return bOk;
}
}  // namespace

CKSrvFx::CKSrvFx()
{
    m_i32Priority = c_i32Priority;
    if (g_pYellowPages)
    {
        g_pYellowPages->SetServiceFx(this);
    }
}

CKSrvFx::~CKSrvFx()
{
    Destroy();
    // Another service may have registered itself since, and its entry must survive this one's end.
    if (g_pYellowPages && g_pYellowPages->GetServiceFx() == this)
    {
        g_pYellowPages->SetServiceFx(nullptr);
    }
}

// Frees the arrays but not the objects in them. Pointers and counts are reset together, so it can
// run again, and it also cleans up after a Load that stopped partway.
void CKSrvFx::Destroy()
{
    for (unsigned i = 0; m_pMapping && i < m_u8MappingCount; ++i)
    {
        for (unsigned j = 0; m_pMapping[i].m_pPools && j < m_pMapping[i].m_u8PoolCount; ++j)
        {
            std::free(m_pMapping[i].m_pPools[j].m_ppInstances);
        }
        std::free(m_pMapping[i].m_pPools);
    }
    std::free(m_pMapping);
    std::free(m_ppPooled);
    std::free(m_ppUniques);
    std::free(m_ppParticleEmitters);
    std::free(m_pImpulseEmitters);
    m_pMapping = nullptr;
    m_ppPooled = nullptr;
    m_ppUniques = nullptr;
    m_ppParticleEmitters = nullptr;
    m_pImpulseEmitters = nullptr;
    m_u8MappingCount = m_u8PooledCount = m_u8UniqueCount = 0;
    m_u32ParticleEmitterCount = m_u32ImpulseEmitterCount = 0;
}

int CKSrvFx::InitializeService()
{
    Destroy();
    return 1;
}

int CKSrvFx::RecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    ForEachEffect([a_eType](IKFx* a_p) { a_p->RecursiveRegistration(a_eType); });
    return 1;
}

// Each step is chained on bOk, so the first failure skips the remaining reads and falls through to
// the cleanup at the end. Arrays are stored in members as soon as they are allocated, which lets
// Destroy find them after a failure.
int CKSrvFx::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    Destroy();
    uint8_t u8Count = 0;
    // An entry takes 5 bytes at least (pool count, identifier), a pool 2.
    bool bOk = KFileReadExact(a_pFile, &u8Count, 1) && KFileHasBytesLeft(a_pFile, 5u * u8Count);
    m_pMapping = bOk ? FxAlloc<CMappingindex>(u8Count) : nullptr;
    bOk = bOk && (!u8Count || m_pMapping);
    m_u8MappingCount = bOk ? u8Count : 0;
    unsigned uPooled = 0;
    for (unsigned i = 0; bOk && i < m_u8MappingCount; ++i)
    {
        CMappingindex& rEntry = m_pMapping[i];
        // The extra 4 bytes are the class identifier that follows the pools: an entry with 3 pools
        // needs at least 2 * 3 + 4 = 10 bytes.
        bOk = KFileReadExact(a_pFile, &u8Count, 1) && KFileHasBytesLeft(a_pFile, 2u * u8Count + 4);
        rEntry.m_pPools = bOk ? FxAlloc<CTypePool>(u8Count) : nullptr;
        bOk = bOk && (!u8Count || rEntry.m_pPools);
        // The loops run on this stored count because u8Count is reused below for the number of
        // instances in a pool.
        rEntry.m_u8PoolCount = bOk ? u8Count : 0;
        for (unsigned j = 0; bOk && j < rEntry.m_u8PoolCount; ++j)
        {
            CTypePool& rPool = rEntry.m_pPools[j];
            bOk = KFileReadExact(a_pFile, &u8Count, 1) && KFileReadExact(a_pFile, &rPool.m_u8Variant, 1) &&
                  KReferencesFit(a_pFile, u8Count);
            rPool.m_ppInstances = bOk ? FxAlloc<IKFx*>(u8Count) : nullptr;
            // The slots hold unchecked references for now. The class to check them against comes
            // after the pools in the record, so the cast is undone and the check made in a second
            // pass.
            bOk = bOk && (!u8Count || rPool.m_ppInstances) &&
                  KReadReferences(a_pFile, reinterpret_cast<IKSerializable**>(rPool.m_ppInstances), u8Count);
            rPool.m_u8Count = bOk ? u8Count : 0;
            uPooled += rPool.m_u8Count;
        }
        // The sum is kept in an unsigned so that it can exceed a byte and be caught: pools of 200
        // and 100 instances give 300 and the load fails, where a byte would have wrapped to 44.
        bOk = bOk && uPooled <= c_uMaxPooled && KFileReadExact(a_pFile, &rEntry.m_u32Ident, 4);
        // Every instance must be an effect of the entry's class: the service
        // hands it data of that class.
        for (unsigned j = 0; bOk && j < rEntry.m_u8PoolCount; ++j)
        {
            CTypePool& rPool = rEntry.m_pPools[j];
            for (unsigned k = 0; bOk && k < rPool.m_u8Count; ++k)
            {
                auto* pObject = reinterpret_cast<IKSerializable*>(rPool.m_ppInstances[k]);
                rPool.m_ppInstances[k] = pObject && pObject->IsKindOfClass(rEntry.m_u32Ident)
                                             ? KReferenceOfKind<IKFx>(pObject, IKFx::c_uIdent)
                                             : nullptr;
                bOk = rPool.m_ppInstances[k] != nullptr;
            }
        }
    }
    uint32_t u32Count = 0;
    bOk = bOk && KFileReadExact(a_pFile, &u32Count, 4) && KReferencesFit(a_pFile, u32Count);
    // Null slots are allowed in this list, so GetParticlesEmitter can return null for an index
    // within range.
    m_ppParticleEmitters = bOk ? FxAlloc<CParticlesNodeFx*>(u32Count) : nullptr;
    bOk = bOk && (!u32Count || m_ppParticleEmitters) &&
          ReadRunOfKind(a_pFile, m_ppParticleEmitters, u32Count, CParticlesNodeFx::c_uIdent, true);
    m_u32ParticleEmitterCount = bOk ? u32Count : 0;
    bOk = bOk && KFileReadExact(a_pFile, &u32Count, 4) && KReferencesFit(a_pFile, u32Count);
    m_pImpulseEmitters = bOk ? FxAlloc<CImpulseEmitter>(u32Count) : nullptr;
    bOk = bOk && (!u32Count || m_pImpulseEmitters);
    // Set before the references are read because the loop below runs on it. The zeroed entries
    // start with no emitter and not fired.
    m_u32ImpulseEmitterCount = bOk ? u32Count : 0;
    for (uint32_t i = 0; bOk && i < m_u32ImpulseEmitterCount; ++i)
    {
        bOk = KReadTypedReference(a_pFile, m_pImpulseEmitters[i].m_pEmitter, CParticlesNodeFx::c_uIdent);
    }
    uint8_t u8Uniques = 0;
    bOk = bOk && KFileReadExact(a_pFile, &u8Uniques, 1) && KReferencesFit(a_pFile, u8Uniques);
    m_ppUniques = bOk ? FxAlloc<IKFx*>(u8Uniques) : nullptr;
    // Nulls are refused here, since ForEachEffect and StartEffect use the uniques without a test.
    bOk = bOk && (!u8Uniques || m_ppUniques) && ReadRunOfKind(a_pFile, m_ppUniques, u8Uniques, IKFx::c_uIdent, false);
    m_u8UniqueCount = bOk ? u8Uniques : 0;
    if (!bOk)
    {
        Destroy();
        return K_Err(0, "K_Err: effect service record");
    }
    return 1;
}

int CKSrvFx::PostLoad(ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    unsigned uCount = 0;
    for (unsigned i = 0; i < m_u8MappingCount; ++i)
    {
        for (unsigned j = 0; j < m_pMapping[i].m_u8PoolCount; ++j)
        {
            uCount += m_pMapping[i].m_pPools[j].m_u8Count;
        }
    }
    // Drops the list of an earlier call, so a repeated PostLoad does not leak it.
    std::free(m_ppPooled);
    m_ppPooled = FxAlloc<IKFx*>(uCount);
    m_u8PooledCount = m_ppPooled ? uint8_t(uCount) : 0;  // Load keeps the total within a byte
    unsigned uAt = 0;
    for (unsigned i = 0; m_ppPooled && i < m_u8MappingCount; ++i)
    {
        for (unsigned j = 0; j < m_pMapping[i].m_u8PoolCount; ++j)
        {
            CTypePool const& rPool = m_pMapping[i].m_pPools[j];
            for (unsigned k = 0; k < rPool.m_u8Count; ++k)
            {
                m_ppPooled[uAt++] = rPool.m_ppInstances[k];
            }
        }
    }
    // Must follow the building of the list above; before it, the walk would reach the uniques
    // alone.
    ForEachEffect(
        [](IKFx* a_p)
        {
            a_p->SetServiceState(IKFx::c_u8Free);  // the kinds' loaded options stay
            a_p->SetFxOwner(nullptr);
        });
    return 1;
}

template <class TCall>
void CKSrvFx::ForEachEffect(TCall a_Call)
{
    for (unsigned i = 0; i < m_u8PooledCount; ++i)
    {
        a_Call(m_ppPooled[i]);
    }
    for (unsigned i = 0; i < m_u8UniqueCount; ++i)
    {
        a_Call(m_ppUniques[i]);
    }
}

void CKSrvFx::ClearFiredFlags()
{
    for (uint32_t i = 0; i < m_u32ImpulseEmitterCount; ++i)
    {
        m_pImpulseEmitters[i].m_u8Fired = 0;
    }
}

// The reservation is dropped first, then StopFx is called only for effects not yet stopped. The
// stopped bit is set afterwards in either case, whatever StopFx did to the state.
void CKSrvFx::ForceFree()
{
    ForEachEffect(
        [](IKFx* a_p)
        {
            a_p->m_u8State &= uint8_t(~IKFx::eStateReserved);
            if (!(a_p->m_u8State & IKFx::eStateStopped))
            {
                a_p->StopFx();
            }
            a_p->m_u8State |= IKFx::eStateStopped;
        });
    ClearFiredFlags();
}

void CKSrvFx::Pause()
{
    ForEachEffect(
        [](IKFx* a_p)
        {
            if (!a_p->IsFree())
            {
                a_p->PauseFx();
            }
        });
}

void CKSrvFx::Resume()
{
    ForEachEffect(
        [](IKFx* a_p)
        {
            if (!a_p->IsFree())
            {
                a_p->ResumeFx();
            }
        });
}

void CKSrvFx::Update(IKTime* a_pTime)
{
    ForEachEffect(
        [a_pTime](IKFx* a_p)
        {
            if (!a_p->IsFree())
            {
                a_p->UpdateFx(a_pTime);
            }
        });
    // Cleared after the effects have run, so an impulse emitter fired from within UpdateFx stays
    // spent until this pass ends.
    ClearFiredFlags();
}

// Only finds an instance and does not mark it as taken; the caller must start it before searching
// again, or it may get the same one. The data must not be null, which both callers check.
IKFx* CKSrvFx::FindIdleInPools(IKFxData* a_pData) const
{
    unsigned const uIdent = a_pData->GetAssociatedFxClassIdentifier();
    uint8_t const u8Variant = a_pData->GetAssociatedFxClassType();
    for (unsigned i = 0; i < m_u8MappingCount; ++i)
    {
        CMappingindex const& rEntry = m_pMapping[i];
        if (rEntry.m_u32Ident != uIdent)
        {
            // Entries with the same identifier may follow one another: if this one has no pool of
            // the variant, the search goes on to the next.
            continue;
        }
        for (unsigned j = 0; j < rEntry.m_u8PoolCount; ++j)
        {
            CTypePool const& rPool = rEntry.m_pPools[j];
            if (rPool.m_u8Variant != u8Variant)
            {
                continue;
            }
            // The first pool of the variant decides, busy or empty.
            for (unsigned k = 0; k < rPool.m_u8Count; ++k)
            {
                if (rPool.m_ppInstances[k]->IsFree())
                {
                    return rPool.m_ppInstances[k];
                }
            }
            return nullptr;
        }
    }
    return nullptr;
}

// Returns null when nothing could be started. A unique effect that is already running is not
// restarted: it takes the new data and owner and is returned as it is.
IKFx* CKSrvFx::StartEffect(IKFxData* a_pData, IKSerializable* a_pOwner)
{
    if (!a_pData)
    {
        return nullptr;
    }
    if (a_pData->m_u8Unique)
    {
        unsigned const uIdent = a_pData->GetAssociatedFxClassIdentifier();
        for (unsigned i = 0; i < m_u8UniqueCount; ++i)
        {
            IKFx* pFx = m_ppUniques[i];
            // The identifier packs the class ID above six bits of class type: ID 5 with type 2
            // gives 5 * 64 + 2 = 322. The match is exact, so a derived class does not count.
            if ((pFx->GetClassID() << 6) + pFx->GetClassType() == uIdent)
            {
                // Read before the data and owner are set, so that the choice to start rests on the
                // state the effect had on entry.
                bool const bWasFree = pFx->IsFree();
                pFx->SetFxDataAndOwner(a_pData, a_pOwner);
                if (bWasFree)
                {
                    pFx->StartFx();
                }
                return pFx;
            }
        }
        return nullptr;
    }
    IKFx* pFx = FindIdleInPools(a_pData);
    if (pFx)
    {
        pFx->SetFxData(a_pData);
        pFx->SetFxOwner(a_pOwner);
        pFx->StartFx();
    }
    return pFx;
}

// Looks in the pools even if the data is marked unique. The reserved bit is set before StartFx and
// is taken off again by ForceFree.
IKFx* CKSrvFx::StartReservedEffect(IKFxData* a_pData, IKSerializable* a_pOwner)
{
    IKFx* pFx = a_pData ? FindIdleInPools(a_pData) : nullptr;
    if (pFx)
    {
        pFx->SetFxData(a_pData);
        pFx->m_u8State |= IKFx::eStateReserved;
        pFx->SetFxOwner(a_pOwner);
        pFx->StartFx();
    }
    return pFx;
}

// One index covers two lists. Values below c_i32FirstImpulseIndex pick a particle emitter, which
// collects a point from each call; from there on they pick an impulse emitter, so
// c_i32FirstImpulseIndex + 2 is entry 2. Negative or out of range indices do nothing.
void CKSrvFx::ImpulseEmitter(int32_t a_i32Index, CVector3 const& a_rPosition, CVector3 const& a_rDirection)
{
    if (a_i32Index < 0)
    {
        return;
    }
    if (a_i32Index < c_i32FirstImpulseIndex)
    {
        CParticlesNodeFx* pEmitter = GetParticlesEmitter(uint32_t(a_i32Index));
        if (!pEmitter)
        {
            return;
        }
        if (!(pEmitter->m_ui32Flags & CParticlesNodeFx::eFlagEmitting))
        {
            pEmitter->m_ui32Flags &= ~uint32_t(CSGLeaf::eFlagHidden);
            pEmitter->ActivateEmitter(true);
        }
        pEmitter->AddPointToList(&a_rPosition, &a_rDirection);
        return;
    }
    uint32_t const u32Entry = uint32_t(a_i32Index - c_i32FirstImpulseIndex);
    if (u32Entry >= m_u32ImpulseEmitterCount)
    {
        return;
    }
    CImpulseEmitter& rEntry = m_pImpulseEmitters[u32Entry];
    // An entry fires once until Update or ForceFree clears its flag, so of several calls in
    // between the first position wins.
    if (!rEntry.m_pEmitter || rEntry.m_u8Fired)
    {
        return;
    }
    // The emitter itself is moved to the position, and the direction is not used for this kind.
    // Without a frame it still fires, from where it is.
    if (LwFrame* pFrame = rEntry.m_pEmitter->m_pFrame)
    {
        rEntry.m_pEmitter->LocalMatrix().pos = LwV3d{a_rPosition.x, a_rPosition.y, a_rPosition.z};
        FrameUpdateObjects(pFrame);
    }
    rEntry.m_pEmitter->m_ui32Flags |= CParticlesNodeFx::eFlagImpulse;
    rEntry.m_pEmitter->ActivateEmitter(true);
    rEntry.m_u8Fired = 1;
}

CParticlesNodeFx* CKSrvFx::GetParticlesEmitter(uint32_t a_u32Index) const
{
    return a_u32Index < m_u32ParticleEmitterCount ? m_ppParticleEmitters[a_u32Index] : nullptr;
}

// Counts from zero within the impulse list, without the c_i32FirstImpulseIndex offset that
// ImpulseEmitter expects.
CParticlesNodeFx* CKSrvFx::GetImpulseEmitter(uint32_t a_u32Index) const
{
    return a_u32Index < m_u32ImpulseEmitterCount ? m_pImpulseEmitters[a_u32Index].m_pEmitter : nullptr;
}
