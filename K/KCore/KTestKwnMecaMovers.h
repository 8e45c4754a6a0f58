// The ".KWN" malformed-input harness's rows for the pushed objects and the
// water work: the movable block (2 and 4 hot spots) and its component, the
// push bomb and its component (pop curves of 0, 1 and 3 points), the water
// work (no grounds and nodes; two of each), read over a table of what they
// name; the harness's mutations give the refusals (hot-spot, pop, ground and
// node counts past the bytes, references of other classes or missing, cut
// records). Whatever loads is used: started, its sector validated, updated,
// commanded, restarted, its sector unloaded and destroyed.
// Included by KTestKwnMalformed.h before its row list. Tests only.
#pragma once

#include "Commun/K/KHero/KHeroHitProperties.h"
#include "Commun/K/KMeca/Hook/IKMecaCpnt.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/KMeca/MovableBloc/CKHkMovableBloc.h"
#include "Commun/K/KMeca/MovableBloc/KTestMovableBloc.h"
#include "Commun/K/KMeca/PushBomb/CKHkPushBomb.h"
#include "Commun/K/KMeca/PushBomb/KTestPushBomb.h"
#include "Commun/K/KMeca/WaterWork/CKHkWaterWork.h"
#include "Commun/K/KMeca/WaterWork/KTestWaterWork.h"
#include "K/KCore/CGround.h"
#include "K/KModules/KGL/KTestAnimated.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceCamera/CKCameraSector.h"

namespace kwnmalformed
{
// Holds one instance of each object the mover records can name, together with the table that turns
// references into handles and back. Seed writers and readers each build their own instance, so a
// reference written from one has to mean the same entry in another; the fixed list in the
// constructor provides that. Changing that list affects every seed and reader below.
struct SKwnMovers
{
    // m_Table is declared last, so the objects it is given are already constructed when it is
    // built, and it is destroyed before them.
    SKwnMovers()
        : m_Table({&m_Node, &m_Leaf, &m_Ground, &m_Sounds, &m_PushCpnt, &m_BlocCpnt, &m_aSpots[0], &m_aSpots[1],
                   &m_aSpots[2], &m_aSpots[3], &m_Mount, &m_Camera, &m_Path, &m_BombCpnt, &m_MecaCpnt, &m_Volume,
                   &m_Water, &m_Surface})
    {
        // A straight line of two points, 6 units along z, for the block's path.
        kmeca::LoadTestLine(m_Line, {CVector3(0.0f, 0.0f, 0.0f), CVector3(0.0f, 0.0f, 6.0f)});
        // The path only borrows m_Line, which is a member here; the destructor takes the pointer
        // back.
        m_Path.m_pPath = &m_Line;
        // Every hot spot sits on m_Node, the same node the block and bomb seeds use as their leaf.
        for (CSGHotSpot& s : m_aSpots)
        {
            s.m_pNode = &m_Node;
        }
        m_Mount.m_pNode = &m_Node;
        m_Root.m_i32SectorNumber = 0;
        m_Root.AttachChild(&m_Node);
    }
    // Undoes the links before the members are destroyed. m_Root is declared first and so dies
    // last; without the detaching it would still list children that are already gone.
    ~SKwnMovers()
    {
        // The constructor never attaches m_Leaf, so this covers a parent it may have gained while
        // a loaded object was in use.
        KMecaDetach(&m_Leaf);
        m_Root.DetachAllChilds();
        m_Path.m_pPath = nullptr;
    }
    CSGSectorRoot m_Root;
    CNode m_Node;
    CNode m_Leaf;
    CGround m_Ground;
    CKSoundDictionaryID m_Sounds;
    CKPushCpnt m_PushCpnt;
    CKMovableBlocCpnt m_BlocCpnt;
    CSGHotSpot m_aSpots[4];
    CSGHotSpot m_Mount;
    CKCameraSector m_Camera;
    CKLine m_Line;
    CKFlaggedPath m_Path;
    CKPushBombCpnt m_BombCpnt;
    CKMecaCpnt m_MecaCpnt;
    CKBoundingSphere m_Volume;
    CGround m_Water;
    CNode m_Surface;
    kgl::CTestAnimClock m_Clock{0.25f};
    CKwnObjectTable m_Table;
};

// A single seed is enough here: the record's data is one sound reference.
inline std::vector<Bytes> BlocCpntSeeds(CKwnWorld&)
{
    SKwnMovers o;
    kbloc::SBlocCpntData const d{&o.m_Sounds};
    return {KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return kbloc::WriteBlocCpnt(f, d); })};
}

// Returns the load result, where 1 means accepted. What PostLoad returns does not change it.
inline int ReadBlocCpnt(CKwnWorld& a_W, Bytes const& a_Input)
{
    // Declared before the component, so the component is destroyed first, while the objects it may
    // refer to still exist.
    SKwnMovers o;
    CKMovableBlocCpnt cpnt;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return cpnt.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        cpnt.PostLoad(eSerializationLevel);
    }
    // Runs after a refused load too, so Destroy must cope with a component that was only partly
    // filled.
    cpnt.Destroy();
    return iResult;
}

// Gives two seeds, the first with four hot spots and the second with two; everything else in them
// is the same.
inline std::vector<Bytes> BlocSeeds(CKwnWorld&)
{
    SKwnMovers o;
    std::vector<Bytes> seeds;
    for (int iSpots : {4, 2})
    {
        // Built afresh on each pass. Kept across passes, the second seed would hold 4 + 2 = 6 hot
        // spots instead of 2.
        kbloc::SBlocData d;
        d.m_pLeaf = &o.m_Node;
        d.m_u32Flags = CKHkMovableBloc::eFlagObstacleAtStart | CKHkMovableBloc::eFlagFollowGround;
        // The last of the six references is null, so both seeds also carry an empty reference.
        IKSerializable* const apRefs[6] = {&o.m_PushCpnt, &o.m_BlocCpnt, &o.m_Node, &o.m_Leaf, &o.m_Ground, nullptr};
        std::copy(std::begin(apRefs), std::end(apRefs), d.m_apRefs);
        for (int i = 0; i < iSpots; ++i)
        {
            d.m_HotSpots.push_back(&o.m_aSpots[i]);
        }
        d.m_apMounts[0] = d.m_apMounts[1] = &o.m_Mount;
        d.m_apCameras[0] = &o.m_Camera;
        d.m_aTriggers[0] = {&o.m_Sounds};
        d.m_pPath = &o.m_Path;
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return kbloc::WriteBloc(f, d); }));
    }
    return seeds;
}

// A block whose PostLoad fails is not used, but the function still returns 1, because the result
// reports only the load.
inline int ReadBloc(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnMovers o;
    CKHkMovableBloc bloc;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return bloc.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1 && bloc.PostLoad(eSerializationLevel) == 1)
    {
        bloc.SetDefaultState(false);
        bloc.Start();
        bloc.SectorLoaded(bloc.m_i32Sector);
        bloc.SectorNowValid();
        for (int i = 0; i < 3; ++i)
        {
            bloc.Update(&o.m_Clock);
        }
        // Each command is sent with null data, so the handlers also run without a sender or
        // argument to read.
        for (unsigned short usId : {CKHkMovableBloc::c_usLock, CKHkMovableBloc::c_usFall, CKHkMovableBloc::c_usUnlock,
                                    CKHkMovableBloc::c_usAccepted, CKHkMovableBloc::c_usUse})
        {
            bloc.MessageProc(usId, nullptr);
        }
        // Driven to slide and fall along the path, whatever the data.
        bloc.m_fDirection = 1.0f;
        bloc.m_u32Flags |= IKHkMeca::c_u32FlagActivated;
        // Position 2 and then 0 are each followed by a restart, so the direct state calls below
        // come after the restart with 0.
        for (uint32_t u32Value : {2u, 0u})
        {
            SApplyGameState const state{CKHkMovableBloc::c_u32GameStatePosition, u32Value};
            bloc.SetGameState(&state);
            bloc.Restart();
        }
        // The state functions are called directly rather than through Update, so they run whatever
        // state the block is in. Each state is entered once before it is updated.
        bloc.UpdateStateMoving(&o.m_Clock, eStateEnter, 0);
        for (int i = 0; i < 4; ++i)
        {
            bloc.UpdateStateMoving(&o.m_Clock, eStateUpdate, CKHkMovableBloc::eStateMoving);
        }
        bloc.UpdateStateFalling(&o.m_Clock, eStateEnter, CKHkMovableBloc::eStateMoving);
        // A fixed count rather than a wait for landing, so the loop ends even if the data never
        // lets the fall finish.
        for (int i = 0; i < 40; ++i)
        {
            bloc.UpdateStateFalling(&o.m_Clock, eStateUpdate, CKHkMovableBloc::eStateFalling);
        }
        bloc.UpdateRotation(&o.m_Clock);
        // The answer is dropped; the call is there only to run the query on loaded data.
        KAskAccessor(&bloc, CKHkMovableBloc::c_u32AccessorMoving);
        bloc.SectorUnload(bloc.m_i32Sector);
    }
    bloc.Destroy();
    return iResult;
}

// Writes curves of 3, 0 and 1 points. All points are the same pair (0.5, 1.2), so the three-point
// curve consists of repeated entries.
inline std::vector<Bytes> PushBombCpntSeeds(CKwnWorld&)
{
    SKwnMovers o;
    std::vector<Bytes> seeds;
    for (size_t uPoints : {3u, 0u, 1u})
    {
        kbomb::SBombCpntData d;
        d.m_pArrow = &o.m_Leaf;
        d.m_Pop.resize(uPoints, SMecaPopPoint{0.5f, 1.2f});
        // Leaves one effect slot empty; the other effect slots keep the defaults of SBombCpntData.
        d.m_apFx[1] = nullptr;
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return kbomb::WriteBombCpnt(f, d); }));
    }
    return seeds;
}

inline int ReadPushBombCpnt(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnMovers o;
    CKPushBombCpnt cpnt;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return cpnt.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        // Samples the curve before zero, at zero, at two small times and far out at 10. The values
        // are not checked. The seed without points takes the same calls, so the lookup has to
        // handle an empty curve.
        for (float fTime : {-1.0f, 0.0f, 0.1f, 0.4f, 10.0f})
        {
            cpnt.GetPopScaleValueY(fTime);
        }
    }
    cpnt.Destroy();
    return iResult;
}

// The leaf is m_Node, and the six references follow the order of apRefs; moving an entry there
// puts an object of another class in that slot.
inline std::vector<Bytes> PushBombSeeds(CKwnWorld&)
{
    SKwnMovers o;
    kbomb::SBombData d;
    d.m_pLeaf = &o.m_Node;
    IKSerializable* const apRefs[6] = {&o.m_aSpots[0], &o.m_MecaCpnt, &o.m_PushCpnt, &o.m_BombCpnt, &o.m_Volume,
                                       &o.m_Sounds};
    std::copy(std::begin(apRefs), std::end(apRefs), d.m_apRefs);
    d.m_aTriggers[2] = {&o.m_Sounds};
    return {KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return kbomb::WriteBomb(f, d); })};
}

inline int ReadPushBomb(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnMovers o;
    CKHkPushBomb bomb;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return bomb.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        bomb.SetDefaultState(false);
        bomb.Start();
        bomb.SectorLoaded(bomb.m_i32Sector);
        bomb.SectorNowValid();
        // Started directly, so the updates that follow run with the timer on, without needing a
        // hero to set it off.
        bomb.StartTimer();
        for (int i = 0; i < 6; ++i)
        {
            bomb.Update(&o.m_Clock);
        }
        SHeroHitProperties hit;
        // The hit carries the same volume the seed gives the bomb, so with an unchanged record the
        // two match; a mutated record may name another or none.
        hit.m_pVolume = &o.m_Volume;
        bomb.MessageProc(CKHkPushBomb::c_usHeroHit, &hit);
        bomb.MessageProc(CKHkPushBomb::c_usRelease, nullptr);
        // The data is a plain scene node, so the handler has to deal with a user of an unexpected
        // class.
        bomb.MessageProc(CKHkPushBomb::c_usUse, &o.m_Node);
        bomb.UpdateBombRespawn(&o.m_Clock);
        SApplyGameState const gone{CKHkPushBomb::c_u32GameStatePresent, 1};
        bomb.SetGameState(&gone);
        bomb.Restart();
        bomb.SectorUnload(bomb.m_i32Sector);
        // The destructor of SKwnMovers detaches only m_Leaf and the children of m_Root, so a
        // volume attached during use has to be released here, while its parent still exists.
        KMecaDetach(&o.m_Volume);
    }
    bomb.Destroy();
    return iResult;
}

// Case 0 fills the ground, node and top trigger lists; case 1 leaves them empty. The leaf and the
// sounds are written in both.
inline std::vector<Bytes> WaterWorkSeeds(CKwnWorld&)
{
    SKwnMovers o;
    std::vector<Bytes> seeds;
    for (int iCase : {0, 1})
    {
        kwaterwork::SWaterWorkData d;
        d.m_pLeaf = &o.m_Node;
        d.m_pSounds = &o.m_Sounds;
        if (iCase == 0)
        {
            d.m_Grounds = {&o.m_Water, &o.m_Ground};
            d.m_Nodes = {&o.m_Surface, &o.m_Leaf};
            d.m_TopTriggers = {&o.m_Sounds};
        }
        seeds.push_back(
            KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return kwaterwork::WriteWaterWork(f, d); }));
    }
    return seeds;
}

inline int ReadWaterWork(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnMovers o;
    CKHkWaterWork work;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return work.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        work.SetDefaultState(false);
        work.Start();
        work.SectorLoaded(work.m_i32Sector);
        work.SectorNowValid();
        // Added with an OR so that the flags read from the record stay as they are.
        work.m_u32Flags |= IKHkMeca::c_u32FlagActivated;
        // Three updates follow each command, nine in all, so the second and third commands reach a
        // work that has already been stepped.
        for (unsigned short usId : {CKHkWaterWork::c_usMove, CKHkWaterWork::c_usToTop, CKHkWaterWork::c_usMove})
        {
            work.MessageProc(usId, nullptr);
            for (int i = 0; i < 3; ++i)
            {
                work.Update(&o.m_Clock);
            }
        }
        // No update follows this command, so the restart comes straight after it.
        work.MessageProc(CKHkWaterWork::c_usToBottom, nullptr);
        work.Restart();
        work.Stop();
        work.SectorUnload(work.m_i32Sector);
    }
    // Outside the accepted branch on purpose: a refused record still leaves an object to tear
    // down.
    work.Destroy();
    return iResult;
}
}  // namespace kwnmalformed
