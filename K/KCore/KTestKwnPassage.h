// The ".KWN" malformed-input harness's rows for the level passages: the door
// (detector pairs 0, 2 and 10, a detector of another kind) and the foldaway
// bridge (segments 0, 3 and 4, a plank of another kind, a segment without
// mesh C), read over a table of what they name; the harness's mutations give
// the refusals (pair and segment counts past the bytes or past 10 pairs,
// references of other classes or missing, cut records). An
// accepted object is used: started, validated, commanded, updated, its
// sector unloaded, destroyed. The toll (with and without its booth and
// volume, a paid trigger) is used likewise, and so is the cable car (with
// all its parts; without cabin and cable; on a cable without flags), which
// is also deactivated, ridden along its cable and given messages whose data
// is no hero. The automatic car (blink curves of 0, 1 and 2 entries, a count
// past the bytes, parts of the wrong kind; level and game records) is also
// flipped, balanced and warned; the towed car (with and without its parts)
// is ridden with its handle free and brought back; the towed car's warning
// component is read on its own.
// Included by KTestKwnMalformed.h before its row list. Tests only.
#pragma once

#include "Commun/K/KMeca/Door/CKHkDoor.h"
#include "Commun/K/KMeca/Door/CKHkFoldawayBridge.h"
#include "Commun/K/KMeca/Door/KTestDoor.h"
#include "Commun/K/KMeca/Toll/CKHkToll.h"
#include "Commun/K/KMeca/Telepher/CKHkTelepher.h"
#include "Commun/K/KMeca/Telepher/CKHkTelepherAuto.h"
#include "Commun/K/KMeca/Telepher/CKHkTelepherTowed.h"
#include "Commun/K/KHero/KHeroHitProperties.h"
#include "Commun/K/KMeca/Telepher/KTestTelepher.h"
#include "Commun/K/KMeca/Toll/KTestToll.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KCore/CGround.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"

namespace kwnmalformed
{
struct SKwnPassage
{
    SKwnPassage()
        : m_Table({&m_Node, &m_aNodes[0], &m_aNodes[1], &m_aDetectors[0], &m_aDetectors[1], &m_aMeshes[0],
                   &m_aMeshes[1], &m_aMeshes[2], &m_Sounds, &m_Blocking, &m_Item, &m_Booth, &m_Anims, &m_Volume,
                   &m_Path, &m_BarePath, &m_HotSpot, &m_TowedCpnt, &m_Fx})
    {
        m_Parent.AttachChild(&m_Node);
        // A 30-unit cable along x with one flag at 2; the bare one has no flag.
        m_Line.m_ui8SegmentCount = 1;
        m_Line.m_fTotalLength = 30.0f;
        m_Line.m_Points = {CVector3(0.0f, 0.0f, 0.0f), CVector3(30.0f, 0.0f, 0.0f)};
        m_Line.m_SegmentLengths = {30.0f};
        m_Path.m_pPath = &m_Line;
        m_Path.m_i32FlagCount = 1;
        m_Path.m_pfFlagPositions = &m_fFlag;
        m_Path.m_pTriggerStarters = &m_FlagStarter;
        m_BarePath.m_pPath = &m_Line;
        m_HotSpot.m_pNode = &m_aNodes[1];
    }
    ~SKwnPassage()
    {
        m_Path.m_pfFlagPositions = nullptr;
        m_Path.m_pTriggerStarters = nullptr;
        m_Path.m_i32FlagCount = 0;

        m_Parent.DetachAllChilds();
        m_Node.DetachAllChilds();
    }
    CSGBranch m_Parent;
    CNode m_Node;
    CNode m_aNodes[2];
    kdoor::CScriptDetector m_aDetectors[2];
    CCollisionMesh m_aMeshes[3];
    CKSoundDictionaryID m_Sounds;
    kmeca::CTestMeca m_Blocking;
    kwn::CItem m_Item;
    CAnimatedNode m_Booth;
    CAnimationDictionary m_Anims;
    CKAABB m_Volume;
    CKLine m_Line;
    float m_fFlag = 2.0f;
    CTriggerStarter m_FlagStarter;
    CKFlaggedPath m_Path;
    CKFlaggedPath m_BarePath;
    CSGHotSpot m_HotSpot;
    CKTelepherTowedCpnt m_TowedCpnt;
    CParticlesNodeFx m_Fx;
    kgl::CTestAnimClock m_Clock{0.25f};
    CKwnObjectTable m_Table;
};

inline std::vector<Bytes> DoorSeeds(CKwnWorld&)
{
    SKwnPassage o;
    std::vector<Bytes> seeds;
    struct SPairs
    {
        int m_iWritten;
        bool m_bOtherKind;
    };
    for (SPairs const& p : {SPairs{2, false}, SPairs{0, false}, SPairs{10, true}})
    {
        kdoor::SDoorData d;
        d.m_pLeaf = &o.m_Node;
        d.m_u32Flags = 4u << CKHkDoor::eAxisShift | CKHkDoor::eDefaultOpen | CKHkDoor::eDefaultDetector;
        for (int i = 0; i < p.m_iWritten; ++i)
        {
            d.m_ZoneA.push_back(p.m_bOtherKind && i == 1 ? static_cast<IKSerializable*>(&o.m_Item)
                                                         : &o.m_aDetectors[0]);
            d.m_ZoneB.push_back(&o.m_aDetectors[1]);
        }
        d.m_pSounds = &o.m_Sounds;
        d.m_apMeshes[0] = &o.m_aMeshes[0];
        d.m_apMeshes[1] = &o.m_aMeshes[1];
        d.m_pSecondLeaf = &o.m_aNodes[0];
        d.m_apBlocking[0] = &o.m_Blocking;
        d.m_au32TriggerCounts[1] = 1;
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return kdoor::WriteDoor(f, d); }));
    }
    return seeds;
}

inline int ReadDoor(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnPassage o;
    CKHkDoor door;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return door.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1 && door.PostLoad(eSerializationLevel) == 1)
    {
        door.Start();
        door.SetDefaultState(false);
        door.SectorNowValid();
        uint8_t u8On = 1;
        door.MessageProc(CKHkDoor::c_usDetector, &u8On);
        o.m_aDetectors[0].Then({kdoor::CScriptDetector::eEnter, kdoor::CScriptDetector::eLeave});
        o.m_aDetectors[1].Then({kdoor::CScriptDetector::eOut, kdoor::CScriptDetector::eEnter});
        for (int i = 0; i < 4; ++i)
        {
            door.Update(&o.m_Clock);
        }
        uint8_t u8Off = 0;
        door.MessageProc(CKHkDoor::c_usOpen, &u8Off);
        door.Update(&o.m_Clock);
        SApplyGameState state;
        state.m_u32Kind = CKHkDoor::c_u32GameStateOpen;
        state.m_u32Value = 1;
        door.SetGameState(&state);
        door.Restart();
        door.SectorNowInvalid();
    }
    door.Destroy();
    return iResult;
}

inline std::vector<Bytes> BridgeSeeds(CKwnWorld&)
{
    SKwnPassage o;
    std::vector<Bytes> seeds;
    struct SSegments
    {
        int m_iWritten;
        bool m_bOtherKind;
    };
    for (SSegments const& s : {SSegments{4, false}, SSegments{0, false}, SSegments{3, true}})
    {
        kdoor::SBridgeData d;
        d.m_pLeaf = &o.m_Node;
        for (int i = 0; i < s.m_iWritten; ++i)
        {
            IKSerializable* pPlank = s.m_bOtherKind && i == 1 ? static_cast<IKSerializable*>(&o.m_aMeshes[0])
                                                              : &o.m_aNodes[i % 2];
            d.m_Segments.push_back({&o.m_aMeshes[1], &o.m_aNodes[(i + 1) % 2], &o.m_aMeshes[0], pPlank,
                                    i % 2 ? nullptr : &o.m_aMeshes[2]});
        }
        d.m_pSounds = &o.m_Sounds;
        d.m_u32TriggerCount = 1;
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return kdoor::WriteBridge(f, d); }));
    }
    return seeds;
}

inline int ReadBridge(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnPassage o;
    CKHkFoldawayBridge bridge;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return bridge.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        bridge.Start();
        bridge.SetDefaultState(false);
        bridge.SectorNowValid();
        uint8_t u8On = 1;
        bridge.MessageProc(CKHkFoldawayBridge::c_usOpen, &u8On);
        // Enough steps for a few planks and railings, bounded whatever the data.
        for (int i = 0; i < 64 && bridge.GetState() != CKHkFoldawayBridge::eStateOpen; ++i)
        {
            bridge.Update(&o.m_Clock);
        }
        SApplyGameState state;
        state.m_u32Kind = CKHkFoldawayBridge::c_u32GameStateOpen;
        bridge.SetGameState(&state);
        bridge.Restart();
        bridge.SectorNowInvalid();
    }
    bridge.Destroy();
    return iResult;
}
inline std::vector<Bytes> TollSeeds(CKwnWorld&)
{
    SKwnPassage o;
    std::vector<Bytes> seeds;
    for (bool bParts : {true, false})
    {
        ktoll::STollData d;
        d.m_apRefs[0] = &o.m_Node;
        d.m_apRefs[1] = &o.m_Sounds;
        d.m_apRefs[2] = bParts ? &o.m_Booth : nullptr;
        d.m_apRefs[3] = bParts ? &o.m_Anims : nullptr;
        d.m_apRefs[4] = bParts ? &o.m_Volume : nullptr;
        d.m_u32TriggerCount = bParts ? 1 : 0;
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return ktoll::WriteToll(f, d); }));
    }
    return seeds;
}

inline int ReadToll(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnPassage o;
    CKHkToll toll;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return toll.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        toll.Start();
        toll.SetDefaultState(false);
        toll.SectorNowValid();
        for (int i = 0; i < 4; ++i)
        {
            toll.Update(&o.m_Clock);
        }
        uint32_t au32Query[2] = {0xFFFFFFFF, 0};
        toll.MessageProc(CKHkToll::c_usContextAction, au32Query);
        toll.Restart();
        toll.SectorNowInvalid();
        if (o.m_Volume.m_pParent)
        {
            o.m_Volume.m_pParent->DetachChild(&o.m_Volume);
        }
    }
    toll.Destroy();
    return iResult;
}

// The car's part of a seed: all its parts (case 0), no cabin and no cable
// (1), a cable without flags (2).
inline ktelepher::STelepherData TelepherData(SKwnPassage& o, int a_iCase)
{
    ktelepher::STelepherData d;
    d.m_pLeaf = &o.m_Node;
    d.m_pDetector = &o.m_aDetectors[0];
    d.m_apMeshes[0] = &o.m_aMeshes[0];
    d.m_apMeshes[1] = &o.m_aMeshes[1];
    IKSerializable* pPath = a_iCase == 2 ? static_cast<IKSerializable*>(&o.m_BarePath) : &o.m_Path;
    IKSerializable* const apRefs[15] = {a_iCase == 1 ? nullptr : &o.m_aNodes[0],
                                        &o.m_aNodes[1],
                                        &o.m_aNodes[0],
                                        &o.m_aNodes[1],
                                        a_iCase == 1 ? nullptr : pPath,
                                        &o.m_HotSpot,
                                        &o.m_HotSpot,
                                        &o.m_HotSpot,
                                        &o.m_HotSpot,
                                        &o.m_HotSpot,
                                        &o.m_HotSpot,
                                        &o.m_HotSpot,
                                        &o.m_HotSpot,
                                        &o.m_Anims,
                                        nullptr};
    for (int i = 0; i < 15; ++i)
    {
        d.m_apRefs[i] = apRefs[i];
    }
    d.m_au32TriggerCounts[0] = a_iCase == 0 ? 1 : 0;
    d.m_pSounds = &o.m_Sounds;
    return d;
}

inline std::vector<Bytes> TelepherSeeds(CKwnWorld&)
{
    SKwnPassage o;
    std::vector<Bytes> seeds;
    for (int iCase = 0; iCase < 3; ++iCase)
    {
        ktelepher::STelepherData d = TelepherData(o, iCase);
        // The first seeds were written without the auxiliary hot spots: kept as they were.
        d.m_apRefs[6] = d.m_apRefs[8] = nullptr;
        seeds.push_back(
            KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return ktelepher::WriteTelepher(f, d); }));
    }
    return seeds;
}

// A loaded car put through its life: started, detected, given messages whose
// data is no hero, ridden along its cable for a_iFrames frames (a_fBeforeFrame
// run before each), deactivated, restored, restarted and unloaded.
template <class TCar, class TBeforeFrame>
void UseTelepher(SKwnPassage& o, TCar& car, int a_iFrames, TBeforeFrame a_fBeforeFrame)
{
    car.SetDefaultState(false);
    car.Start();
    car.SectorLoaded(car.m_i32Sector);
    o.m_aDetectors[0].Then({kdoor::CScriptDetector::eEnter, kdoor::CScriptDetector::eIn});
    car.Update(&o.m_Clock);
    // Use and release by something that is no hero: ignored.
    car.MessageProc(CKHkTelepher::c_usUse, &o.m_Item);
    car.MessageProc(CKHkTelepher::c_usRelease, &o.m_Item);
    car.MessageProc(CKHkTelepher::c_usUse, nullptr);
    // An empty ride along the cable and back, bounded whatever the data.
    car.m_States.Change(&car, nullptr, CKHkTelepher::eStateMove);
    car.m_oSpeed = {car.m_fMaxSpeed, car.m_fAcceleration, 0.0f};
    for (int i = 0; i < a_iFrames; ++i)
    {
        a_fBeforeFrame(i);
        car.Update(&o.m_Clock);
    }
    uint8_t u8Off = 0;
    car.MessageProc(IKHkMeca::c_usActivation, &u8Off);
    for (int i = 0; i < 8; ++i)
    {
        car.Update(&o.m_Clock);
    }
    SApplyGameState state;
    state.m_u32Kind = CKHkTelepher::c_u32GameStateParked;
    state.m_u32Value = 1;
    car.SetGameState(&state);
    for (unsigned uKind = 0; uKind < 4; ++uKind)
    {
        car.IsStateAccessor(uKind);
    }
    car.Restart();
    car.SectorNowInvalid();
}

inline int ReadTelepher(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnPassage o;
    CKHkTelepher car;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return car.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1 && car.PostLoad(eSerializationLevel) == 1)
    {
        UseTelepher(o, car, 8, [](int) {});
    }
    car.Destroy();
    return iResult;
}

// Blink curves of 0, 1 and 2 entries, parts of the wrong kind and, in a game
// record (which carries the count without its curve), a count of 0xFFFFFFFF.
inline std::vector<Bytes> TelepherAutoSeedsOfType(ESerializationType a_eType)
{
    SKwnPassage o;
    std::vector<Bytes> seeds;
    struct SCase
    {
        uint32_t m_u32Count;
        std::vector<float> m_Blink;
        bool m_bWrongKinds;
    };
    SCase const cases[] = {{0, {}, false},
                           {1, {0.5f, 255.0f}, false},
                           {2, {0.0f, 255.0f, 1.0f, 0.0f}, false},
                           {0xFFFFFFFF, {0.0f, 255.0f}, false},
                           {2, {0.0f, 255.0f, 1.0f, 0.0f}, true}};
    for (SCase const& c : cases)
    {
        if (c.m_u32Count == 0xFFFFFFFF && a_eType == eSerializationLevel)
        {
            continue;  // a level curve past the bytes is refused; seeds must read
        }
        ktelepher::STelepherData const d = TelepherData(o, 0);
        ktelepher::SAutoData a;
        a.m_u32BlinkCount = c.m_u32Count;
        a.m_Blink = c.m_Blink;
        IKSerializable* const apRefs[4] = {&o.m_aNodes[0], &o.m_aNodes[1], c.m_bWrongKinds ? static_cast<IKSerializable*>(&o.m_Path) : &o.m_Node,
                                           c.m_bWrongKinds ? static_cast<IKSerializable*>(&o.m_Item) : &o.m_Sounds};
        std::copy(std::begin(apRefs), std::end(apRefs), a.m_apRefs);
        seeds.push_back(KwnWrittenWithHandles(
            o.m_Table, [&](IKFile* f) { return ktelepher::WriteTelepherAuto(f, d, a, a_eType); }));
    }
    return seeds;
}

template <ESerializationType TType>
int ReadTelepherAutoOfType(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnPassage o;
    CKHkTelepherAuto car;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return car.Load(f, TType); }, &o.m_Table);
    if (iResult == 1 && car.PostLoad(TType) == 1)
    {
        // Flipped, warned both ways and asked what it shows; the knocked-out rider's hit answered.
        UseTelepher(o, car, 40, [&](int i) {
            if (i % 10 == 0)
            {
                car.m_u32Flags |= CKHkTelepherAuto::c_u32FlagUpsideDown | (i % 20 ? CKHkTelepherAuto::c_u32FlagRolling : 0u);
                uint8_t u8Side = uint8_t(i % 20);
                car.MessageProc(CKHkTelepherAuto::c_usWarning, &u8Side);
            }
        });
        uint32_t au32Query[2] = {0xFFFFFFFF, 0};
        car.MessageProc(CKHkTelepherAuto::c_usContextAction, au32Query);
        SHeroHitProperties hit;
        car.MessageProc(CKHkTelepherAuto::c_usHeroHit, &hit);
        car.MessageProc(CKHkTelepherAuto::c_usWarning, nullptr);
    }
    car.Destroy();
    return iResult;
}

inline std::vector<Bytes> TelepherAutoSeeds(CKwnWorld&) { return TelepherAutoSeedsOfType(eSerializationLevel); }
inline std::vector<Bytes> TelepherAutoGameSeeds(CKwnWorld&) { return TelepherAutoSeedsOfType(eSerializationGame); }

// All its parts; none; parts of the wrong kind.
inline std::vector<Bytes> TelepherTowedSeeds(CKwnWorld&)
{
    SKwnPassage o;
    std::vector<Bytes> seeds;
    for (int iCase = 0; iCase < 3; ++iCase)
    {
        ktelepher::STelepherData const d = TelepherData(o, 0);
        ktelepher::STowedData t;
        IKSerializable* const apAll[7] = {&o.m_aNodes[0], &o.m_aNodes[1],     &o.m_HotSpot,  &o.m_Anims,
                                          &o.m_aDetectors[1], &o.m_Sounds, &o.m_TowedCpnt};
        IKSerializable* const apWrong[7] = {&o.m_Path, &o.m_Anims, &o.m_Node, &o.m_Item, &o.m_Node, &o.m_Path, &o.m_Fx};
        for (int i = 0; i < 7; ++i)
        {
            t.m_apRefs[i] = iCase == 0 ? apAll[i] : iCase == 2 ? apWrong[i] : nullptr;
        }
        t.m_au32TriggerCounts[1] = iCase == 0 ? 1 : 0;
        seeds.push_back(KwnWrittenWithHandles(
            o.m_Table, [&](IKFile* f) { return ktelepher::WriteTelepherTowed(f, d, t); }));
    }
    return seeds;
}

inline int ReadTelepherTowed(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnPassage o;
    CKHkTelepherTowed car;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return car.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1 && car.PostLoad(eSerializationLevel) == 1)
    {
        // The handle dropped and left free, then brought back at the end.
        UseTelepher(o, car, 16, [&](int i) {
            if (i == 0)
            {
                car.UpdateStateEnterIntoCabin(&o.m_Clock, eStateLeave, CKHkTelepher::eStateMove);
            }
            if (i == 12)
            {
                car.m_States.Change(&car, nullptr, CKHkTelepher::eStateJumpFromNacelle);
            }
        });
        uint32_t au32Query[2] = {0xFFFFFFFF, 0};
        car.MessageProc(CKHkTelepherTowed::c_usContextAction, au32Query);
        if (car.m_pHandle && car.m_pHandle->m_pParent)
        {
            car.m_pHandle->m_pParent->DetachChild(car.m_pHandle);
        }
    }
    car.Destroy();
    return iResult;
}

inline std::vector<Bytes> TelepherTowedCpntSeeds(CKwnWorld&)
{
    SKwnPassage o;
    std::vector<Bytes> seeds;
    for (IKSerializable* p : {static_cast<IKSerializable*>(&o.m_Fx), static_cast<IKSerializable*>(nullptr),
                              static_cast<IKSerializable*>(&o.m_Node)})
    {
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return KWriteReference(f, p); }));
    }
    return seeds;
}

inline int ReadTelepherTowedCpnt(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnPassage o;
    CKTelepherTowedCpnt cpnt;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return cpnt.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        CVector3 const v(1.0f, 2.0f, 3.0f);
        cpnt.PlayWarningFX(&v, true);
        cpnt.PlayWarningFX(nullptr, false);
    }
    cpnt.Destroy();
    return iResult;
}
}  // namespace kwnmalformed
