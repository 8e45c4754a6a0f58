// The ".KWN" malformed-input harness's rows for the level challenges: the
// counter (accessor entries 0, 1 and 2, the second naming an object that
// publishes nothing; 2D and 3D) and its digit pool (0, 9 and 10 nodes),
// read over a table of what they name; the harness's mutations give the
// refusals (entry counts up to 0xFFFFFFFF past the bytes, references of
// other classes or missing, cut records). An accepted counter is used:
// started, validated, shown, commanded, ended, its sector unloaded,
// destroyed; an accepted pool hands out, fades, scales and kills models.
// The enemy target (with all its parts and a bonus kind; without counter,
// front, volume and marker; no turns per hit; level and game records) is
// shown, hit, spun, completed, queried for locks and commanded. The enemy
// pit (curves of 0, 1 and 2 points, with and without its parts) is opened,
// aimed at, hit, filled, left and commanded; counts past the bytes come
// from the mutations. The checkpoint (with and without mesh and spawn
// point; level and game records) is offered and used by a hero and by data
// that is no hero. The pressure stone (pressed by heroes, enemies and
// mechanisms; level and game records), the switch (groups over stones,
// empty groups, a member of another class) and the activator (with and without its parts)
// are updated, commanded, restored and unloaded; starts out of order come
// from the mutations and the switch's own seeds. The lock machine gun (one,
// three and no lock slots, slot heroes or none, move speeds; its u8 counts
// up to 255 from the mutations) is taken over, used, hit and left.
// Included by KTestKwnMalformed.h before its row list. Tests only.
#pragma once

#include "Commun/K/KMeca/Counter/CKHkCounter.h"
#include "Commun/K/KMeca/Counter/KTestCounter.h"
#include "Commun/K/KMeca/Door/KTestDoor.h"
#include "Commun/K/KMeca/EnemyTarget/CKHkEnemyTarget.h"
#include "Commun/K/KMeca/EnemyTarget/CKHkEnemyTargetPit.h"
#include "Commun/K/KBonus/CKBonusSpitterCpnt.h"
#include "K/KCore/CGround.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "Commun/K/KMeca/EnemyTarget/KTestEnemyTarget.h"
#include "Commun/K/KMeca/Hook/IKMecaCpnt.h"
#include "Commun/K/KMeca/Hook/KMecaNode.h"
#include "Commun/K/KMeca/LockMachineGun/CKHkLockMachineGun.h"
#include "Commun/K/KMeca/LockMachineGun/KTestLockMachineGun.h"
#include "Commun/K/KMeca/Switch/CKHkActivator.h"
#include "Commun/K/KMeca/Switch/CKHkCheckPoint.h"
#include "Commun/K/KMeca/Switch/CKHkPressionStone.h"
#include "Commun/K/KMeca/Switch/CKHkSwitch.h"
#include "Commun/K/KHero/KTestHero.h"
#include "K/KModules/KGL/2d/CBillboard2d.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "Commun/K/KMeca/Switch/KTestSwitch.h"
#include "K/KCore/CKGameModule.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KSL/CKSoundDictionary.h"

namespace kwnmalformed
{
// Supplies the seed records of the level challenges and runs each accepted one through a short
// life. Both sides share this struct: a seed function builds one to write references as handles,
// its reader builds another to resolve them, so they agree through the table and not through
// addresses. A reader loads the bytes, calls PostLoad except for the digit pool and the
// checkpoint, uses the object, and destroys it even after a refused load. The objects a record
// names are members here, so links into them must be dropped before the struct goes.
struct SKwnChallenge
{
    SKwnChallenge()
        : m_Table({&m_Node, &m_Anchor, &m_Detector, &m_Sounds, &m_Number, &m_Source, &m_aDigits[0], &m_aDigits[1],
                   &m_aDigits[2], &m_aDigits[3], &m_aDigits[4], &m_aDigits[5], &m_aDigits[6], &m_aDigits[7],
                   &m_aDigits[8], &m_aDigits[9], &m_Front, &m_Volume, &m_Cpnt, &m_Counter, &m_aGrounds[0], &m_aGrounds[1],
                   &m_aGrounds[2], &m_aGrounds[3], &m_HotSpot, &m_Spitter, &m_Spawn, &m_aStones[0], &m_aStones[1],
                   &m_aStones[2], &m_Lever, &m_Anims, &m_aMarks[0], &m_aMarks[1], &m_aMarks[2], &m_aHeroes[0],
                   &m_aHeroes[1]})
    {
        m_Source.m_u32Value = 108;
        m_HotSpot.m_pNode = &m_Anchor;
    }
    ~SKwnChallenge()
    {
        // This runs for instances whose counter and pool were never loaded too, the seed
        // functions' among them, so Destroy has to accept an object still in its constructed
        // state.
        m_Counter.Destroy();
        m_Number.Destroy();
        // The nodes are members, so the links between them are cut while all of them still exist.
        // Members go in reverse order of declaration, which would end the digits before the anchor
        // they may hang on.
        m_Node.DetachAllChilds();
        m_HotSpot.m_pNode = nullptr;
        m_Anchor.DetachAllChilds();
    }
    // The pool of ten models, loaded from its own record.
    bool LoadNumber()
    {
        std::vector<IKSerializable*> nodes;
        for (CNode& node : m_aDigits)
        {
            nodes.push_back(&node);
        }
        // The record is written and read back over this instance's own table, so its ten handles
        // come back as this instance's m_aDigits. The pool is thus filled through its real Load
        // and not by setting its fields.
        Bytes const bytes = KwnWrittenWithHandles(
            m_Table, [&](IKFile* f) { return kcounter::WriteNumber(f, nodes, std::vector<float>(10, 0.5f)); });
        CKTestMemFile file(bytes, &m_Table);
        return m_Number.Load(&file, eSerializationLevel) == 1;
    }

    CNode m_Node;
    CNode m_Anchor;
    kdoor::CScriptDetector m_Detector;
    CKSoundDictionaryID m_Sounds;
    CKNumber m_Number;
    kcounter::CValueSource m_Source;
    CNode m_aDigits[10];
    CNode m_Front;
    CKAABB m_Volume;
    CKTargetCpnt m_Cpnt;
    // No row loads this one. The target and the pit name it as their counter, and so work with a
    // counter in its constructed state.
    CKHkCounter m_Counter;
    // Not in m_Table, so a record can't name an enemy. The readers pass these by pointer in hits
    // and messages.
    kenemytarget::CTestEnemy m_aEnemies[2];
    CCollisionMesh m_aGrounds[4];
    CSGHotSpot m_HotSpot;
    CKBonusSpitterCpnt m_Spitter;
    CKGameSpawnPoint m_Spawn;
    CKHkPressionStone m_aStones[3];
    CBillboard2d m_aMarks[3];
    khero::CTestHero m_aHeroes[2];
    CAnimatedNode m_Lever;
    CAnimationDictionary m_Anims;
    kgl::CTestAnimClock m_Clock{0.25f};
    // Declared last, so it is built after the objects whose addresses it takes and is gone before
    // them. A new member can be named by a record once it is also in the constructor's list, which
    // the writing and reading instances share.
    CKwnObjectTable m_Table;
};

inline std::vector<Bytes> MecaCounterSeeds(CKwnWorld&)
{
    SKwnChallenge o;
    std::vector<Bytes> seeds;
    struct SCase
    {
        int m_iEntries;
        uint8_t m_b3D;
    };
    // The first number is how many of the two entries below are written, the second the 3D flag.
    // {1, 1} writes the valid entry alone in 3D, and {0, 0} writes an empty list in 2D.
    for (SCase const& c : {SCase{2, 1}, SCase{0, 0}, SCase{1, 1}})
    {
        kcounter::SCounterData d;
        d.m_pLeaf = &o.m_Node;
        d.m_pDetector = &o.m_Detector;
        d.m_Triggers = {&o.m_Sounds};
        d.m_pSounds = &o.m_Sounds;
        d.m_pNumber = &o.m_Number;
        d.m_pAnchor = &o.m_Anchor;
        d.m_b3DMode = c.m_b3D;
        // The second entry names an object that publishes nothing.
        IKSerializable* const apObjects[2] = {&o.m_Source, &o.m_Node};
        // m_iEntries indexes apObjects, so a new case may ask for two entries at most.
        for (int i = 0; i < c.m_iEntries; ++i)
        {
            d.m_Entries.push_back({apObjects[i], 1, kcounter::CValueSource::c_u32Value});
        }
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return kcounter::WriteCounter(f, d); }));
    }
    return seeds;
}

// Returns Load's own result. A refusal by PostLoad skips the use of the counter but does not
// change what is returned; the other readers that call PostLoad do the same.
inline int ReadMecaCounter(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnChallenge o;
    // The seeds name m_Number as the counter's pool, so its models must be in place before the
    // counter is started and draws on them.
    o.LoadNumber();
    CKHkCounter counter;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return counter.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1 && counter.PostLoad(eSerializationLevel) == 1)
    {
        counter.Start();
        counter.SetDefaultState(false);
        counter.SectorNowValid();
        counter.ModuleInit_StateON();
        counter.ExtCounterModeStandBy();
        o.m_Detector.Then({kdoor::CScriptDetector::eEnter, kdoor::CScriptDetector::eIn});
        for (int i = 0; i < 3; ++i)
        {
            counter.Update(&o.m_Clock);
        }
        // Messages take their data as an untyped pointer. This one expects the address of a byte,
        // so the value is a uint8_t and not an int.
        uint8_t u8Value = 250;
        counter.MessageProc(CKHkCounter::c_usSetValue, &u8Value);
        counter.Update(&o.m_Clock);
        counter.ExtCounterFinish();
        // The ending's delay and fade, bounded whatever the data.
        for (int i = 0; i < 16 && counter.GetState() != CKHkCounter::eStateCompleted; ++i)
        {
            counter.Update(&o.m_Clock);
        }
        // Sent after the loop whether the counter completed or used up its 16 frames, so the
        // message must be accepted in either state, and without data.
        counter.MessageProc(CKHkCounter::c_usLockFade, nullptr);
        counter.Restart();
        counter.SectorNowInvalid();
    }
    // Also reached after a refusal, when a cut record may have filled the counter in part. It
    // comes while o still holds everything the counter can refer to.
    counter.Destroy();
    return iResult;
}

inline std::vector<Bytes> CounterNumberSeeds(CKwnWorld&)
{
    SKwnChallenge o;
    std::vector<Bytes> seeds;
    // The node count changes but the list of floats stays at ten, so the seeds with 0 and 9 nodes
    // differ from the full one in their nodes alone. The count can't exceed the ten entries of
    // m_aDigits.
    for (int iNodes : {10, 0, 9})
    {
        std::vector<IKSerializable*> nodes;
        for (int i = 0; i < iNodes; ++i)
        {
            nodes.push_back(&o.m_aDigits[i]);
        }
        seeds.push_back(KwnWrittenWithHandles(
            o.m_Table, [&](IKFile* f) { return kcounter::WriteNumber(f, nodes, std::vector<float>(10, 0.5f)); }));
    }
    return seeds;
}

inline int ReadCounterNumber(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnChallenge o;
    CKNumber number;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return number.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        // Asking for 3 twice in a row wants the same digit again while the model from the first
        // request has not been killed. 0 and 9 are the two ends of the digit range.
        for (uint8_t u8Digit : {3, 3, 0, 9})
        {
            // FireAt has no parameter for the digit, so the request has to be set in this field
            // before each call.
            number.m_uRequestedDigit = u8Digit;
            number.FireAt(CVector3(1.0f, 0.0f, 0.0f), CVector3(), 0.0f, nullptr, nullptr, 1.0f);
            // m_uLastIndex is read after FireAt and used without looking at its result. With an
            // empty pool there is no model to hand out, so these calls must stand an index with
            // nothing behind it.
            number.AttachToBranch(number.m_uLastIndex, &o.m_Anchor);
            number.SetNodeAlpha(number.m_uLastIndex, 128);
            number.SetNumberSize(number.m_uLastIndex, 2.0f);
        }
        // Kills just the last model handed out; the earlier ones are still out when the pool is
        // reloaded and destroyed.
        number.KillProjectile(number.m_uLastIndex);
        // The file is null, so a Load at game level must get by without reading from the stream.
        number.Load(nullptr, eSerializationGame);
        // The loop hung models on the anchor. They are taken off here so that Destroy does not
        // meet them still attached, which the struct's destructor would be too late for.
        o.m_Anchor.DetachAllChilds();
    }
    number.Destroy();
    return iResult;
}

// The target's part of a seed: all its parts (case 0), none of them and no
// turns per hit (1).
inline kenemytarget::STargetData TargetData(SKwnChallenge& o, int a_iCase)
{
    // The result holds pointers into o, so it must be written while that o lives and with that o's
    // table. Fields not set here keep the defaults of STargetData.
    kenemytarget::STargetData d;
    d.m_pLeaf = &o.m_Node;
    d.m_pDetector = &o.m_Detector;
    d.m_pSounds = &o.m_Sounds;
    if (a_iCase == 0)
    {
        d.m_i32BonusKind = 2;
        d.m_pHitVolume = &o.m_Volume;
        d.m_pCounter = &o.m_Counter;
        d.m_pFrontNode = &o.m_Front;
        d.m_pTargetCpnt = &o.m_Cpnt;
        d.m_HitTriggers = {&o.m_Sounds};
    }
    else
    {
        d.m_u8TurnsPerHit = 0;
    }
    return d;
}

// TType picks the kind of record written. These seeds suit the ReadEnemyTarget of the same TType,
// which passes it on to Load and PostLoad.
template <ESerializationType TType>
inline std::vector<Bytes> EnemyTargetSeeds(CKwnWorld&)
{
    SKwnChallenge o;
    std::vector<Bytes> seeds;
    for (int iCase : {0, 1})
    {
        kenemytarget::STargetData const d = TargetData(o, iCase);
        seeds.push_back(
            KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return kenemytarget::WriteEnemyTarget(f, d, TType); }));
    }
    return seeds;
}

template <ESerializationType TType>
inline int ReadEnemyTarget(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnChallenge o;
    CKHkEnemyTarget target;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return target.Load(f, TType); }, &o.m_Table);
    if (iResult == 1 && target.PostLoad(TType) == 1)
    {
        target.Start();
        target.SetDefaultState(false);
        target.SectorNowValid();
        o.m_Detector.Then({kdoor::CScriptDetector::eEnter, kdoor::CScriptDetector::eIn, kdoor::CScriptDetector::eIn,
                           kdoor::CScriptDetector::eOut});
        CVector3 const vHero(0.0f, 0.0f, 4.0f);
        for (int i = 0; i < 4; ++i)
        {
            // The hit comes before the frame's Update, so the first one reaches a target that has
            // not been updated yet. The two enemies take turns: 0, 1, 0, 1.
            target.ExtEnemyTouched(&o.m_aEnemies[i % 2]);
            target.ExtIsLockable(&vHero);
            target.Update(&o.m_Clock);
        }
        // Here the number itself travels in the pointer, unlike the query below, which gets an
        // address to write to. 0x1FF is 511, more than a byte holds: cut to 8 bits it would be
        // 255. The hit that follows then starts from this count.
        target.MessageProc(CKHkEnemyTarget::c_usSetEnemiesThrown, reinterpret_cast<void*>(uintptr_t(0x1FF)));
        int32_t i32Thrown = 0;
        target.MessageProc(CKHkEnemyTarget::c_usGetEnemiesThrown, &i32Thrown);
        target.ExtEnemyTouched(&o.m_aEnemies[0]);
        CMatrix34 m;
        target.ExtFillLockMatrix(&m);
        target.Restart();
        target.SectorNowInvalid();
        // The volume and the front node belong to o and not to the target, so they are taken out
        // of whatever they were hung on before the target is destroyed.
        KMecaDetach(&o.m_Volume);
        KMecaDetach(&o.m_Front);
    }
    target.Destroy();
    return iResult;
}

inline std::vector<Bytes> EnemyPitSeeds(CKwnWorld&)
{
    SKwnChallenge o;
    std::vector<Bytes> seeds;
    for (int iCase : {0, 1, 2})
    {
        kenemytarget::SPitData d;
        d.m_pLeaf = &o.m_Node;
        d.m_pDetector = &o.m_Detector;
        d.m_pSounds = &o.m_Sounds;
        if (iCase != 1)
        {
            d.m_pPitVolume = &o.m_Volume;
            d.m_pSpitter = &o.m_Spitter;
            d.m_apNodes[0] = &o.m_aDigits[0];
            d.m_apNodes[1] = &o.m_aDigits[1];
            d.m_apNodes[2] = &o.m_aDigits[2];
            for (int i = 0; i < 4; ++i)
            {
                d.m_apGrounds[i] = &o.m_aGrounds[i];
            }
            d.m_pHotSpot = &o.m_HotSpot;
            d.m_pCounter = &o.m_Counter;
            d.m_pTargetCpnt = &o.m_Cpnt;
            d.m_HitTriggers = {&o.m_Sounds};
        }
        // Curves of 2, 1 and 0 points by case, turning through the rotations.
        for (int r = 0; r < 3; ++r)
        {
            // The sum shifts the three lengths by one per case. Case 0 gives the curves 0, 1 and 2
            // points, case 1 gives 1, 2 and 0, case 2 gives 2, 0 and 1, so each curve is seen once
            // at each length.
            int const iPoints = (iCase + r) % 3;
            for (int p = 0; p < iPoints; ++p)
            {
                // The first value rises with p, so the points are in order. In case 0 the last
                // curve gets {0, 90} and {1, 135}.
                d.m_aCurves[r].push_back({float(p), 45.0f * float(p + r)});
            }
        }
        d.m_u8OpensOnEntry = iCase == 2 ? 0 : 1;
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return kenemytarget::WriteEnemyPit(f, d); }));
    }
    return seeds;
}

inline int ReadEnemyPit(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnChallenge o;
    CKHkEnemyTargetPit pit;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return pit.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1 && pit.PostLoad(eSerializationLevel) == 1)
    {
        pit.Start();
        pit.SetDefaultState(false);
        pit.SectorNowValid();
        o.m_Detector.Then({kdoor::CScriptDetector::eOut, kdoor::CScriptDetector::eEnter, kdoor::CScriptDetector::eIn,
                           kdoor::CScriptDetector::eIn, kdoor::CScriptDetector::eIn, kdoor::CScriptDetector::eIn,
                           kdoor::CScriptDetector::eLeave});
        // The aim query's data, built by hand: zeros with the enemy's pointer at byte 16. It is
        // copied in with memcpy because a char array promises no alignment for a pointer. The
        // buffer is not cleared between frames, so anything the pit writes there is still in it at
        // the next query.
        unsigned char aQuery[32] = {};
        IKSerializable* pEnemy = &o.m_aEnemies[0];
        std::memcpy(aQuery + 16, &pEnemy, sizeof pEnemy);
        CVector3 const vHero(0.0f, 0.0f, 4.0f);
        for (int i = 0; i < 8; ++i)
        {
            pit.Update(&o.m_Clock);
            pit.MessageProc(CKHkEnemyTargetPit::c_usAimQuery, aQuery);
            pit.ExtIsLockable(&vHero);
            // True for i = 1, 4 and 7, so hits fall between frames without one, and the last comes
            // in the final frame with no Update after it.
            if (i % 3 == 1)
            {
                pit.ExtEnemyTouched(&o.m_aEnemies[0]);
                pit.ExtEnemyInPit();
            }
        }
        pit.MessageProc(CKHkEnemyTargetPit::c_usEnemyArrived, &o.m_aEnemies[0]);
        // The same message with an object that is no enemy: the handler can't take the pointer's
        // class for granted.
        pit.MessageProc(CKHkEnemyTargetPit::c_usEnemyArrived, &o.m_Sounds);
        uint8_t u8Off = 0;
        uint8_t u8On = 1;
        // Switched off and on again, so the lock matrix, the restart and the unload below meet a
        // pit that has been reactivated.
        pit.MessageProc(IKHkMeca::c_usActivation, &u8Off);
        pit.MessageProc(IKHkMeca::c_usActivation, &u8On);
        CMatrix34 m;
        pit.ExtFillLockMatrix(&m);
        pit.Restart();
        pit.SectorNowInvalid();
    }
    pit.Destroy();
    return iResult;
}

template <ESerializationType TType>
inline std::vector<Bytes> CheckPointSeeds(CKwnWorld&)
{
    SKwnChallenge o;
    std::vector<Bytes> seeds;
    for (bool bParts : {true, false})
    {
        kswitch::SCheckPointData d;
        d.m_pLeaf = &o.m_Node;
        // Mesh and spawn point come and go together in the seeds; a record with just one of them
        // has to come from a mutation.
        d.m_pMesh = bParts ? &o.m_aGrounds[0] : nullptr;
        d.m_pSpawnPoint = bParts ? &o.m_Spawn : nullptr;
        seeds.push_back(
            KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return kswitch::WriteCheckPoint(f, d, TType); }));
    }
    return seeds;
}

// Load alone decides here: there is no PostLoad and no SetDefaultState before the checkpoint is
// used, unlike in the target and pit readers.
template <ESerializationType TType>
inline int ReadCheckPoint(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnChallenge o;
    CKHkCheckPoint checkPoint;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return checkPoint.Load(f, TType); }, &o.m_Table);
    if (iResult == 1)
    {
        checkPoint.Start();
        checkPoint.SectorNowValid();
        checkPoint.Update(&o.m_Clock);
        // The first word starts with every bit set, where the activator and the gun are asked with
        // zero, so an answer that merges into the word and one that replaces it look different.
        uint32_t au32Query[2] = {0xFFFFFFFF, 0};
        checkPoint.MessageProc(CKHkCheckPoint::c_usContextAction, au32Query);
        // The user is a sound dictionary, so the checkpoint has to check what it was given before
        // treating it as a hero.
        checkPoint.MessageProc(CKHkCheckPoint::c_usUse, &o.m_Sounds);
        checkPoint.Restart();
        checkPoint.SectorNowInvalid();
    }
    checkPoint.Destroy();
    return iResult;
}
template <ESerializationType TType>
inline std::vector<Bytes> StoneSeeds(CKwnWorld&)
{
    SKwnChallenge o;
    std::vector<Bytes> seeds;
    // 0xF0 sets bits 4 to 7, 0x20 bit 5 alone. The flags also choose the plate below, so the
    // second seed has fewer flags and no plate.
    for (uint32_t u32Flags : {0xF0u, 0x20u})
    {
        kswitch::SStoneData d;
        d.m_pLeaf = &o.m_Node;
        d.m_u32Flags = u32Flags;
        d.m_pPlate = u32Flags == 0xF0u ? &o.m_Front : nullptr;
        d.m_apGrounds[0] = &o.m_aGrounds[0];
        d.m_pSounds = &o.m_Sounds;
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return kswitch::WriteStone(f, d, TType); }));
    }
    return seeds;
}

template <ESerializationType TType>
inline int ReadStone(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnChallenge o;
    CKHkPressionStone stone;
    int const iResult = KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return stone.Load(f, TType); }, &o.m_Table);
    if (iResult == 1 && stone.PostLoad(TType) == 1)
    {
        stone.Start();
        stone.SetDefaultState(false);
        stone.SectorNowValid();
        uint8_t u8On = 1;
        for (int i = 0; i < 6; ++i)
        {
            stone.Update(&o.m_Clock);
            // The force message follows the third Update, which leaves three frames, i = 3 to 5,
            // to run with it.
            if (i == 2)
            {
                stone.MessageProc(CKHkPressionStone::c_usForce, &u8On);
            }
        }
        SApplyGameState const state{CKHkPressionStone::c_u32GameStatePressed, 1};
        stone.SetGameState(&state);
        // A second SectorNowValid with no unload in between, so the call must bear repeating. It
        // comes after the saved state was applied, and the Update then runs on that state.
        stone.SectorNowValid();
        stone.Update(&o.m_Clock);
        stone.SectorNowInvalid();
    }
    stone.Destroy();
    return iResult;
}

inline std::vector<Bytes> SwitchSeeds(CKwnWorld&)
{
    SKwnChallenge o;
    std::vector<Bytes> seeds;
    // Two groups over three stones; one group holding a member that is no
    // stone; an empty group between two and one at the end. Starts out of
    // order come from the mutations: a seed must read.
    std::vector<std::vector<uint8_t>> const starts = {{0, 2}, {0}, {0, 1, 1, 3}};
    // Each start is an index into the three members, and a group ends where the next begins. {0,
    // 2} gives members 0 and 1, then 2. {0, 1, 1, 3} gives member 0, nothing, members 1 and 2, and
    // a last group that starts at the end and is empty.
    for (size_t i = 0; i < starts.size(); ++i)
    {
        kswitch::SSwitchData d;
        d.m_pLeaf = &o.m_Node;
        d.m_GroupStarts = starts[i];
        // The cast gives both arms of the choice a common type; a sound dictionary pointer and a
        // stone pointer have none of their own.
        d.m_Members = {&o.m_aStones[0], i == 1 ? static_cast<IKSerializable*>(&o.m_Sounds) : &o.m_aStones[1],
                       &o.m_aStones[2]};
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return kswitch::WriteSwitch(f, d); }));
    }
    return seeds;
}

inline int ReadSwitch(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnChallenge o;
    CKHkSwitch sw;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return sw.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1 && sw.PostLoad(eSerializationLevel) == 1)
    {
        // The switch's members are o's stones, which no record has loaded. They are started before
        // the switch, so that it finds them running.
        for (CKHkPressionStone& r : o.m_aStones)
        {
            r.Start();
        }
        sw.Start();
        sw.SetDefaultState(false);
        sw.SectorNowValid();
        // Pressed by setting the flag directly, with no Update of the stone. In the first seed
        // this stone is the whole of group 1.
        o.m_aStones[2].m_u32Flags |= CKHkPressionStone::c_u32FlagPressed;
        // Group 1 exists in two of the seeds and is already past the end in the one with a single
        // group; 200 is past the end in all three.
        for (uint8_t u8Group : {uint8_t(1), uint8_t(200)})
        {
            sw.Update(&o.m_Clock);
            sw.MessageProc(CKHkSwitch::c_usSelect, &u8Group);
        }
        uint8_t u8Off = 0;
        sw.MessageProc(IKHkMeca::c_usActivation, &u8Off);
        // Again a group past the end in each seed, this time arriving as saved state and not as a
        // message.
        SApplyGameState const state{CKHkSwitch::c_u32GameStateGroup, 7};
        sw.SetGameState(&state);
        // Neither the bytes nor the result are looked at. The call makes the switch write itself
        // out after the group numbers above.
        CKTestMemFile saved;
        sw.Save(&saved, eSerializationLevel);
        sw.SectorNowInvalid();
    }
    sw.Destroy();
    return iResult;
}

inline std::vector<Bytes> ActivatorSeeds(CKwnWorld&)
{
    SKwnChallenge o;
    std::vector<Bytes> seeds;
    for (bool bParts : {true, false})
    {
        kswitch::SActivatorData d;
        // The animated node serves as the leaf, for the activator and the gun alike, where the
        // other challenges use a plain node.
        d.m_pLeaf = &o.m_Lever;
        d.m_u32Flags = bParts ? 0x70u : 0x10u;
        if (bParts)
        {
            d.m_pAnimations = &o.m_Anims;
            d.m_pSounds = &o.m_Sounds;
            d.m_pHitVolume = &o.m_Volume;
            d.m_pMesh = &o.m_aGrounds[0];
            d.m_pMesh2 = &o.m_aGrounds[1];
            // Empty even in the seed with parts, so that record still carries one missing
            // reference.
            d.m_pActivationCpnt = nullptr;
        }
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return kswitch::WriteActivator(f, d); }));
    }
    return seeds;
}

inline int ReadActivator(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnChallenge o;
    CKHkActivator activator;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return activator.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1 && activator.PostLoad(eSerializationLevel) == 1)
    {
        activator.Start();
        activator.SetDefaultState(false);
        activator.SectorNowValid();
        uint8_t u8On = 1;
        uint32_t au32Query[2] = {0, 0};
        for (int i = 0; i < 6; ++i)
        {
            activator.Update(&o.m_Clock);
            // The switch message comes after the second frame and the context query right behind
            // it, before any Update. The four frames left then run on the switched activator.
            if (i == 1)
            {
                activator.MessageProc(CKHkActivator::c_usSwitch, &u8On);
                activator.MessageProc(CKHkActivator::c_usContextAction, au32Query);
            }
        }
        SApplyGameState const state{CKHkActivator::c_u32GameStateOn, 1};
        activator.SetGameState(&state);
        activator.Restart();
        activator.SectorNowInvalid();
    }
    activator.Destroy();
    // The struct's destructor detaches the children of m_Node and m_Anchor but not of m_Lever, so
    // a reader whose object uses the lever has to do it. It is done after a refusal as well.
    o.m_Lever.DetachAllChilds();
    return iResult;
}
inline std::vector<Bytes> LockGunSeeds(CKwnWorld&)
{
    SKwnChallenge o;
    std::vector<Bytes> seeds;
    for (int iCase = 0; iCase < 3; ++iCase)
    {
        klockgun::SGunData d;
        d.m_pLeaf = &o.m_Lever;
        // Three, one and no lock slots. The list of marks below keeps three entries in each case,
        // its last one null, so the count and the list differ on purpose in two of the seeds.
        d.m_u8LockSlots = uint8_t(iCase == 0 ? 3 : iCase == 1 ? 1 : 0);
        d.m_pSounds = &o.m_Sounds;
        d.m_pCanon = &o.m_Lever;
        d.m_pSight = &o.m_aMarks[0];
        d.m_pAmmoCounter = iCase == 1 ? static_cast<IKSerializable*>(&o.m_Node) : nullptr;
        d.m_LockMarks = {&o.m_aMarks[1], &o.m_aMarks[2], nullptr};
        d.m_pVolume = &o.m_Volume;
        d.m_pCanonHotSpot = &o.m_HotSpot;
        // The third case asks for no hero slots although the list still names two heroes. With two
        // slots there is a single hot spot for both.
        d.m_u8HeroSlots = uint8_t(iCase == 2 ? 0 : 2);
        d.m_SlotHeroes = {&o.m_aHeroes[0], &o.m_aHeroes[1]};
        d.m_HeroHotSpots = {&o.m_HotSpot};
        if (iCase == 0)
        {
            d.m_Speeds = {{2.0f, 1.0f, 0}, {4.0f, 2.0f, 1}};
        }
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return klockgun::WriteGun(f, d); }));
    }
    return seeds;
}

inline int ReadLockGun(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnChallenge o;
    CKHkLockMachineGun gun;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return gun.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1 && gun.PostLoad(eSerializationLevel) == 1)
    {
        gun.Start();
        gun.SectorNowValid();
        uint32_t au32Query[2] = {0, 0};
        gun.MessageProc(CKHkLockMachineGun::c_usContextAction, au32Query);
        // The sound dictionary tries first, while nobody holds the gun. It must be turned away
        // without occupying the gun, so that the hero on the next line can take it.
        gun.MessageProc(CKHkLockMachineGun::c_usUse, &o.m_Sounds);
        gun.MessageProc(CKHkLockMachineGun::c_usUse, &o.m_aHeroes[0]);
        for (int i = 0; i < 8; ++i)
        {
            gun.Update(&o.m_Clock);
            // A touch is reported after each Update, naming a plain node as the target, whether or
            // not the gun has locked on to anything.
            gun.MessageProc(CKHkLockMachineGun::c_usTargetTouched, &o.m_Node);
        }
        gun.MessageProc(CKHkLockMachineGun::c_usTargetLost, nullptr);
        gun.OnPauseMenuAskFromPlay(true);
        // The hero who took the gun is the one who gives it up. This follows the pause request, so
        // leaving is handled after the gun has been told of the pause.
        gun.MessageProc(CKHkLockMachineGun::c_usGiveUp, &o.m_aHeroes[0]);
        uint8_t u8Off = 0;
        gun.MessageProc(IKHkMeca::c_usActivation, &u8Off);
        gun.Update(&o.m_Clock);
        CKTestMemFile saved;
        // Loaded as a level record but saved as a game record, which runs the other form of Save
        // on a gun that has been used, left and switched off.
        gun.Save(&saved, eSerializationGame);
        gun.SectorNowInvalid();
    }
    // The gun goes before the heroes its slots may name, so it can still reach them while letting
    // go.
    gun.Destroy();
    o.m_Lever.DetachAllChilds();
    for (khero::CTestHero& r : o.m_aHeroes)
    {
        // The struct's destructor does not destroy the heroes, so this reader does it, on refused
        // input too.
        r.Destroy();
    }
    return iResult;
}
}  // namespace kwnmalformed
