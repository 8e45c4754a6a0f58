// The billboard merger of a scene graph: small particle tanks that share a
// material and shadow flags are copied into a few batch tanks, drawn with one
// primitive each. Main thread only: the view's render layer clears it, the
// billboard renderers fill it, then it inserts its primitives.
#pragma once

#include <cstddef>

#include "Common/Containers/qFreeList.h"
#include "Common/Render/qParticleTank.h"
#include "Common/Render/qSceneGraph.h"

class qCMaterial;
class qIDrawPrimitiveHandler;

// The merge key. Receives-shadows is carried but not compared.
struct qSBillboardParticleMergeInfo
{
    qCMaterial* m_pMaterial = nullptr;
    unsigned char m_u8Lighting = 0;
    unsigned char m_u8ReceivesShadows = 0;
    unsigned char m_u8CastsShadows = 0;
};

class qCBillboardParticleMerge
{
public:
    qCBillboardParticleMerge();             // with a tank of its own
    qCBillboardParticleMerge(qCBillboardParticleMerge const&) = delete;
    qCBillboardParticleMerge& operator=(qCBillboardParticleMerge const&) = delete;

    qSBillboardParticleMergeInfo m_oInfo;
    qCTResourcePtr<qCParticleTank> m_pTank;
    qCParticleRenderData m_oRenderData;     // what the primitive points at
    qCBox3 m_oWorldBox;                     // the tank's box when inserted
};

class qCParticlesMerger : public qIParticlesMerger
{
public:
    // A batch stays below this many particles: its indices fit 16 bits.
    static constexpr unsigned int c_uMaxMergedParticles = 16383;

    qCParticlesMerger() = default;
    qCParticlesMerger(qCParticlesMerger const&) = delete;
    qCParticlesMerger& operator=(qCParticlesMerger const&) = delete;
    ~qCParticlesMerger() override;          // every merge and its tank go

    static void* operator new(std::size_t a_sSize);    // through the engine's allocator
    static void operator delete(void* a_pBlock, std::size_t a_sSize);

    void Initialize() {}
    void Terminate() {}

    // The identity matrix object itself (by address) appends untransformed.
    void AddParticles(qSBillboardParticleMergeInfo const& a_roInfo, qCParticleTank const& a_roTank,
                      qCMatrix4 const& a_roMatrix);
    void ClearParticles() override;         // the merges stay for reuse
    void InsertPrimitives(qIDrawPrimitiveHandler& a_roHandler) override;   // newest first, living only

    qCTFreeList<qCBillboardParticleMerge> m_lMerges;   // newest first
};

// The first merge, newest first, of equal material, lighting and casts flag
// with room for the tank; else a new one at the front.
qCBillboardParticleMerge& _qCParticlesMerger_FindOrCreate(qSBillboardParticleMergeInfo const& a_roInfo,
                                                           qCTFreeList<qCBillboardParticleMerge>& a_rlMerges,
                                                           qCParticleTank const& a_roTank);
