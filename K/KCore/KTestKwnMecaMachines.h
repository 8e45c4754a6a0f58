// The ".KWN" malformed-input harness's rows for the machines built on the
// mechanism base: the catapult (over a table of its nodes, volumes,
// dictionaries, paths, component and an object of no kind it reads; seeds
// with every reference set, all optional ones null, and a turn count of
// 0xFFFFFFFF) and its component; the bumper and its component (each curve
// counts 0 to 3 in the level record, 0xFFFFFFFF and 40 in a later one; the
// mutations give the level counts past the bytes left); the platform
// (straight or on a path, a zero rest orientation; the mutations cut its
// three blocks and give its lengths and speeds any bits, NaN among them);
// the rolling barrel launcher (fire times 0 and 2) and its component
// (barrels 0 and 2 over a table of volumes, pop points 0 and 3, then a
// later record; the mutations give 255 barrels and counts past the bytes). The harness's mutations give the refusals
// (fields cut, references of other classes or missing). An accepted
// catapult is used: started, each state entered and updated, given its
// messages with a pointer that is no hero, restarted and stopped.
// Included by KTestKwnMalformed.h before its row list. Tests only.
#pragma once

#include "Commun/K/KMeca/Bumper/CKHkBumper.h"
#include "Commun/K/KMeca/Bumper/KTestBumper.h"
#include "Commun/K/KMeca/Catapult/CKHkCatapult.h"
#include "Commun/K/KMeca/Catapult/KTestCatapult.h"
#include "Commun/K/KMeca/Platform/CKHkPlatform.h"
#include "Commun/K/KMeca/RollingBarrel/CKHkRollingBarrel.h"
#include "Commun/K/KMeca/RollingBarrel/KTestRollingBarrel.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"

namespace kwnmalformed
{
// The machines' counterpart of the table object used for the mechanism rows. Several members lean
// on each other: the dictionary points at the animation array, the flagged path at the line, and
// the table at most of the members. An instance must therefore stay where it was built and not be
// copied.
struct SKwnMachines
{
    SKwnMachines()
        : m_Table({&m_Winch, &m_Entrance, &m_Palette, &m_Anims, &m_Path, &m_ShortPath, &m_Cpnt, &m_Fx, &m_Item,
                   &m_BumperCpnt, &m_Line, &m_BarrelCpnt})
    {
        m_Anim.duration = 1.0f;
        // The dictionary borrows an array that is a member of this struct. Its six slots hold the
        // same animation, and the count set below must stay equal to the array's size.
        m_Anims.m_ppAnimations = m_apAnims;
        m_Anims.m_u32Count = 6;
        // The line's numbers have to agree with each other: two points make one segment, and from
        // (0,0,0) to (4,0,0) is 4 units, which is both the segment's length and the total.
        m_Line.m_ui8SegmentCount = 1;
        m_Line.m_fTotalLength = 4.0f;
        m_Line.m_Points = {CVector3(0, 0, 0), CVector3(4, 0, 0)};
        m_Line.m_SegmentLengths = {4.0f};
        m_Path.m_pPath = &m_Line;
    }
    // A destructor's body runs before the members are destroyed, so the dictionary has already let
    // go of the borrowed array when its own destructor runs and cannot treat it as memory of its
    // own.
    ~SKwnMachines()
    {
        m_Anims.m_ppAnimations = nullptr;
        m_Anims.m_u32Count = 0;
    }
    // Builds the record with every reference filled. One dictionary serves the catapult, the hero
    // and the winch alike, and the reserved slot gets the plain item. The record holds pointers
    // into this object, so it must not outlive it.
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
    CKBumperCpnt m_BumperCpnt;
    CKRollingBarrelCpnt m_BarrelCpnt;
    CParticlesNodeFx m_Fx;
    kwn::CItem m_Item;
    kgl::CTestAnimClock m_Clock{0.25f};
    // Kept last so that it is built after the objects it lists and destroyed before them.
    CKwnObjectTable m_Table;
};

inline std::vector<Bytes> CatapultSeeds(CKwnWorld&)
{
    SKwnMachines o;
    kmeca::SCatapultRecord const full = o.Full();
    kmeca::SCatapultRecord empty;
    // Copied from the full record so that the turn count is the one difference between the two; a
    // different outcome can then be put down to that field.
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

// Use depends on Load alone here, with no PostLoad in between. The seed without references also
// gets through to Start if it is accepted, so the states below have to run with no winch, path or
// dictionaries.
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
        // States are forced in numeric order, not reached by the machine's own transitions, so
        // each is entered without whatever the state before it would normally have prepared. The
        // six updates give a state time to move on by itself before the next one is forced.
        for (uint8_t u8State = 0; u8State < CKHkCatapult::eStateCount; ++u8State)
        {
            catapult.ForceState(u8State);
            for (int i = 0; i < 6; ++i)
            {
                catapult.Update(&o.m_Clock);
            }
        }
        // The payload is a pair of ints on the stack, with a negative first one, handed over as an
        // untyped pointer; the handler must read no more than these two.
        int32_t ai[2] = {-1, 0};
        catapult.MessageProc(CKHkCatapult::c_usContextualAction, ai);
        catapult.MessageProc(CKHkCatapult::c_usTakeControl, &o.m_Item);
        catapult.MessageProc(CKHkCatapult::c_usGiveControl, &o.m_Item);
        // A second request for control, now with no object at all, follows the matched pair above.
        // Nothing gives control back afterwards, so Restart and Stop run straight after it.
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
    // The record is a single reference, so one seed with the effect and one with null cover its
    // two valid forms.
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
        // When the null seed is accepted, this call is made on a component that has no effect to
        // start.
        cpnt.ExtImpulseFX(CVector3(1, 2, 3));
    }
    return iResult;
}
// The bumper's component: effect, sounds (level), four curves of a_Counts
// keys (written only as far as a_uKeys per curve, level only), the values.
inline bool WriteKwnBumperCpnt(IKFile* a_pFile, SKwnMachines& a_O, ESerializationType a_eType,
                               uint32_t const (&a_Counts)[4], uint32_t a_u32Keys)
{
    kmeca::SBumperCpntRecord r;
    r.m_pFx = &a_O.m_Fx;
    for (unsigned u = 0; u < 4; ++u)
    {
        r.m_aCurves[u].m_u32Count = a_Counts[u];
        // The count goes into the record as given, but the keys made for it are capped. A count of
        // 0xFFFFFFFF with a cap of 3 makes keys 0, 1 and 2, where an uncapped loop would try to
        // fill memory.
        for (uint32_t k = 0; k < std::min(a_Counts[u], a_u32Keys); ++k)
        {
            // The first number of each key rises by one, giving 0, 1, 2 for three keys, and the
            // second stays at 1.
            r.m_aCurves[u].m_Keys.push_back({float(k), 1.0f});
        }
    }
    r.m_u8UseLeader = 1;
    r.m_afValues[0] = 0.5f;
    r.m_afValues[1] = 2.0f;
    return kmeca::WriteBumperCpnt(a_pFile, r, a_eType);
}

inline std::vector<Bytes> BumperCpntSeeds(CKwnWorld&)
{
    SKwnMachines o;
    std::vector<Bytes> seeds;
    // Level counts, then the later record's (read and dropped, so any value reads).
    uint32_t const aa[][2][4] = {{{3, 2, 3, 3}, {3, 2, 3, 3}}, {{0, 1, 0, 2}, {0xFFFFFFFF, 40, 1, 0}}};
    // The first index picks the seed, the second the level or the later record, the third the
    // curve. The second seed leaves two curves empty and gives one a single key, the cases in
    // which there is no pair of keys to interpolate between.
    for (auto const& counts : aa)
    {
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
            return WriteKwnBumperCpnt(f, o, eSerializationLevel, counts[0], 3) &&
                   WriteKwnBumperCpnt(f, o, eSerializationGame, counts[1], 3);
        }));
    }
    return seeds;
}

// The level and the later record are read in turn from one stream, and anything short of two
// acceptances is reported as 0. The curves are sampled only after both have been read, which shows
// whether the later record's counts disturbed the keys from the first.
inline int ReadBumperCpnt(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnMachines o;
    CKBumperCpnt cpnt;
    int const iResult = KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) { return cpnt.Load(f, eSerializationLevel) == 1 && cpnt.Load(f, eSerializationGame) == 1 ? 1 : 0; },
        &o.m_Table);
    if (iResult == 1)
    {
        // The loop goes one past the four curves, so index 4 asks for one that does not exist.
        for (uint8_t u8Curve = 0; u8Curve < 5; ++u8Curve)
        {
            // For a curve with keys at 0, 1 and 2 the times fall before the first key, on a key,
            // between two keys and beyond the last. The same times are asked of the curves with no
            // key or one.
            for (float fTime : {-1.0f, 0.0f, 0.5f, 1.0f, 2.0f, 3.0f})
            {
                cpnt.GetScaleValue(u8Curve, fTime);
            }
        }
        cpnt.PlayBumperFX(CVector3(1, 2, 3));
    }
    cpnt.Destroy();
    return iResult;
}

inline std::vector<Bytes> BumperSeeds(CKwnWorld&)
{
    SKwnMachines o;
    std::vector<Bytes> seeds;
    // The path is the one reference that changes between the seeds; the body, the jump volume and
    // the component are present in both.
    for (IKSerializable* pPath : {static_cast<IKSerializable*>(&o.m_Path), static_cast<IKSerializable*>(nullptr)})
    {
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
            kmeca::SBumperRecord r;
            r.m_pBody = &o.m_Entrance;
            r.m_pJump = &o.m_Palette;
            r.m_pPath = pPath;
            r.m_pReserved = &o.m_Item;
            r.m_pCpnt = &o.m_BumperCpnt;
            return kmeca::WriteHookBasics(f) && kmeca::WriteBumper(f, r);
        }));
    }
    return seeds;
}

// The component that the record names is the table's own, on which no Load has run, so the bumper
// is driven here with a component that took no curves from a record.
inline int ReadBumper(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnMachines o;
    CKHkBumper bumper;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return bumper.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        bumper.Start();
        bumper.ModuleInit_StateDegonfle();
        // Inflating comes twice, once from the state set up by the direct call above and once
        // after a deflate. The ten updates after each message let the change advance before the
        // next one arrives.
        for (unsigned short us : {CKHkBumper::c_usInflate, CKHkBumper::c_usDeflate, CKHkBumper::c_usInflate})
        {
            bumper.MessageProc(us, nullptr);
            for (int i = 0; i < 10; ++i)
            {
                bumper.Update(&o.m_Clock);
            }
        }
        bumper.MessageProc(CKHkBumper::c_usTakeControl, &o.m_Item);
        bumper.MessageProc(CKHkBumper::c_usGiveControl, &o.m_Item);
        SApplyGameState state{1, 0};
        bumper.SetGameState(&state);
        bumper.Restart();
        bumper.SetDefaultState(false);
        bumper.Stop();
    }
    bumper.Destroy();
    return iResult;
}
inline std::vector<Bytes> PlatformSeeds(CKwnWorld&)
{
    SKwnMachines o;
    std::vector<Bytes> seeds;
    struct SSeed
    {
        uint32_t m_u32Flags;
        IKSerializable* m_pPath;
        float m_fRestW;
    };
    // The shift binds tighter than the bitwise or, so the value 2 is moved into the mode's bits
    // first and the flags are then added around it.
    uint32_t const u32Ping = 2u << CKHkPlatform::c_uInitialModeShift | CKHkPlatform::eFlagObstacleInitial |
                             CKHkPlatform::eFlagAlign | CKHkPlatform::eFlagTiltSide | CKHkPlatform::eFlagFollowGround;
    // The path flag and the path reference go together: the first seed has neither, the second has
    // both. The second also has 0 as the last rest value, where the first has 1.
    for (SSeed const& seed : {SSeed{u32Ping, nullptr, 1.0f}, SSeed{u32Ping | CKHkPlatform::eFlagPathObject, &o.m_Line, 0.0f}})
    {
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
            // Three references follow the hook basics, and the path is the third; the two before
            // it are left null.
            bool bOk = kmeca::WriteHookBasics(f, nullptr, seed.m_u32Flags) && KWriteReference(f, nullptr) &&
                       KWriteReference(f, nullptr) && KWriteReference(f, seed.m_pPath);
            // Speeds, pause, slow zones, offsets, tilt, length 4, obstacle sizes, pitch.
            for (float fValue : {2.0f, 0.25f, 1.0f, 0.5f, 5.0f, 5.0f, 2.0f, 10.0f, 10.0f, 3.0f, 0.0f, 4.0f, 1.0f, 1.0f,
                                 1.0f, 2.0f, 1.0f, 1.0f})
            {
                // These are 18 floats with no names or tags in the stream, so their order is the
                // format. Dropping one would shift each later value into its neighbour's place.
                bOk = bOk && kmeca::PutValue(f, fValue);
            }
            // Thirteen floats, the last four being the rest orientation: 0, 0, 0, 1 is a plain
            // identity, while 0, 0, 0, 0 has no length and cannot be normalised by dividing by it.
            for (float fValue : {0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 4.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, seed.m_fRestW})
            {
                bOk = bOk && kmeca::PutValue(f, fValue);
            }
            // A null reference and two zero numbers close the record. The && chain means that one
            // failed write above makes the whole seed fail.
            return bOk && KWriteReference(f, nullptr) && kmeca::PutValue(f, uint32_t(0)) &&
                   kmeca::PutValue(f, uint32_t(0));
        }));
    }
    return seeds;
}

inline int ReadPlatform(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnMachines o;
    CKHkPlatform platform;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return platform.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        platform.Start();
        // The end value is included, so the byte counter needs eMsgOtherEnd to stay below 255; at
        // 255 it would wrap to 0 and the loop would not end. Or-ing with 0x900 puts the counter in
        // the low byte of the message number.
        for (uint8_t u8Low = CKHkPlatform::eMsgReset; u8Low <= CKHkPlatform::eMsgOtherEnd; ++u8Low)
        {
            platform.MessageProc(uint16_t(0x900 | u8Low), nullptr);
            // Sent after every other message, so the four updates run with ping-pong as the latest
            // order, on top of whatever the message before it left behind.
            platform.MessageProc(uint16_t(0x900 | CKHkPlatform::eMsgPingPong), nullptr);
            for (int i = 0; i < 4; ++i)
            {
                platform.Update(&o.m_Clock);
            }
        }
        SApplyGameState state{300, 1};
        platform.SetGameState(&state);
        platform.SetDefaultState(true);
        platform.Restart();
        platform.Stop();
    }
    platform.Destroy();
    return iResult;
}
inline std::vector<Bytes> BarrelCpntSeeds(CKwnWorld&)
{
    SKwnMachines o;
    std::vector<Bytes> seeds;
    for (auto const& [u8Barrels, u32Points] : {std::pair<uint8_t, uint32_t>{2, 3}, {0, 0}})
    {
        // The two bindings are copied into the lambda by name because a default reference capture
        // does not reach structured bindings before C++20.
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&, u8Barrels = u8Barrels, u32Points = u32Points](IKFile* f) {
            kmeca::SBarrelCpntRecord r;
            r.m_u8Count = u8Barrels;
            for (uint8_t i = 0; i < u8Barrels; ++i)
            {
                // Each barrel takes four references, of which only the third is set: the entrance
                // volume for barrel 0, the palette volume for barrel 1. Two barrels therefore give
                // eight references, and the list must keep to four per barrel to match the count.
                r.m_Refs.insert(r.m_Refs.end(), {nullptr, nullptr, i ? &o.m_Palette : &o.m_Entrance, nullptr});
            }
            r.m_u32PopPoints = u32Points;
            for (uint32_t i = 0; i < u32Points; ++i)
            {
                // Pop points are pairs of floats, so three points add six numbers: (0, 1), (0.5,
                // 0.75) and (1, 0.5).
                r.m_PopFloats.insert(r.m_PopFloats.end(), {float(i) * 0.5f, 1.0f - float(i) * 0.25f});
            }
            r.m_pBounceFx = &o.m_Fx;
            // The same record object is written twice, once for each type; the reader loads them
            // in the same order.
            return kmeca::WriteBarrelCpnt(f, r, eSerializationLevel) && kmeca::WriteBarrelCpnt(f, r, eSerializationGame);
        }));
    }
    return seeds;
}

// The component must take both records and then PostLoad before a launcher is put over it; the
// result still reports the two loads alone.
inline int ReadBarrelCpnt(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnMachines o;
    CKRollingBarrelCpnt cpnt;
    int const iResult = KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) { return cpnt.Load(f, eSerializationLevel) == 1 && cpnt.Load(f, eSerializationGame) == 1 ? 1 : 0; },
        &o.m_Table);
    if (iResult == 1 && cpnt.PostLoad(eSerializationLevel) == 1)
    {
        // A launcher over it on the table's path: fired past its pool, rolled, stopped.
        CKHkRollingBarrel launcher;
        // The launcher's fields are filled by hand instead of loaded, and it borrows both the
        // component and the path. It lives inside this block, so it is gone before the component
        // is destroyed below.
        launcher.m_pBarrelCpnt = &cpnt;
        launcher.m_pPath = &o.m_Path;
        launcher.m_fStartSpeed = 1.0f;
        launcher.m_fMaxSpeed = 3.0f;
        launcher.Start();
        // Four shots go against a pool of two in the first seed, so the last two ask for more
        // barrels than it holds; with the empty seed every shot does. Updating between shots means
        // the earlier barrels have had a frame to roll when the next is fired.
        for (int i = 0; i < 4; ++i)
        {
            launcher.FireABarrel();
            launcher.Update(&o.m_Clock);
        }
        // Against points at 0, 0.5 and 1 these times fall before the first, on it, twice between
        // the first two, and on the last. The seed with no points gets the same questions.
        for (float fTime : {-1.0f, 0.0f, 0.1f, 0.3f, 1.0f})
        {
            cpnt.GetPopScaleValueY(fTime);
        }
        launcher.Stop();
    }
    cpnt.Destroy();
    return iResult;
}

inline std::vector<Bytes> BarrelSeeds(CKwnWorld&)
{
    SKwnMachines o;
    std::vector<Bytes> seeds;
    // The scheduled-at-start flag is written in both seeds, so the second one starts a launcher
    // whose schedule is empty.
    for (uint32_t u32Times : {2u, 0u})
    {
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
            kmeca::SBarrelLauncherRecord r;
            r.m_pCpnt = &o.m_BarrelCpnt;
            r.m_pPath = &o.m_Path;
            r.m_u32FireTimes = u32Times;
            for (uint32_t i = 0; i < u32Times; ++i)
            {
                // The times rise by one from a half, so a count of two gives 0.5 and 1.5.
                r.m_FireTimes.push_back(0.5f + float(i));
            }
            return kmeca::WriteHookBasics(f, nullptr, CKHkRollingBarrel::c_u32FlagScheduledAtStart) &&
                   kmeca::WriteBarrelLauncher(f, r);
        }));
    }
    return seeds;
}

// The launcher's component is the table's own, on which no Load has run, so firing has to work
// without barrels from a record.
inline int ReadBarrel(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnMachines o;
    CKHkRollingBarrel launcher;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return launcher.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        launcher.Start();
        // The order matters: one shot is fired by hand, the schedule is then started, and the hero
        // hit arrives before the message that stops the schedule. Each message has null data and
        // is followed by four updates.
        for (unsigned short us : {CKHkRollingBarrel::c_usFire, CKHkRollingBarrel::c_usStartSchedule,
                                  CKHkRollingBarrel::c_usHeroHit, CKHkRollingBarrel::c_usStopSchedule})
        {
            launcher.MessageProc(us, nullptr);
            for (int i = 0; i < 4; ++i)
            {
                launcher.Update(&o.m_Clock);
            }
        }
        launcher.Stop();
    }
    launcher.Destroy();
    return iResult;
}
}  // namespace kwnmalformed
