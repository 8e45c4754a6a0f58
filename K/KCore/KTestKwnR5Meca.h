// The ".KWN" malformed-input harness's rows for the game's level objects:
// the potion stone (arc counts 0, 1 and 3 written, the references of each
// class and of another) and its component (its arc data cut anywhere by the
// mutations). An accepted stone is started, run a few frames, told its
// messages and game states, stopped and released. Included by
// KTestKwnMalformed.h before its row list. Tests only.
#pragma once

#include "Corlan2/K/KR5Meca/KTestR5Meca.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KSL/CKSoundDictionary.h"

namespace kwnmalformed
{
struct SKwnR5Stone
{
    SKwnR5Stone() : m_Table({&m_Node, &m_Anims, &m_Sounds, &m_Animated, &m_Volume, &m_Cpnt, &m_Item}) {}
    CNode m_Node;
    CAnimationDictionary m_Anims;
    CKSoundDictionaryID m_Sounds;
    CAnimatedNode m_Animated;
    CKAABB m_Volume;
    CKR5PotionStoneCpnt m_Cpnt;
    kwn::CItem m_Item;
    kgl::CTestAnimClock m_Clock{0.25f};
    CKwnObjectTable m_Table;
};

inline std::vector<Bytes> R5PotionStoneSeeds(CKwnWorld&)
{
    SKwnR5Stone o;
    std::vector<Bytes> seeds;
    for (int iCase = 0; iCase < 3; ++iCase)
    {
        kr5meca::SStoneRecord d;
        IKSerializable* const apRefs[7] = {&o.m_Node, &o.m_Anims, &o.m_Sounds, &o.m_Item, &o.m_Animated, &o.m_Volume,
                                           &o.m_Cpnt};
        for (int i = 0; i < 7; ++i)
        {
            d.m_apRefs[i] = iCase == 2 && i > 0 ? &o.m_Item : apRefs[i];  // case 2: every reference of another class
        }
        for (int i = 0; i < (iCase == 0 ? 0 : iCase == 1 ? 1 : 3); ++i)
        {
            d.m_Arcs.push_back({0, 1, 0, 0.5f, 0.0f, float(i), 2, 0});
        }
        d.m_u8Odds = uint8_t(iCase);
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return kr5meca::WriteStone(f, d); }));
    }
    return seeds;
}

inline int ReadR5PotionStone(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnR5Stone o;
    CKHkR5PotionStone stone;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return stone.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        stone.PostLoad(eSerializationLevel);
        stone.Start();
        stone.SetDefaultState(false);
        stone.SectorNowValid();
        for (int i = 0; i < 4; ++i)
        {
            stone.Update(&o.m_Clock);
        }
        uint8_t u8 = 1;
        stone.MessageProc(CKHkR5PotionStone::c_u16Enable, &u8);
        uint32_t au32[2] = {CKHkR5PotionStone::c_u32GameStateDisabled, 0};
        stone.MessageProc(CKHkR5PotionStone::c_u16GameState, au32);
        SApplyGameState state;
        state.m_u32Kind = CKHkR5PotionStone::c_u32GameStateDisabled;
        stone.SetGameState(&state);
        stone.IsCurrentAnimFinished(-0.25f);
        stone.Restart();
        stone.Stop();
        stone.SectorNowInvalid();
    }
    stone.Destroy();
    return iResult;
}

inline std::vector<Bytes> R5PotionStoneCpntSeeds(CKwnWorld&)
{
    SKwnR5Stone o;
    std::vector<Bytes> seeds;
    for (float fLifetime : {0.0f, 0.5f})
    {
        CKElectricArcFxData data;
        data.m_fLifetime = fLifetime;
        seeds.push_back(
            KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return kr5meca::WriteStoneCpnt(f, 4.0f, 0.5f, data); }));
        data.Destroy();
    }
    return seeds;
}

inline int ReadR5PotionStoneCpnt(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnR5Stone o;
    CKR5PotionStoneCpnt cpnt;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return cpnt.Load(f, eSerializationLevel); }, &o.m_Table);
    cpnt.Destroy();
    return iResult;
}
}  // namespace kwnmalformed
