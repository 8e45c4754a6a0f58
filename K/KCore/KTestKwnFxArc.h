// The ".KWN" malformed-input harness's rows for the electric arc and the
// lightning object: each reads its effect's record and its data's, then
// plays them a few frames over nodes whose geometries hold a fixed number of
// vertices, so that counts the record gives never write past them.
// Included by KTestKwnMalformed.h before its row list, whose world, object
// table and writers these use. Tests only.
#pragma once

#include "K/KCore/KTestKwnFx.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/Material/CMaterial.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KServices/KServiceFx/Effects/CKElectricArcNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKLightningObjectNodeFx.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpGeometry.h"

namespace kwnmalformed
{
// The arc's node (16 textured vertices: n = 4 with m = 2; and the quads),
// the bolt's animated node (4 prelit vertices), an empty animation holder,
// a plain leaf.
struct SKwnFxArc
{
    SKwnFxArc() : m_Table({&m_ArcNode, &m_Bolt, &m_Holder, &m_Leaf})
    {
        Mesh(m_Quads, CKElectricArcNodeFx::c_uQuadVertices, GeometryPositions | GeometryTextured);
        Mesh(m_Main, 16, GeometryPositions | GeometryTextured);
        Mesh(m_BoltGeometry, 4, GeometryPositions | GeometryPrelit);
        m_ArcNode.AttachGeometry(&m_Quads);
        m_ArcNode.AttachGeometry(&m_Main);
        m_BoltGeometry.m_pMaterial = &m_Material;
        m_Bolt.AttachGeometry(&m_BoltGeometry);
    }
    ~SKwnFxArc()
    {
        m_ArcNode.DetachAllGeometries();
        m_Bolt.DetachAllGeometries();
        for (CGeometry* p : {&m_Main, &m_Quads, &m_BoltGeometry})
        {
            p->Destroy();
        }
        m_ArcNode.Destroy();
        m_Bolt.Destroy();
        m_Leaf.Destroy();
    }
    static void Mesh(CGeometry& a_rGeometry, unsigned a_uVertices, LwUInt32 a_uFormat)
    {
        a_rGeometry.m_pAtomic = LpAtomicCreate();
        LpGeometry* pMesh = LpGeometryCreate(LwInt32(a_uVertices), 1, a_uFormat);
        LpGeometryTriangleSetVertexIndices(pMesh, &pMesh->triangles[0], 0, 0, 0);
        LpAtomicSetGeometry(a_rGeometry.m_pAtomic, pMesh, 0);
        LpGeometryDestroy(pMesh);
    }

    CNode m_ArcNode;
    CGeometry m_Main, m_Quads;
    CAnimatedNode m_Bolt;
    CMaterial m_Material;
    CGeometry m_BoltGeometry;
    CAnimationDictionary m_Holder;
    CSGLeaf m_Leaf;
    CKwnObjectTable m_Table;
    kgl::CFxClock m_Clock{IKTime::eRunning, 0.125f, 0.125f, 0.125f};
};

struct SKwnArcSeed
{
    IKSerializable* m_pNode;
    uint8_t m_au8Counts[3];  // n, m, bands
    uint8_t m_u8Band;
    uint8_t m_u8Flags;
    uint32_t m_u32Keys;
};

// The arc's record (node, n, m, bands), then its data's: header, eight
// floats, the band, the two fade speeds, the flags, the curve with bit 2.
inline bool WriteKwnArc(IKFile* a_pFile, SKwnArcSeed const& a_Seed)
{
    uint8_t const au8Header[6] = {0x65, 0xCA, 0xA4, 0x02, 0, 0};
    float const afFields[8] = {4.0f, 0.1f, 0.2f, 0.25f, 0.5f, 0.5f, 0.25f, 1.0f};
    float const afFades[2] = {300.0f, 255.0f};
    bool bOk = KWriteReference(a_pFile, a_Seed.m_pNode) && KwnFxPut(a_pFile, a_Seed.m_au8Counts, 3) &&
               KwnFxPut(a_pFile, au8Header, 6) && KwnFxPut(a_pFile, afFields, 32) &&
               KwnFxPut(a_pFile, &a_Seed.m_u8Band, 1) && KwnFxPut(a_pFile, afFades, 8) &&
               KwnFxPut(a_pFile, &a_Seed.m_u8Flags, 1);
    if (bOk && (a_Seed.m_u8Flags & CKElectricArcFxData::eFlagOffsetCurve))
    {
        bOk = KwnFxPut(a_pFile, &a_Seed.m_u32Keys, 4);
        for (uint32_t k = 0; bOk && k < a_Seed.m_u32Keys; ++k)
        {
            float const afKey[2] = {float(k) / float(a_Seed.m_u32Keys), 0.1f * float(k)};
            bOk = KwnFxPut(a_pFile, afKey, 8);
        }
    }
    return bOk;
}

inline std::vector<Bytes> FxArcSeeds(CKwnWorld&)
{
    SKwnFxArc o;
    uint8_t const u8All = CKElectricArcFxData::eFlagSymmetricJitter | CKElectricArcFxData::eFlagRandomLifetime |
                          CKElectricArcFxData::eFlagOffsetCurve | CKElectricArcFxData::eFlagWidenWithLength;
    SKwnArcSeed const aSeeds[] = {
        {&o.m_ArcNode, {4, 2, 4}, 2, u8All, 3},
        // No segments; no bands with data band 0; no curve.
        {&o.m_ArcNode, {0, 0, 0}, 0, 0, 0},
        // No branch, a band past the texture's, a one-key curve; a leaf without geometries.
        {&o.m_ArcNode, {4, 0, 4}, 5, CKElectricArcFxData::eFlagOffsetCurve, 1},
        {&o.m_Leaf, {4, 2, 4}, 1, 0, 0},
    };
    std::vector<Bytes> seeds;
    for (SKwnArcSeed const& seed : aSeeds)
    {
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return WriteKwnArc(f, seed); }));
    }
    return seeds;
}

inline int ReadFxArc(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnFxArc o;
    CKElectricArcNodeFx arc;
    CKElectricArcFxData data;
    int const iResult = KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            return arc.Load(f, eSerializationLevel) == 1 && arc.PostLoad(eSerializationLevel) == 1 &&
                           data.Load(f, eSerializationLevel) == 1
                       ? 1
                       : 0;
        },
        &o.m_Table);
    if (iResult == 1)
    {
        arc.SetFxData(&data);
        arc.StartFx();
        for (int i = 0; i < 3; ++i)
        {
            arc.UpdateFx(&o.m_Clock);
        }
        arc.StopFx();
    }
    arc.Destroy();
    data.Destroy();
    return iResult;
}

struct SKwnBoltSeed
{
    IKSerializable* m_pNode;
    IKSerializable* m_pHolder;
    uint8_t m_u8Phase;
};

// The bolt's record (node, holder), then its data's: header, duration, width
// scale, length, random-phase flag, animation speed, colour.
inline std::vector<Bytes> FxBoltSeeds(CKwnWorld&)
{
    SKwnFxArc o;
    SKwnBoltSeed const aSeeds[] = {{&o.m_Bolt, &o.m_Holder, 1}, {nullptr, nullptr, 0}};
    std::vector<Bytes> seeds;
    for (SKwnBoltSeed const& seed : aSeeds)
    {
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
            CKLightningObjectFxData data;
            data.m_fDuration = 1.0f;
            data.m_fWidthScale = 2.0f;
            data.m_fLength = 3.0f;
            data.m_u8Flags = seed.m_u8Phase;
            data.m_fAnimationSpeed = 0.5f;
            data.m_Color = LwRGBA{1, 2, 3, 4};
            return KWriteReference(f, seed.m_pNode) && KWriteReference(f, seed.m_pHolder) &&
                   data.Save(f, eSerializationLevel) == 1;
        }));
    }
    return seeds;
}

inline int ReadFxBolt(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnFxArc o;
    CKLightningObjectNodeFx bolt;
    CKLightningObjectFxData data;
    int const iResult = KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            return bolt.Load(f, eSerializationLevel) == 1 && bolt.PostLoad(eSerializationLevel) == 1 &&
                           data.Load(f, eSerializationLevel) == 1
                       ? 1
                       : 0;
        },
        &o.m_Table);
    if (iResult == 1)
    {
        data.m_u8Flags |= CKLightningObjectFxData::eFlagFollow | CKLightningObjectFxData::eFlagRandomOffsets |
                          CKLightningObjectFxData::eFlagPaint;
        data.m_vEnd = CVector3(0.0f, 2.0f, 0.0f);
        data.m_vOffsetDirection = CVector3(1.0f, 0.0f, 0.0f);
        data.m_fOffsetRange = 1.0f;
        bolt.SetFxData(&data);
        bolt.StartFx();
        for (int i = 0; i < 3; ++i)
        {
            bolt.UpdateFx(&o.m_Clock);
        }
        bolt.StopFx();
    }
    bolt.m_pAnimations = nullptr;  // the table's holder outlives this reader
    bolt.Destroy();
    return iResult;
}
}  // namespace kwnmalformed
