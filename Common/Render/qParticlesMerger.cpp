// The billboard merger: finding a batch for a tank, filling and drawing the batches.
#include "Common/Render/qParticlesMerger.h"

#include "Common/Kernel/qAssertion.h"
#include "Common/Kernel/qMemory.h"
#include "Common/Render/qDrawPrimitive.h"
#include "Common/Render/qDrawPrimitiveHandler.h"

// Copies the particles of many tanks into shared batch tanks and offers each batch that has any as
// one primitive. A batch is picked by key and remaining room, and the particles are then appended
// to it, transformed unless the matrix is the identity object. Batches outlive a view, so the
// order is clear, add, insert; without the clear, new particles pile onto the old. Primitives
// point into their batch, which must therefore stay alive while they are in use.
qCBillboardParticleMerge::qCBillboardParticleMerge()
    : m_pTank(qCParticleTank::Request(qCParticleTank::DynamicRef(), qCRscRequest()))
{
    // Without a tank this stays null, which is why adding, clearing and inserting each test the
    // batch's tank first.
    m_oRenderData.m_pTank = m_pTank.Get();
}

void* qCParticlesMerger::operator new(std::size_t a_sSize)
{
    return qCBasicAllocator::Allocate(a_sSize, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}

void qCParticlesMerger::operator delete(void* a_pBlock, std::size_t a_sSize)
{
    // Size and alignment must repeat those of the allocation; the virtual destructor makes the
    // size that of the real type.
    qCBasicAllocator::Deallocate(a_pBlock, a_sSize, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}

qCParticlesMerger::~qCParticlesMerger()
{
    while (!m_lMerges.IsEmpty())
        m_lMerges.RemoveFirst();
    qAssertion::TestUIntEq(0, m_lMerges.GetLength(), true, "0", "m_uLength", __LINE__);
}

qCBillboardParticleMerge& _qCParticlesMerger_FindOrCreate(qSBillboardParticleMergeInfo const& a_roInfo,
                                                           qCTFreeList<qCBillboardParticleMerge>& a_rlMerges,
                                                           qCParticleTank const& a_roTank)
{
    for (auto it = a_rlMerges.GetFirst(); !it.IsEnd(); it.Next())
    {
        qCBillboardParticleMerge& r = *it;
        // The sum is widened to 64 bits so that large counts cannot wrap and seem to fit. The
        // limit itself is excluded: 16000 + 382 passes, one more does not.
        if (r.m_oInfo.m_pMaterial == a_roInfo.m_pMaterial && r.m_oInfo.m_u8Lighting == a_roInfo.m_u8Lighting
            && r.m_oInfo.m_u8CastsShadows == a_roInfo.m_u8CastsShadows && r.m_pTank.Get()
            && static_cast<unsigned long long>(r.m_pTank->m_uLivingCount) + a_roTank.m_uLivingCount
                   < qCParticlesMerger::c_uMaxMergedParticles)
            return r;
    }
    qCBillboardParticleMerge& rNew = a_rlMerges.Add();
    // The receives flag of the first tank stays with the batch, whatever later tanks bring.
    rNew.m_oInfo = a_roInfo;
    return rNew;
}

void qCParticlesMerger::AddParticles(qSBillboardParticleMergeInfo const& a_roInfo, qCParticleTank const& a_roTank,
                                     qCMatrix4 const& a_roMatrix)
{
    qCBillboardParticleMerge& r = _qCParticlesMerger_FindOrCreate(a_roInfo, m_lMerges, a_roTank);
    if (!r.m_pTank.Get())
        return;
    // Only the identity object itself: a computed identity still pays the transform.
    if (&a_roMatrix == &qCMatrix4::Identity)
        r.m_pTank->AddParticles(a_roTank);
    else
        r.m_pTank->AddParticles(a_roTank, a_roMatrix);
}

void qCParticlesMerger::ClearParticles()
{
    // Emptied but not freed: a batch refills to about the same size every view.
    for (auto it = m_lMerges.GetFirst(); !it.IsEnd(); it.Next())
        if (qCParticleTank* const pTank = it->m_pTank.Get())
        {
            pTank->m_uLivingCount = 0;
            // An inverted box, so the next particles set the bounds without any trace of the old
            // ones.
            pTank->m_oBox = qCBox3(qCVec3(3.4028235e38f), qCVec3(-3.4028235e38f));
        }
}

void qCParticlesMerger::InsertPrimitives(qIDrawPrimitiveHandler& a_roHandler)
{
    for (auto it = m_lMerges.GetFirst(); !it.IsEnd(); it.Next())
    {
        qCBillboardParticleMerge& r = *it;
        if (!r.m_pTank.Get() || r.m_pTank->m_uLivingCount == 0)
            continue;
        // Kept in the batch because the primitive stores only its address; a local box would be
        // gone after the loop step.
        r.m_oWorldBox = r.m_pTank->GetBBox();
        qCDrawPrimitive o;
        o.m_pParticleData = &r.m_oRenderData;
        o.m_pMaterial = r.m_oInfo.m_pMaterial;
        o.m_pWorldMatrix = &qCMatrix4::Identity;
        o.m_pWorldBox = &r.m_oWorldBox;
        o.m_bUnlit = r.m_oInfo.m_u8Lighting == 0;
        o.m_bReceiveShadows = r.m_oInfo.m_u8ReceivesShadows != 0;
        o.m_bCastShadows = r.m_oInfo.m_u8CastsShadows != 0;
        a_roHandler._InsertPrimitive(o);
    }
}
