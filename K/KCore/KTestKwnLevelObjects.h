// The ".KWN" malformed-input harness's rows for the last level objects: the
// slot machine and its component, the movable character (escape counts 0,
// 1, the largest and beyond the bytes left), the shopping area, the dynamic
// object (each curve's count the same four ways), the firework (its blocks'
// spark counts none, one, the largest and past the cap) and the particles
// sequencer's hook. Seeds name objects of their kinds, null, of another
// class and out of the table's range. An accepted object is started, run a
// few frames, told its messages, stopped and released. Included by
// KTestKwnMalformed.h before its row list. Tests only.
#pragma once

#include <limits>

#include "Commun/K/KBonus/CKBonusSpitterCpnt.h"
#include "Commun/K/KDynamicObject/KTestDynamicObject.h"
#include "Commun/K/KFireWork/KTestFireWork.h"
#include "Commun/K/KMeca/SlotMachine/CKHkSlotMachine.h"
#include "Commun/K/KMeca/SlotMachine/KTestSlotMachine.h"
#include "Commun/K/KMovableCharacter/KTestMovableCharacter.h"
#include "Commun/K/KParticlesSequencer/CKHkParticlesSequencer.h"
#include "Commun/K/KParticlesSequencer/KTestParticlesSequencer.h"
#include "Corlan2/K/KR5GameManager/CKR5SpawnPoint.h"
#include "Corlan2/K/KR5Meca/CKHkShoppingArea.h"
#include "Corlan2/K/KR5Meca/KTestShoppingArea.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceShadow/CKShadowCpnt.h"

namespace kwnmalformed
{
// What the records name; the last object is written but the reading table
// stops before it, so its handle is out of range there.
struct SKwnLevelObjects
{
    // The order of the initialiser list is the handle order shared by the seeds and the readers,
    // because both build this same struct. It holds 23 objects and m_Read keeps the first 22. A
    // new object must go before m_Beyond, since m_Read drops whichever entry is last.
    SKwnLevelObjects()
        : m_Write({&m_Node, &m_Sounds, &m_Wheel, &m_Spitter, &m_Anims, &m_HotSpot, &m_Meca, &m_SM, &m_Target,
                   &m_aFx[0], &m_aFx[1], &m_aFx[2], &m_Volume, &m_Shadow, &m_Zone, &m_Threat, &m_Path, &m_Area,
                   &m_Spawn, &m_Leaf, &m_Cpnt, &m_Item, &m_Beyond}),
          m_Read(std::vector<IKSerializable*>(m_Write.m_Objects.begin(), m_Write.m_Objects.end() - 1))
    {
        // Half extents of 5 make the zone a box 10 units long on each axis. It is the last of the
        // five references in the movable character's record.
        m_Zone.m_v3HalfExtents = CVector3(5, 5, 5);
    }
    // The body of a destructor runs before any member is destroyed, so both Destroy calls happen
    // while the other objects and the two tables still exist.
    ~SKwnLevelObjects()
    {
        m_Cpnt.Destroy();
        m_Threat.Destroy();
    }
    // The tables hold addresses of this struct's own members. A copy's tables would still point
    // into the source, and would dangle once the source was gone.
    SKwnLevelObjects(SKwnLevelObjects const&) = delete;
    SKwnLevelObjects& operator=(SKwnLevelObjects const&) = delete;
    CAnimatedNode m_Node;
    CKSoundDictionaryID m_Sounds;
    CSGMovable m_Wheel;
    CKBonusSpitterCpnt m_Spitter;
    CAnimationDictionary m_Anims;
    CSGHotSpot m_HotSpot;
    CKMecaCpnt m_Meca;
    CKSMCpnt m_SM;
    CKTargetCpnt m_Target;
    CParticlesNodeFx m_aFx[3];
    CKAABB m_Volume;
    CKShadowCpnt m_Shadow;
    CKAABB m_Zone;
    CKHkDynamicObject m_Threat;  // any hook will do to flee from
    CKFlaggedPath m_Path;
    CKR5ShoppingArea m_Area;
    CKR5SpawnPoint m_Spawn;
    CSGLeaf m_Leaf;
    CKParticlesSequencerCpnt m_Cpnt;
    kwn::CItem m_Item;
    kwn::CItem m_Beyond;
    kgl::CTestAnimClock m_Clock{0.25f};
    // Members are built in declaration order, whatever the initialiser list says. m_Read copies
    // from m_Write, so m_Write must stay declared first, or the constructor would read a vector
    // that does not exist yet.
    CKwnObjectTable m_Write;
    CKwnObjectTable m_Read;
};

// Each reference case that reads: the objects of the records' kinds, null,
// out of the table's range (read as null). Another class and counts past the
// bytes left fail, so they come from the mutations (the table holds objects
// of every kind, and a harness item).
template <class TFill>
std::vector<Bytes> KwnLevelObjectSeeds(SKwnLevelObjects& a_o, TFill a_Fill)
{
    std::vector<Bytes> seeds;
    // Case 0 writes the fitting objects, 1 null and 3 the object beyond the reading table. The
    // number itself also reaches a_Fill, and some records derive a plain value from it, such as a
    // period or a default index.
    for (int iCase : {0, 1, 3})
    {
        // In case 0 pOther is m_Beyond as well, not a fitting object. A fill that uses pOther
        // without looking at iCase therefore writes an out-of-range reference in case 0 too.
        IKSerializable* const pOther = iCase == 1 ? nullptr : &a_o.m_Beyond;
        seeds.push_back(KwnWrittenWithHandles(a_o.m_Write, [&](IKFile* f) { return a_Fill(f, iCase, pOther); }));
    }
    return seeds;
}

// An object's record read from the input over the reading table.
template <class T>
int KwnReadLevelObject(CKwnWorld& a_W, Bytes const& a_Input, SKwnLevelObjects& a_o, T& a_rObject)
{
    // Loading goes through m_Read, never m_Write. With m_Write the handle of m_Beyond would
    // resolve to a real object, and the out-of-range case would turn into a wrong-class one.
    return KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return a_rObject.Load(f, eSerializationLevel); }, &a_o.m_Read);
}

// ---- Slot machine and its component ---------------------------------------------------

inline std::vector<Bytes> SlotMachineSeeds(CKwnWorld&)
{
    // These objects are needed only while the records are written, since the seeds are plain
    // bytes. The reader builds its own set, and the handles still fit because the constructor
    // lists the objects in the same order.
    SKwnLevelObjects o;
    return KwnLevelObjectSeeds(o, [&](IKFile* f, int iCase, IKSerializable* pOther) {
        kslot::SSlotMachineData d;
        IKSerializable* const apRefs[10] = {&o.m_Node, &o.m_Sounds, &o.m_Wheel, &o.m_Item,   &o.m_Spitter,
                                            &o.m_Anims, &o.m_HotSpot, &o.m_Meca, &o.m_SM, &o.m_Target};
        for (int i = 0; i < 10; ++i)
        {
            // Reference 0 stays the node in every case; only the other nine change. Case 1, for
            // example, writes the node followed by nine nulls.
            d.m_apRefs[i] = iCase == 0 || i == 0 ? apRefs[i] : pOther;
        }
        // The three seeds carry odds of 0, 1 and 3, so zero is among the values that reach the
        // running machine.
        d.m_u32FreeGameOdds = uint32_t(iCase);
        return kslot::WriteSlotMachine(f, d);
    });
}

inline int ReadSlotMachine(CKwnWorld& a_W, Bytes const& a_Input)
{
    // The objects are declared before the slot machine, so they are destroyed after it. The loaded
    // machine may hold pointers to them, so the order of these two locals matters. The other
    // readers here keep the same order.
    SKwnLevelObjects o;
    CKHkSlotMachine slot;
    int const iResult = KwnReadLevelObject(a_W, a_Input, o, slot);
    // Only a record that loaded in full is run. Destroy below stands outside this block, so a load
    // that failed part of the way is released as well.
    if (iResult == 1)
    {
        slot.Start();
        slot.SectorNowValid();
        for (int i = 0; i < 4; ++i)
        {
            slot.Update(&o.m_Clock);
        }
        // Messages take an untyped pointer, so the compiler cannot check these payloads. Each must
        // have the size and layout that the handler of its message expects: here two vectors,
        // below two 32-bit words, then an object.
        CVector3 av[2];
        slot.MessageProc(CKHkSlotMachine::c_usAimQuery, av);
        uint32_t au32[2] = {0xFFFFFFFFu, 0};
        slot.MessageProc(CKHkSlotMachine::c_usContextAction, au32);
        slot.MessageProc(CKHkSlotMachine::c_usEnemyArrived, &o.m_Item);
        CVector3 const vHero(0, 0, 1);
        slot.ExtIsLockable(&vHero);
        CMatrix34 m;
        slot.ExtFillLockMatrix(&m);
        // The largest 16-bit value is passed, to try the choice of gain at the top end of its
        // argument's range.
        slot.ChooseGain(0xFFFF);
        slot.SpitBonus();
        slot.Stop();
        slot.SectorNowInvalid();
    }
    slot.Destroy();
    // The spitter belongs to o and not to the machine, so it is stopped separately, after the
    // machine is released and before o is destroyed. It may have been set going by SpitBonus
    // above.
    o.m_Spitter.StopSpit();
    return iResult;
}

inline std::vector<Bytes> SMCpntSeeds(CKwnWorld&)
{
    SKwnLevelObjects o;
    return KwnLevelObjectSeeds(o, [&](IKFile* f, int iCase, IKSerializable* pOther) {
        kslot::SSMCpntData d;
        for (int i = 0; i < 3; ++i)
        {
            // Case 0 gives three different emitters. In the other cases all three references are
            // null or all three are out of range, never a mixture.
            d.m_apFx[i] = iCase == 0 ? static_cast<IKSerializable*>(&o.m_aFx[i]) : pOther;
        }
        return kslot::WriteSMCpnt(f, d);
    });
}

inline int ReadSMCpnt(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnLevelObjects o;
    CKSMCpnt cpnt;
    // The component is only loaded, not started or updated; the result of the load is the whole
    // test.
    return KwnReadLevelObject(a_W, a_Input, o, cpnt);
}

// ---- Movable character --------------------------------------------------------------

inline std::vector<Bytes> MovableCharacterSeeds(CKwnWorld&)
{
    SKwnLevelObjects o;
    std::vector<Bytes> seeds = KwnLevelObjectSeeds(o, [&](IKFile* f, int iCase, IKSerializable* pOther) {
        kmovable::SMovableData d;
        d.m_u32Flags = 0x7FFF;  // every behaviour
        IKSerializable* const apRefs[5] = {&o.m_Anims, &o.m_Sounds, &o.m_Volume, &o.m_Shadow, &o.m_Zone};
        for (int i = 0; i < 5; ++i)
        {
            d.m_apRefs[i] = iCase == 0 ? apRefs[i] : pOther;
        }
        // The list has one entry in each of the three cases, so here the reference varies and not
        // the count. The loop below varies the count with a valid reference.
        d.m_Escape = {iCase == 0 ? static_cast<IKSerializable*>(&o.m_Threat) : pOther};
        d.m_pPath = iCase == 0 ? &o.m_Path : pOther;
        return kmovable::WriteMovableCharacter(f, d, &o.m_Node);
    });
    // The escape count none and one; its mutations give the largest and counts past the bytes left.
    for (size_t uCount : {size_t(0), size_t(1)})
    {
        // Apart from the count, the record keeps the defaults of SMovableData, so these two seeds
        // differ from each other only in their escape list.
        seeds.push_back(KwnWrittenWithHandles(o.m_Write, [&](IKFile* f) {
            kmovable::SMovableData d;
            d.m_Escape.assign(uCount, &o.m_Threat);
            return kmovable::WriteMovableCharacter(f, d, &o.m_Node);
        }));
    }
    return seeds;
}

inline int ReadMovableCharacter(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnLevelObjects o;
    CKHkMovableCharacter character;
    int const iResult = KwnReadLevelObject(a_W, a_Input, o, character);
    if (iResult == 1)
    {
        character.PostLoad(eSerializationLevel);
        character.Start();
        character.SectorNowValid();
        // The same byte is sent twice by address: first as 0, followed by six frames, then as 1,
        // followed by one more. Updates therefore run after both forms of the message.
        uint8_t u8 = 0;
        character.MessageProc(CKHkMovableCharacter::c_usShow, &u8);
        for (int i = 0; i < 6; ++i)
        {
            character.Update(&o.m_Clock);
        }
        u8 = 1;
        character.MessageProc(CKHkMovableCharacter::c_usShow, &u8);
        character.Update(&o.m_Clock);
        // The restart comes while the character is still started and its sector valid, so it acts
        // on a character in use. Leaving the sector and stopping come after it.
        character.Restart();
        character.SectorNowInvalid();
        character.Stop();
    }
    character.Destroy();
    return iResult;
}

// ---- Shopping area ------------------------------------------------------------------

inline std::vector<Bytes> ShoppingAreaSeeds(CKwnWorld&)
{
    SKwnLevelObjects o;
    return KwnLevelObjectSeeds(o, [&](IKFile* f, int iCase, IKSerializable* pOther) {
        kr5shop::SShoppingAreaData d;
        d.m_apRefs[0] = &o.m_Node;
        d.m_apRefs[1] = iCase == 0 ? static_cast<IKSerializable*>(&o.m_Area) : pOther;
        d.m_apRefs[2] = iCase == 0 ? static_cast<IKSerializable*>(&o.m_Spawn) : pOther;
        // The periods are 2, 2 and 0 for cases 0, 1 and 3. The zero period reaches the reader's
        // four updates if the record is accepted.
        d.m_fPulsePeriod = iCase == 3 ? 0.0f : 2.0f;
        return kr5shop::WriteShoppingArea(f, d);
    });
}

inline int ReadShoppingArea(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnLevelObjects o;
    CKHkShoppingArea shop;
    int const iResult = KwnReadLevelObject(a_W, a_Input, o, shop);
    if (iResult == 1)
    {
        shop.Start();
        shop.SectorNowValid();
        for (int i = 0; i < 4; ++i)
        {
            shop.Update(&o.m_Clock);
        }
        uint32_t au32[2] = {0xFFFFFFFFu, 0};
        shop.MessageProc(CKHkShoppingArea::c_usContextAction, au32);
        shop.MessageProc(CKHkShoppingArea::c_usUse, &o.m_Item);
        shop.SectorNowInvalid();
    }
    shop.Destroy();
    return iResult;
}

// ---- Dynamic object -------------------------------------------------------------------

inline std::vector<Bytes> DynamicObjectSeeds(CKwnWorld&)
{
    SKwnLevelObjects o;
    std::vector<Bytes> seeds;
    uint32_t const u32Curves = CKHkDynamicObject::eDistanceCurve | CKHkDynamicObject::eAngleCurve |
                               CKHkDynamicObject::ePivotCurve;
    // The first word is 0x38DF: the low five bits (0x1F), 6 placed from bit 5 (0xC0) and 7 placed
    // from bit 11 (0x3800). The second keeps the low five bits and adds the three curve flags.
    for (uint32_t u32Flags : {0x1Fu | (6u << 5) | (7u << 11), 0x1Fu | u32Curves})
    {
        seeds.push_back(KwnWrittenWithHandles(o.m_Write, [&](IKFile* f) {
            kdynamic::SDynamicData d;
            d.m_pLeaf = &o.m_Leaf;
            d.m_u32Flags = u32Flags;
            d.m_Distances = {{0, 0}, {1, 2}};
            d.m_Angles = {{0, 0}, {2, 90}};
            d.m_Pivots = {{0, 0}, {4, 45}};
            return kdynamic::WriteDynamicObject(f, d);
        }));
    }
    // Each curve's count none and one (the others two keys); the counts' mutations give
    // the largest and counts past the keys the file holds.
    for (int iCurve = 0; iCurve < 3; ++iCurve)
    {
        // Three curves with two counts each give six seeds, eight with the two above.
        for (size_t uCount : {size_t(0), size_t(1)})
        {
            seeds.push_back(KwnWrittenWithHandles(o.m_Write, [&](IKFile* f) {
                kdynamic::SDynamicData d;
                d.m_pLeaf = &o.m_Leaf;
                // All three curve flags stay set even when one curve has no keys, so an empty
                // curve is still one that the object is told to use.
                d.m_u32Flags = 0x1Fu | u32Curves;
                d.m_Distances = d.m_Angles = d.m_Pivots = {{0, 0}, {1, 1}};
                std::vector<CKHkDynamicObject::SKey>* apCurves[3] = {&d.m_Distances, &d.m_Angles, &d.m_Pivots};
                // The assignment above copied the two keys into each list, so resizing one leaves
                // the others at two. A count of 1 keeps the first key, {0, 0}, and 0 leaves the
                // list empty.
                apCurves[iCurve]->resize(uCount);
                return kdynamic::WriteDynamicObject(f, d);
            }));
        }
    }
    return seeds;
}

inline int ReadDynamicObject(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnLevelObjects o;
    CKHkDynamicObject object;
    int const iResult = KwnReadLevelObject(a_W, a_Input, o, object);
    if (iResult == 1)
    {
        object.PostLoad(eSerializationLevel);
        object.Start();
        for (int i = 0; i < 6; ++i)
        {
            object.Update(&o.m_Clock);
        }
        object.SectorNowInvalid();
    }
    object.Destroy();
    return iResult;
}

// ---- Firework -----------------------------------------------------------------------

inline std::vector<Bytes> FireWorkSeeds(CKwnWorld&)
{
    SKwnLevelObjects o;
    std::vector<Bytes> seeds = KwnLevelObjectSeeds(o, [&](IKFile* f, int iCase, IKSerializable* pOther) {
        kfirework::SFireWorkData d;
        d.m_pLeaf = &o.m_Leaf;
        for (int i = 0; i < 4; ++i)
        {
            // Four nodes are filled from three emitters with indices 0, 1, 2, 0. The first emitter
            // is therefore named twice, and case 0 also covers a duplicate reference.
            d.m_apNodes[i] = iCase == 0 ? static_cast<IKSerializable*>(&o.m_aFx[i % 3]) : pOther;
        }
        return kfirework::WriteFireWork(f, d);
    });
    // The sparks' counts: none, one, the largest float and past the cap.
    for (float fCount : {0.0f, 1.0f, std::numeric_limits<float>::max(), 5000.0f})
    {
        seeds.push_back(KwnWrittenWithHandles(o.m_Write, [&](IKFile* f) {
            kfirework::SFireWorkData d;
            d.m_pLeaf = &o.m_Leaf;
            // This equals the value m_Clock is built with. A longer rocket life would leave fewer
            // of the reader's four updates for the sparks, whose counts are the point of these
            // seeds.
            d.m_Rocket.m_fLifetime = 0.25f;
            d.m_Spark.m_fCountBase = fCount;
            // Base and extra get the same value, so their sum matters too: two 5000s make 10000,
            // and twice the largest float overflows to infinity in float arithmetic.
            d.m_Spark.m_fCountExtra = fCount;
            return kfirework::WriteFireWork(f, d);
        }));
    }
    return seeds;
}

inline int ReadFireWork(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnLevelObjects o;
    CKHkFireWork firework;
    int const iResult = KwnReadLevelObject(a_W, a_Input, o, firework);
    if (iResult == 1)
    {
        firework.Start();
        // The launch is sent after Start and before the first update, so all four frames run on a
        // firework that has been told to launch.
        firework.MessageProc(CKHkFireWork::c_usLaunch, nullptr);
        for (int i = 0; i < 4; ++i)
        {
            firework.Update(&o.m_Clock);
        }
        firework.Stop();
    }
    firework.Destroy();
    return iResult;
}

// ---- Particles sequencer ------------------------------------------------------------

inline std::vector<Bytes> ParticlesSequencerSeeds(CKwnWorld&)
{
    SKwnLevelObjects o;
    return KwnLevelObjectSeeds(o, [&](IKFile* f, int iCase, IKSerializable* pOther) {
        kseqhook::SSequencerData d;
        d.m_pLeaf = &o.m_Leaf;
        d.m_pCpnt = iCase == 0 ? static_cast<IKSerializable*>(&o.m_Cpnt) : pOther;
        // Both triggers use pOther whatever the case, so they are out of range in cases 0 and 3
        // and null in case 1. No seed gives them a fitting object.
        d.m_Triggers = {pOther, pOther};
        // The defaults are -1, 0 and 2. Against the two sequences the reader gives its component,
        // that is one below the first index, the first index, and one past the last.
        d.m_i32Default = iCase - 1;
        return kseqhook::WriteParticlesSequencer(f, d);
    });
}

inline int ReadParticlesSequencer(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnLevelObjects o;
    // The component is not read from the input, so it gets its two sequences by hand. This comes
    // before the load, so that the hook finds them already there when PostLoad and Start run.
    kseqhook::GiveSequences(o.m_Cpnt, {0.5f, 1.0f}, {0, 1});
    CKHkParticlesSequencer sequencer;
    int const iResult = KwnReadLevelObject(a_W, a_Input, o, sequencer);
    if (iResult == 1)
    {
        sequencer.PostLoad(eSerializationLevel);
        sequencer.SetDefaultState(false);
        sequencer.Start();
        uint16_t u16 = 1;
        sequencer.MessageProc(CKHkParticlesSequencer::c_usPlay, &u16);
        for (int i = 0; i < 4; ++i)
        {
            sequencer.Update(&o.m_Clock);
        }
        // Placing and attaching are sent after the play message and its four frames but before the
        // stop message, so they reach a sequencer that has not yet been told to stop.
        CKHkParticlesSequencer::SPlacement place = {{1, 2, 3}, {0, 0, 0, 1}};
        sequencer.MessageProc(CKHkParticlesSequencer::c_usPlace, &place);
        sequencer.MessageProc(CKHkParticlesSequencer::c_usAttach, &o.m_Item);
        sequencer.MessageProc(CKHkParticlesSequencer::c_usStop, nullptr);
        sequencer.Stop();
    }
    // The hook is released first, while the component it may refer to is still alive. The
    // component is destroyed afterwards by the destructor of o, when this function returns.
    sequencer.Destroy();
    return iResult;
}
}  // namespace kwnmalformed
