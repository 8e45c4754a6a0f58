// The ".KWN" malformed-input harness's rows for the hedge-hop trail and the
// textured quad: their data records (empty and unknown texture names) and
// their effect records (node references of every kind, the trail's vertex
// and control-point counts).
// Included by KTestKwnMalformed.h before its row list, whose world, object
// table and writers these use. Tests only.
#pragma once

#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KServices/KServiceFx/Effects/CKHedgeHopTrailNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKQuadNodeFx.h"

namespace kwnmalformed
{
// What the effect records name: a plain leaf, a node (no model), and data,
// which is no scene-graph leaf.
struct SKwnFxTrail
{
    SKwnFxTrail() : m_Table({&m_Leaf, &m_Node, &m_Data}) {}
    ~SKwnFxTrail()
    {
        m_Leaf.Destroy();
        m_Node.Destroy();
    }
    CSGLeaf m_Leaf;
    CNode m_Node;
    CKQuadFxData m_Data;
    CKwnObjectTable m_Table;
};

// A quad data record by hand, its texture named a_sTexture.
inline bool KwnWriteQuadData(IKFile* a_pFile, std::string const& a_sTexture)
{
    CKQuadFxData quad;
    quad.m_fWidth = 2.0f;
    quad.m_fHeight = 1.0f;
    quad.m_fTurnSpeed = 0.5f;
    quad.m_u8TurnFactor = 1;
    quad.m_u8RandomSize = 1;
    quad.m_fSizeJitter = 0.25f;
    quad.m_Color = CColor{1, 2, 3, 4};
    return quad.IKFxData::Save(a_pFile, eSerializationLevel) == 1 &&
           kwn::CHandleWriter::WriteName(a_pFile, a_sTexture) == 2 + a_sTexture.size() &&
           a_pFile->Write(&quad.m_fWidth, 4) == 4 && a_pFile->Write(&quad.m_fHeight, 4) == 4 &&
           a_pFile->Write(&quad.m_fTurnSpeed, 4) == 4 && a_pFile->Write(&quad.m_u8TurnFactor, 1) == 1 &&
           a_pFile->Write(&quad.m_u8RandomSize, 1) == 1 && a_pFile->Write(&quad.m_fSizeJitter, 4) == 4 &&
           a_pFile->Write(&quad.m_Color, 4) == 4;
}

// A trail data record, then a quad data record: with no texture name, and
// with a name no texture has.
inline std::vector<Bytes> FxTrailDataSeeds(CKwnWorld&)
{
    CKHedgeHopTrailFxData trail;
    trail.m_Color = CColor{9, 8, 7, 6};
    trail.m_fPointSpacing = 3.0f;
    trail.m_fHalfWidth = 0.5f;
    trail.m_fFadeSpeed = 100.0f;
    trail.m_fHeadHeight = 0.25f;
    std::vector<Bytes> seeds;
    for (char const* szTexture : {"", "no such texture"})
    {
        seeds.push_back(KwnWritten([&](IKFile* f) {
            return trail.Save(f, eSerializationLevel) == 1 && KwnWriteQuadData(f, szTexture);
        }));
    }
    return seeds;
}

inline int ReadFxTrailData(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnFxTrail o;
    CKHedgeHopTrailFxData trail;
    CKQuadFxData quad;
    int iResult = KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            return trail.Load(f, eSerializationLevel) == 1 && quad.Load(f, eSerializationLevel) == 1 ? 1 : 0;
        },
        &o.m_Table);
    trail.Destroy();
    quad.Destroy();
    return iResult;
}

// A trail record (node, v, n), then a quad record (node).
inline std::vector<Bytes> FxTrailNodeSeeds(CKwnWorld&)
{
    SKwnFxTrail o;
    struct SSeed
    {
        IKSerializable* m_pTrailNode;
        uint32_t m_au32Counts[2];
        IKSerializable* m_pQuadNode;
    };
    // Every seed reads; the counts' mutations (minus one, 0, 1, all ones) give
    // v = 3, 7 and n = 0, 1, and a handle plus one names the data: no leaf.
    SSeed const aSeeds[] = {
        {&o.m_Node, {8, 4}, &o.m_Node},
        {&o.m_Leaf, {4, 2}, &o.m_Leaf},
        {nullptr, {8, 4}, nullptr},
    };
    std::vector<Bytes> seeds;
    for (SSeed const& s : aSeeds)
    {
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
            return KWriteReference(f, s.m_pTrailNode) && KwnFxPut(f, s.m_au32Counts, 8) &&
                   KWriteReference(f, s.m_pQuadNode);
        }));
    }
    return seeds;
}

inline int ReadFxTrailNodes(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnFxTrail o;
    CKHedgeHopTrailNodeFx trail;
    CKQuadNodeFx quad;
    int iResult = KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            return trail.Load(f, eSerializationLevel) == 1 && trail.PostLoad(eSerializationLevel) == 1 &&
                           quad.Load(f, eSerializationLevel) == 1 && quad.PostLoad(eSerializationLevel) == 1
                       ? 1
                       : 0;
        },
        &o.m_Table);
    trail.Destroy();
    quad.Destroy();
    return iResult;
}
}  // namespace kwnmalformed
