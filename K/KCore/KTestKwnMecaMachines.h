// The ".KWN" malformed-input harness's rows for the machines built on the
// mechanism base: the catapult (over a table of its nodes, volumes,
// dictionaries, paths, component and an object of no kind it reads; seeds
// with every reference set, all optional ones null, and a turn count of
// 0xFFFFFFFF) and its component. The harness's mutations give the refusals
// (fields cut, references of other classes or missing). An accepted
// catapult is used: started, each state entered and updated, given its
// messages with a pointer that is no hero, restarted and stopped.
// Included by KTestKwnMalformed.h before its row list. Tests only.
#pragma once

#include "Commun/K/KMeca/Catapult/CKHkCatapult.h"
#include "Commun/K/KMeca/Catapult/KTestCatapult.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"

namespace kwnmalformed
{
struct SKwnMachines
{
    SKwnMachines()
        : m_Table({&m_Winch, &m_Entrance, &m_Palette, &m_Anims, &m_Path, &m_ShortPath, &m_Cpnt, &m_Fx, &m_Item})
    {
        m_Anim.duration = 1.0f;
        m_Anims.m_ppAnimations = m_apAnims;
        m_Anims.m_u32Count = 6;
        m_Line.m_ui8SegmentCount = 1;
        m_Line.m_fTotalLength = 4.0f;
        m_Line.m_Points = {CVector3(0, 0, 0), CVector3(4, 0, 0)};
        m_Line.m_SegmentLengths = {4.0f};
        m_Path.m_pPath = &m_Line;
    }
    ~SKwnMachines()
    {
        m_Anims.m_ppAnimations = nullptr;
        m_Anims.m_u32Count = 0;
    }
    kmeca::SCatapultRecord Full()
    {
        kmeca::SCatapultRecord r;
        r.m_pWinchNode = &m_Winch;
        r.m_pEntranceVolume = &m_Entrance;
        r.m_pPaletteVolume = &m_Palette;
        r.m_pCatapultAnims = &m_Anims;
        r.m_pHeroAnims = &m_Anims;
        r.m_pWinchAnims = &m_Anims;
        r.m_pPath = &m_Path;
        r.m_pShortPath = &m_ShortPath;
        r.m_pReserved = &m_Item;
        r.m_pCatapultCpnt = &m_Cpnt;
        return r;
    }
    CAnimatedNode m_Winch;
    CKBoundingSphere m_Entrance;
    CKBoundingSphere m_Palette;
    CAnimation m_Anim;
    CAnimation* m_apAnims[6] = {&m_Anim, &m_Anim, &m_Anim, &m_Anim, &m_Anim, &m_Anim};
    CAnimationDictionary m_Anims;
    CKLine m_Line;
    CKFlaggedPath m_Path;
    CKFlaggedPath m_ShortPath;  // no path geometry: a flight on it ends at once
    CKCatapultCpnt m_Cpnt;
    CParticlesNodeFx m_Fx;
    kwn::CItem m_Item;
    kgl::CTestAnimClock m_Clock{0.25f};
    CKwnObjectTable m_Table;
};

inline std::vector<Bytes> CatapultSeeds(CKwnWorld&)
{
    SKwnMachines o;
    kmeca::SCatapultRecord const full = o.Full();
    kmeca::SCatapultRecord empty;
    kmeca::SCatapultRecord endless = full;
    endless.m_u32Turns = 0xFFFFFFFF;
    std::vector<Bytes> seeds;
    for (kmeca::SCatapultRecord const& r : {full, empty, endless})
    {
        seeds.push_back(KwnWrittenWithHandles(
            o.m_Table, [&](IKFile* f) { return kmeca::WriteHookBasics(f) && kmeca::WriteCatapultFields(f, r); }));
    }
    return seeds;
}

inline int ReadCatapult(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnMachines o;
    CKHkCatapult catapult;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return catapult.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        catapult.Start();
        catapult.ResetCatapult();
        for (uint8_t u8State = 0; u8State < CKHkCatapult::eStateCount; ++u8State)
        {
            catapult.ForceState(u8State);
            for (int i = 0; i < 6; ++i)
            {
                catapult.Update(&o.m_Clock);
            }
        }
        int32_t ai[2] = {-1, 0};
        catapult.MessageProc(CKHkCatapult::c_usContextualAction, ai);
        catapult.MessageProc(CKHkCatapult::c_usTakeControl, &o.m_Item);
        catapult.MessageProc(CKHkCatapult::c_usGiveControl, &o.m_Item);
        catapult.MessageProc(CKHkCatapult::c_usTakeControl, nullptr);
        catapult.Restart();
        catapult.Stop();
    }
    catapult.Destroy();
    return iResult;
}

inline std::vector<Bytes> CatapultCpntSeeds(CKwnWorld&)
{
    SKwnMachines o;
    std::vector<Bytes> seeds;
    for (IKSerializable* pFx : {static_cast<IKSerializable*>(&o.m_Fx), static_cast<IKSerializable*>(nullptr)})
    {
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return KWriteReference(f, pFx); }));
    }
    return seeds;
}

inline int ReadCatapultCpnt(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnMachines o;
    CKCatapultCpnt cpnt;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return cpnt.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1 && cpnt.PostLoad(eSerializationLevel) == 1)
    {
        cpnt.ExtImpulseFX(CVector3(1, 2, 3));
    }
    return iResult;
}
}  // namespace kwnmalformed
