// The ".KWN" malformed-input harness's rows for the game's Flash interfaces:
// the base record, both menus and both HUDs, each read over a table of what
// the records name (a player, texts, messages, a hot spot, scene, particle
// and geometry nodes, a dictionary, a 2D text, an object of no interface's
// class). Seeds put the name, decoration and trigger counts (and the HUD's
// timer count) at 0, 1 and more; the harness's mutations give the rest
// (counts past the bytes, handles out of the table, other classes, cuts).
// An accepted record is used: started, restarted, told every message of the
// table, updated, looked up, its geometry pairs turned as gauges, stopped
// and released. Included by KTestKwnMalformed.h before its row list. Tests only.
#pragma once

#include <functional>
#include <type_traits>

#include "Corlan2/K/KR5GameManager/CKR5ChallengeTimer.h"
#include "Corlan2/K/KR5GameManager/CKR5FlashInGame.h"
#include "Corlan2/K/KR5GameManager/CKR5FlashMenus.h"
#include "K/KModules/KGL/2d/CText2d.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CFlashHotSpot.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashAnimation.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashMessage.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashText.h"
#include "K/KModules/KGL/2d/Maestro/Manager/CKFlashUI.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "SceneLib/world/LpTestGeometry.h"

namespace kwnmalformed
{
// What the records name; handles are places in this table, from 1.
struct SKwnR5Flash
{
    SKwnR5Flash()
        : m_Table({&m_UI, &m_Text, &m_Animation, &m_aIn[0], &m_aIn[1], &m_Out, &m_HotSpot, &m_Movable, &m_Particles,
                   &m_Node, &m_Dictionary, &m_Text2d, &m_Item, &m_Timer})
    {
        m_Geometry.m_pAtomic = LpAtomicCreate();
        LpGeometry* pGeometry = LpTestGeometrySmall();
        LpAtomicSetGeometry(m_Geometry.m_pAtomic, pGeometry, 0);
        LpGeometryDestroy(pGeometry);
        m_Node.AttachGeometry(&m_Geometry);
    }
    ~SKwnR5Flash()
    {
        m_Node.DetachAllGeometries();
        m_Geometry.Destroy();
        m_Particles.Destroy();
        m_UI.Destroy();
    }
    CKFlashUI m_UI;
    CKFlashText m_Text;
    CKFlashAnimation m_Animation;
    CKFlashMessageIn m_aIn[2];
    CKFlashMessageOut m_Out;
    CFlashHotSpot m_HotSpot;
    CSGMovable m_Movable;
    CParticlesNodeFx m_Particles;
    CNode m_Node;
    CGeometry m_Geometry;
    CKSoundDictionaryID m_Dictionary;
    CText2d m_Text2d;
    kwn::CItem m_Item;
    CKR5ChallengeTimer m_Timer;
    CKwnObjectTable m_Table;
};

// Handles of the table.
inline constexpr uint32_t c_uKwnFuiPlayer = 1;
inline constexpr uint32_t c_uKwnFuiText = 2;
inline constexpr uint32_t c_uKwnFuiIn = 4;
inline constexpr uint32_t c_uKwnFuiOut = 6;
inline constexpr uint32_t c_uKwnFuiHotSpot = 7;
inline constexpr uint32_t c_uKwnFuiMovable = 8;
inline constexpr uint32_t c_uKwnFuiParticles = 9;
inline constexpr uint32_t c_uKwnFuiNode = 10;
inline constexpr uint32_t c_uKwnFuiDictionary = 11;
inline constexpr uint32_t c_uKwnFuiText2d = 12;
inline constexpr uint32_t c_uKwnFuiItem = 13;
inline constexpr uint32_t c_uKwnFuiTimer = 14;
inline constexpr uint32_t c_uKwnFuiNull = 0;

// The base record: a_uNames named objects, a_uPairs pairs (nodes of every
// kind in turn), a_uDecorations decorations and a_uTriggers triggers.
inline void KwnR5FlashBase(SKwnR5Writer& w, uint32_t a_uNames, uint32_t a_uPairs, uint32_t a_uDecorations,
                           uint32_t a_uTriggers)
{
    uint32_t const auNames[] = {c_uKwnFuiText, c_uKwnFuiText + 1, c_uKwnFuiOut, c_uKwnFuiIn, c_uKwnFuiItem};
    uint32_t const auNodes[] = {c_uKwnFuiMovable, c_uKwnFuiParticles, c_uKwnFuiNode, c_uKwnFuiText2d, c_uKwnFuiNull};
    w.U32(c_uKwnFuiPlayer).U32(a_uNames);
    for (uint32_t u = 0; u < a_uNames; ++u)
    {
        w.U32(0x41 + u % 3).U32(auNames[u % 5]);  // ids "A", "B", "C" again and again
    }
    for (uint32_t u = 0; u < a_uPairs; ++u)
    {
        w.U32(u % 2 ? c_uKwnFuiHotSpot : c_uKwnFuiNull).U32(auNodes[u % 5]);
    }
    w.U32(a_uDecorations);
    for (uint32_t u = 0; u < a_uDecorations; ++u)
    {
        w.U32(u % 2 ? c_uKwnFuiHotSpot : c_uKwnFuiNull).U32(u % 3 ? c_uKwnFuiMovable : c_uKwnFuiParticles);
        float const afValues[14] = {0.5f, 0.0f, 0.25f, 2.0f, 0.0f, 3.0f, 0.1f, 0.0f, 0.0f, 2.0f, 4.0f, 1.5f, 2.0f, 1.0f};
        for (float f : afValues)
        {
            w.F32(f);
        }
    }
    w.U32(a_uTriggers);
    for (uint32_t u = 0; u < a_uTriggers; ++u)
    {
        w.U32(c_uKwnFuiParticles).U32(c_uKwnFuiIn + u % 2).U32(c_uKwnFuiIn + 1 - u % 2).F32(0.5f);
        w.U32(u % 2 ? c_uKwnFuiHotSpot : c_uKwnFuiNull);
    }
}

// The seeds of one class: the base with 0, 1 and 3 of each list, then
// a_fTail's own fields (given the seed's index).
inline std::vector<Bytes> KwnR5FlashSeeds(uint32_t a_uPairs, std::function<void(SKwnR5Writer&, uint32_t)> a_fTail)
{
    std::vector<Bytes> seeds;
    uint32_t const auCounts[] = {0, 1, 3};
    for (uint32_t u = 0; u < 3; ++u)
    {
        SKwnR5Flash o;
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
            SKwnR5Writer w{f};
            KwnR5FlashBase(w, auCounts[u], a_uPairs, auCounts[u], auCounts[u]);
            if (a_fTail)
            {
                a_fTail(w, u);
            }
            return w.m_bOk;
        }));
    }
    return seeds;
}

inline std::vector<Bytes> R5FlashBaseSeeds(CKwnWorld&)
{
    return KwnR5FlashSeeds(0, nullptr);
}

inline std::vector<Bytes> R5FlashMenuOutGameSeeds(CKwnWorld&)
{
    return KwnR5FlashSeeds(CKR5FlashMenuOutGame::c_uPairCount, [](SKwnR5Writer& w, uint32_t a_uSeed) {
        w.U32(a_uSeed == 1 ? c_uKwnFuiItem : c_uKwnFuiDictionary);
    });
}

inline std::vector<Bytes> R5FlashMenuInGameSeeds(CKwnWorld&)
{
    return KwnR5FlashSeeds(CKR5FlashMenuInGame::c_uPairCount, nullptr);
}

inline std::vector<Bytes> R5FlashInGameSeeds(CKwnWorld&)
{
    return KwnR5FlashSeeds(CKR5FlashInGame::c_uPairCount, [](SKwnR5Writer& w, uint32_t a_uSeed) {
        // Timers: none; one; a timer, none and an object of another class.
        uint32_t const uTimers = a_uSeed == 0 ? 0 : a_uSeed == 1 ? 1 : 3;
        w.U32(uTimers);
        for (uint32_t u = 0; u < uTimers; ++u)
        {
            w.U32(u == 0 ? c_uKwnFuiTimer : u == 1 ? c_uKwnFuiNull : c_uKwnFuiItem);
        }
        w.U32(c_uKwnFuiDictionary).U32(c_uKwnFuiText2d).U32(c_uKwnFuiIn).U32(c_uKwnFuiIn + 1).U32(c_uKwnFuiItem);
    });
}

inline std::vector<Bytes> R5FlashInGameBossSeeds(CKwnWorld&)
{
    return KwnR5FlashSeeds(0, nullptr);
}

// One interface of class T read; when accepted, used as the game manager
// uses it, then released.
template <class T>
int ReadR5Flash(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnR5Flash o;
    T ui;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return ui.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        ui.PostLoad(eSerializationLevel);
        ui.Start();
        ui.Restart();
        ui.StartInterface();
        for (IKSerializable* pObject : o.m_Table.m_Objects)
        {
            ui.MessageProc(CKR5FlashInterface::c_u16MessageIn, pObject);
        }
        ui.MessageProc(CKR5FlashInterface::c_u16MessageIn, nullptr);
        ui.Update();
        ui.ShowUI(false);
        ui.ShowUI(true);
        for (char const* szName : {"A", "B", "C", "", "D"})
        {
            ui.GetFlashObject(szName);
            ui.GetFlashText(szName);
            ui.GetFlashAnimation(szName);
            ui.PostMessageOut(szName);
        }
        if constexpr (std::is_same_v<T, CKR5FlashInGame>)
        {
            // The frame over whatever the record gave, the timer's rope included.
            o.m_Timer.m_u32Flags = CKR5ChallengeTimer::c_u32FlagActive;
            o.m_Timer.m_fRemainingTime = 2.0f;
            ui.m_pTimerAnimation = &o.m_Animation;
            ui.UpdateInGameUI();
            o.m_Timer.m_fTotalTime = 4.0f;
            ui.UpdateInGameUI();
            ui.m_pTimerAnimation = nullptr;
        }
        CKR5FlashInterface::SCompAttObj* pPairs = ui.GetCompAttObjArray();
        for (uint32_t u = 0; pPairs && u < ui.GetCompAttObjNb(); ++u)
        {
            if (CNode* pNode = KReferenceOfKind<CNode>(pPairs[u].m_pNode, KMakeIdent(11, 3)))
            {
                CKR5FlashInterface::UpdateDisc(pNode, 0.25f * float(u % 5));
            }
        }
        ui.Stop();
    }
    ui.Destroy();
    return iResult;
}

// The challenge timer's record: flag word and its two times.
inline std::vector<Bytes> R5ChallengeTimerSeeds(CKwnWorld&)
{
    std::vector<Bytes> seeds;
    float const aafTimes[3][2] = {{0.0f, 0.0f}, {3.0f, 8.0f}, {8.0f, 3.0f}};
    for (uint32_t u = 0; u < 3; ++u)
    {
        CKR5ChallengeTimer timer;
        timer.m_u32Flags = u == 0 ? 0 : CKR5ChallengeTimer::c_u32FlagActive;
        timer.m_fRemainingTime = aafTimes[u][0];
        timer.m_fTotalTime = aafTimes[u][1];
        seeds.push_back(KwnWritten([&](IKFile* f) { return timer.Save(f, eSerializationLevel) == 1; }));
    }
    return seeds;
}

inline int ReadR5ChallengeTimer(CKwnWorld& a_W, Bytes const& a_Input)
{
    CKR5ChallengeTimer timer;
    return KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return timer.Load(f, eSerializationLevel); });
}
}  // namespace kwnmalformed
