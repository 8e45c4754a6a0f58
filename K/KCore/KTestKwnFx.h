// The ".KWN" malformed-input harness's rows for the effect service and the
// effects: the service's pools, emitters and uniques, every effect data kind
// and the effect objects' records.
// Included by KTestKwnMalformed.h before its row list, whose world, object
// table and writers these use. Tests only.
#pragma once

#include "K/KCore/CKSrvFx.h"
#include "K/KModules/KGL/2d/CBillboard2d.h"
#include "K/KModules/KGL/Main/ScreenFx/CPostRenderingFx.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKElectricArcNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKExplosionNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKFireBallNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKShockWaveNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKHedgeHopTrailNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKLightningObjectNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKQuadNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKScreenFx.h"

namespace kwnmalformed
{
// The objects the effect records name: pooled effects of two classes,
// emitters, the HDR unique and its settings, a billboard and a leaf.
struct SKwnFx
{
    SKwnFx()
        : m_Table({&m_aArcs[0], &m_aArcs[1], &m_Quad, &m_aEmitters[0], &m_aEmitters[1], &m_HDR, &m_Flash,
                   &m_Stack, &m_Default, &m_Board, &m_Leaf})
    {
    }
    ~SKwnFx()
    {
        m_Board.Destroy();
        m_Leaf.Destroy();
        m_HDR.Destroy();
    }
    CKElectricArcNodeFx m_aArcs[2];
    CKQuadNodeFx m_Quad;
    CParticlesNodeFx m_aEmitters[2];
    CKHDRNodeFx m_HDR;
    CKFlashFxData m_Flash;  // no effect, no emitter: what a mutated handle may name
    CHDRData m_Stack, m_Default;
    CBillboard2d m_Board;
    CSGLeaf m_Leaf;
    CKwnObjectTable m_Table;
};

inline bool KwnFxPut(IKFile* a_pFile, void const* a_p, unsigned a_uSize)
{
    return a_pFile->Write(a_p, a_uSize) == a_uSize;
}

inline std::vector<Bytes> FxServiceSeeds(CKwnWorld&)
{
    SKwnFx o;
    Bytes record = KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
        uint8_t const au8Head[] = {2, 2, 2, 0};  // two entries; two pools; 2 instances of variant 0
        uint8_t const au8Empty[] = {0, 1};       // no instance of variant 1
        uint8_t const au8Quad[] = {1, 1, 0};     // one pool; 1 instance of variant 0
        uint32_t const u32Arc = CKElectricArcNodeFx::c_uIdent, u32Quad = CKQuadNodeFx::c_uIdent;
        uint32_t const u32One = 1;
        uint8_t const u8One = 1;
        return KwnFxPut(f, au8Head, 4) && KWriteReference(f, &o.m_aArcs[0]) &&
               KWriteReference(f, &o.m_aArcs[1]) && KwnFxPut(f, au8Empty, 2) && KwnFxPut(f, &u32Arc, 4) &&
               KwnFxPut(f, au8Quad, 3) && KWriteReference(f, &o.m_Quad) && KwnFxPut(f, &u32Quad, 4) &&
               KwnFxPut(f, &u32One, 4) && KWriteReference(f, &o.m_aEmitters[0]) && KwnFxPut(f, &u32One, 4) &&
               KWriteReference(f, &o.m_aEmitters[1]) && KwnFxPut(f, &u8One, 1) && KWriteReference(f, &o.m_HDR);
    });
    // An empty record, and one whose identifier has no class (its pool is empty).
    Bytes empty = KwnWritten([](IKFile* f) {
        uint8_t const au8None[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        return KwnFxPut(f, au8None, 10);
    });
    Bytes unknown = KwnWritten([](IKFile* f) {
        uint8_t const au8Entry[] = {1, 1, 0, 0};
        uint32_t const au32Rest[] = {KMakeIdent(12, 999), 0, 0};
        uint8_t const u8None = 0;
        return KwnFxPut(f, au8Entry, 4) && KwnFxPut(f, au32Rest, 12) && KwnFxPut(f, &u8None, 1);
    });
    return {record, empty, unknown};
}

inline int ReadFxService(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnFx o;
    CKSrvFx service;
    int iResult = KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            return service.Load(f, eSerializationLevel) == 1 && service.PostLoad(eSerializationLevel) == 1 ? 1 : 0;
        },
        &o.m_Table);
    service.Stop();
    return iResult;
}

// Every data kind in one record but those with rows of their own
// (KTestKwnFxArc.h, KTestKwnFxFire.h): flash (a texture by name), filter, HDR
// (its target), quad, lightning, then the kinds holding the common header only.
inline std::vector<Bytes> FxDataSeeds(CKwnWorld&)
{
    SKwnFx o;
    CKFlashFxData flash;
    flash.m_fGrowthSpeed = 2.0f;
    flash.m_vSize = CVector2{0.5f, 0.25f};
    flash.m_Color = CColor{1, 2, 3, 4};
    CKFilterFxData filter;
    filter.m_fColorSpeed = 1.0f;
    CKHDRFxData hdr;
    hdr.m_pTarget = &o.m_Stack;
    hdr.m_fSpeed = 0.5f;
    CKQuadFxData quad;
    CKLightningObjectFxData lightning;
    CKHedgeHopTrailFxData trail;
    IKFxData* apAll[] = {&flash, &filter, &hdr, &quad, &lightning, &trail};
    return {KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
        for (IKFxData* p : apAll)
        {
            if (p->Save(f, eSerializationLevel) != 1)
            {
                return false;
            }
        }
        return true;
    })};
}

inline int ReadFxData(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnFx o;
    CKFlashFxData flash;
    CKFilterFxData filter;
    CKHDRFxData hdr;
    CKQuadFxData quad;
    CKLightningObjectFxData lightning;
    CKHedgeHopTrailFxData trail;
    IKFxData* apAll[] = {&flash, &filter, &hdr, &quad, &lightning, &trail};
    int iResult = KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            for (IKFxData* p : apAll)
            {
                if (p->Load(f, eSerializationLevel) != 1)
                {
                    return 0;
                }
            }
            return 1;
        },
        &o.m_Table);
    for (IKFxData* p : apAll)
    {
        p->Destroy();
    }
    return iResult;
}

// Every effect object's record but those with rows of their own
// (KTestKwnFxArc.h, KTestKwnFxFire.h): flash and filter (a billboard), HDR (a
// leaf, its two settings), then the kinds holding the node only.
inline std::vector<Bytes> FxNodeSeeds(CKwnWorld&)
{
    SKwnFx o;
    return {KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
        return KWriteReference(f, &o.m_Board) && KWriteReference(f, &o.m_Board) && KWriteReference(f, &o.m_Leaf) &&
               KWriteReference(f, &o.m_Stack) && KWriteReference(f, &o.m_Default) && KWriteReference(f, nullptr);
    })};
}

inline int ReadFxNodes(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnFx o;
    CKFlashNode2dFx flash;
    CKFilterNode2dFx filter;
    CKHDRNodeFx hdr;
    CKQuadNodeFx quad;
    IKFx* apAll[] = {&flash, &filter, &hdr, &quad};
    int iResult = KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            for (IKFx* p : apAll)
            {
                if (p->Load(f, eSerializationLevel) != 1 || p->PostLoad(eSerializationLevel) != 1)
                {
                    return 0;
                }
            }
            return 1;
        },
        &o.m_Table);
    for (IKFx* p : apAll)
    {
        p->Destroy();
    }
    return iResult;
}
}  // namespace kwnmalformed
