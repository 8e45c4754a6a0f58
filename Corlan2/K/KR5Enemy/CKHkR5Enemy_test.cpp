/*
 * Checks the enemy hook by writing its fields directly, calling one method and comparing flags,
 * numbers and logs with tables of expected values. Most cases build an SR5EnemyLevel, which ties
 * an enemy to a component, a group and a mirror whose log records what the enemy reports; the
 * enemy in it also logs the entry, update and exit of its states. State carries over from step to
 * step within a case, so the order of the calls and the clearing of the logs are part of each
 * expectation. The sound cases add a sound world with a dictionary of 19 named sounds.
 */
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Commun/K/KHero/KHeroHitProperties.h"
#include "Corlan2/K/KR5Enemy/CKGrpR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKR5EnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/KTestR5Enemy.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KSL/KTestSound.h"

using kr5enemy::CTestR5HkEnemy;
using kr5enemy::SR5EnemyLevel;
using Strings = std::vector<std::string>;

TEST(CKHkR5Enemy, IdentKindsAndRegistration)
{
    // The hook, its component and the group: ident, class key, the kinds each
    // answers and one it does not, and what the factory makes of the key,
    // alone and as an array of elements of the class's own size.
    struct SRow
    {
        // One row for each class. The first entry of m_vKinds must be the class's own ident, since
        // the loop compares the two; m_uOther is a kind it must deny.
        char const* m_szClass;
        unsigned m_uIdent, m_uType, m_uId;
        std::vector<unsigned> m_vKinds;
        unsigned m_uOther;
        size_t m_uSize;
        bool (*m_pIsClass)(IKBaseClass*);
    };
    // The idents in the rows equal id * 64 + type: 228 * 64 + 2 = 14594, 36 * 64 + 6 = 2310 and 94
    // * 64 + 4 = 6020.
    SRow const aRows[] = {
        {"CKHkR5Enemy", CKHkR5Enemy::c_uIdent, 2, 228, {14594, 16322, 5122, 2, 766, 1022, 12}, KMakeIdent(2, 217),
         sizeof(CKHkR5Enemy), [](IKBaseClass* p) { return dynamic_cast<CKHkR5Enemy*>(p) != nullptr; }},
        {"CKR5EnemyCpnt", CKR5EnemyCpnt::c_uIdent, 6, 36, {2310, 390, 6, 12}, KMakeIdent(6, 46), sizeof(CKR5EnemyCpnt),
         [](IKBaseClass* p) { return dynamic_cast<CKR5EnemyCpnt*>(p) != nullptr; }},
        {"CKGrpR5Enemy", CKGrpR5Enemy::c_uIdent, 4, 94, {6020, 2500, 4, 382, 766, 1022, 12}, KMakeIdent(4, 4),
         sizeof(CKGrpR5Enemy), [](IKBaseClass* p) { return dynamic_cast<CKGrpR5Enemy*>(p) != nullptr; }},
    };
    kgl::CGraphicWorld graphic;  // a factory holding the registered classes
    CKCoreFactory* pFactory = g_pYellowPages->GetCoreFactory();
    ASSERT_NE(pFactory, nullptr);
    for (SRow const& r : aRows)
    {
        EXPECT_EQ(r.m_uIdent, KMakeIdent(r.m_uType, r.m_uId)) << r.m_szClass;
        EXPECT_EQ(r.m_uIdent, r.m_vKinds[0]) << r.m_szClass;
        IKBaseClass* pMade = InternKCreateClassTI(r.m_uType, r.m_uId);
        // The cast inside m_pIsClass also fails on a null object, so this stops the case before
        // anything is called on a missing instance.
        ASSERT_TRUE(r.m_pIsClass(pMade)) << r.m_szClass;
        auto* pObject = dynamic_cast<IKSerializable*>(pMade);
        ASSERT_NE(pObject, nullptr) << r.m_szClass;
        EXPECT_EQ(pObject->GetClassType(), r.m_uType) << r.m_szClass;
        EXPECT_EQ(pObject->GetClassID(), r.m_uId) << r.m_szClass;
        for (unsigned uIdent : r.m_vKinds)
        {
            EXPECT_TRUE(pObject->IsKindOfClass(uIdent)) << r.m_szClass << " " << uIdent;
        }
        EXPECT_FALSE(pObject->IsKindOfClass(r.m_uOther)) << r.m_szClass;
        KDeleteClass(pMade);
        // Receives the element size the factory used. Comparing it with sizeof catches a class
        // registered with another class's size, which would put the array's elements at the wrong
        // step.
        unsigned short u16Size = 0;
        IKBaseClass* pArray = pFactory->CreateArrayClass(r.m_uType, r.m_uId, 3, &u16Size);
        EXPECT_TRUE(r.m_pIsClass(pArray)) << r.m_szClass;
        EXPECT_EQ(u16Size, r.m_uSize) << r.m_szClass;
        pFactory->DeleteArrayClass(pArray);
    }
    CKHkR5Enemy enemy;
    EXPECT_EQ(enemy.GetBaseGroupID(), 39);
    EXPECT_FALSE(enemy.ExtIsTurtle());
    CKGrpR5Enemy group;
    EXPECT_EQ(group.GetParentClassID(), 1);
    EXPECT_EQ(group.GetGroupType(), 0);
}

TEST(CKHkR5Enemy, ConstructionInitializeAndStart)
{
    CKHkR5Enemy fresh;
    // 255 stands for no state. Until Start has run, the state count is 255 as well.
    EXPECT_EQ(fresh.m_u8State, 255);
    EXPECT_EQ(fresh.m_u8StateCount, 255);

    SR5EnemyLevel w;
    CKHkR5Enemy& e = w.m_Enemy;
    // Seeds the word so that both effects of Initialize show: bits 4 to 7 are raised while the low
    // bits stay, 0x05 | 0xF0 = 0xF5.
    e.m_PathFinding.m_BaseCharacter.m_u32Word = 0x05;
    e.Initialize();
    EXPECT_EQ(e.m_u8CurAnim, 0);
    EXPECT_EQ(e.m_u8NextAnim, 27);
    EXPECT_EQ(e.m_fNextAnimBlend, 0.2f);
    EXPECT_EQ(e.m_oHitProps.m_fKnockBack1, 1.0f);
    EXPECT_EQ(e.m_oHitProps.m_fKnockBack2, 1.0f);
    EXPECT_EQ(e.m_oHitProps.m_u8Damage, 1);
    // Unsigned bytes cannot cancel each other out, so a sum of zero proves that all four are zero.
    EXPECT_EQ(e.m_oHitProps.m_u8BreaksShields + e.m_oHitProps.m_u8PiercesShields + e.m_oHitProps.m_u8KillsInFlight +
                  e.m_oHitProps.m_u8FromAbove,
              0);
    for (uint8_t u : e.m_au8TrailSlot)
    {
        EXPECT_EQ(u, 255);
    }
    EXPECT_EQ(e.m_PathFinding.m_BaseCharacter.m_u32Word, 0xF5u);
    EXPECT_EQ(e.m_v3HitDir.z, 1.0f);

    // Start has to pass a killed bit it finds on to the mirror. It also sets the state count to 9,
    // for states 0 to 8, but enters none of them.
    e.m_u32Flags |= CKHkR5Enemy::eFlagKilled;
    e.Start();
    EXPECT_EQ(e.m_u8State, 255);
    EXPECT_EQ(e.m_u8StateCount, 9);
    EXPECT_EQ(w.m_Mirror.m_Log, Strings{"killed"});
}

TEST(CKHkR5Enemy, StateDriverExitsThenEntersAndStopsAtNoState)
{
    SR5EnemyLevel w;
    CTestR5HkEnemy& e = w.m_Enemy;
    e.Start();
    e.Update(nullptr);
    EXPECT_TRUE(e.m_Log.empty()) << "no state before the respawn";
    // RespawnPosition enters Respawn at once, without waiting for an update. The number logged on
    // entry is the state being left, here 255 for none.
    e.RespawnPosition({0, 0, 0}, {0, 0, 1}, 0);
    EXPECT_EQ(e.m_Log, (Strings{"respawn enter 255"}));
    e.m_Log.clear();
    e.Update(nullptr);
    // An update runs first and its answer names the next state. On a change the old state's exit
    // gets the number to come (1) and the new state's entry gets the number left (0).
    EXPECT_EQ(e.m_Log, (Strings{"respawn update 0", "respawn exit 1", "move enter 0"}));
    e.m_Log.clear();
    e.Update(nullptr);
    EXPECT_EQ(e.m_Log, (Strings{"move update 1"})) << "its own number fires nothing";
    e.m_Log.clear();
    // m_u8MoveNext is what the test's Move update answers. With 255 the driver runs the exit and
    // then no entry, and later updates do nothing.
    e.m_u8MoveNext = 255;
    e.Update(nullptr);
    EXPECT_EQ(e.m_Log, (Strings{"move update 1", "move exit 255"}));
    EXPECT_EQ(e.GetState(), 255);
    e.m_Log.clear();
    e.Update(nullptr);
    EXPECT_TRUE(e.m_Log.empty());
    // A respawn from Move leaves it first, towards Respawn.
    e.m_u8MoveNext = CKHkR5Enemy::eStateMove;
    // From no state this only enters Respawn; the update then carries the enemy on to Move, so
    // that the second respawn has a state to leave.
    e.RespawnPosition({0, 0, 0}, {0, 0, 1}, 0);
    e.Update(nullptr);
    e.m_Log.clear();
    e.RespawnPosition({0, 0, 0}, {0, 0, 1}, 0);
    EXPECT_EQ(e.m_Log, (Strings{"move exit 0", "respawn enter 1"}));
}

TEST(CKHkR5Enemy, RespawnPositionOffsetYawAndKind)
{
    SR5EnemyLevel w;
    CTestR5HkEnemy& e = w.m_Enemy;
    e.Start();
    struct SCase
    {
        CVector3 m_vDirection;
        float m_fYaw;
    };
    float const pi = float(M_PI);
    // Yaw is measured from +z towards +x and kept within 0 to 2 pi, whatever the vector's length.
    // For (-1, 0, 1) the angle is -pi/4, which becomes 7 pi/4.
    SCase const aCases[] = {
        {{0, 0, 1}, 0.0f},      {{1, 0, 0}, pi / 2},    {{0, 0, -1}, pi},
        {{-1, 0, 0}, 3 * pi / 2}, {{0, 0, 5}, 0.0f},     {{-1, 0, 1}, 2 * pi - pi / 4},
    };
    uint8_t u8Kind = 0;
    for (SCase const& k : aCases)
    {
        // Seeding twice with the same value lets the test predict the random offset. The x draw
        // must come before the z draw, as in the method. A draw of 0 gives -0.1 and one of 0xFFFF
        // gives 0.1.
        std::srand(7);
        float const fX = (float(KRand() & 0xFFFF) / 65535.0f - 0.5f) * 0.2f;
        float const fZ = (float(KRand() & 0xFFFF) / 65535.0f - 0.5f) * 0.2f;
        std::srand(7);
        e.RespawnPosition({10, 2, 20}, k.m_vDirection, u8Kind);
        EXPECT_FLOAT_EQ(e.m_vPosition.x, 10 + fX);
        EXPECT_EQ(e.m_vPosition.y, 2.0f);
        EXPECT_FLOAT_EQ(e.m_vPosition.z, 20 + fZ);
        EXPECT_LE(std::fabs(e.m_vPosition.x - 10), 0.1f);
        EXPECT_LE(std::fabs(e.m_vPosition.z - 20), 0.1f);
        EXPECT_NEAR(e.m_fYaw, k.m_fYaw, 1e-5f) << k.m_vDirection.x << " " << k.m_vDirection.z;
        EXPECT_EQ(e.RespawnKind(), u8Kind);
        // The respawn kind sits in bits 28 and 29 of the flags.
        EXPECT_EQ((e.m_u32Flags >> 28) & 3u, u8Kind);
        EXPECT_EQ(e.GetState(), CKHkR5Enemy::eStateRespawn);
        // Six cases give the kinds 0, 1, 2, 3, 0, 1. The step from 3 back to 0 fails if the old
        // bits are merged with the new ones instead of being replaced.
        u8Kind = uint8_t((u8Kind + 1) & 3);
    }
}

TEST(CKHkR5Enemy, MessagesAndTheirAnswers)
{
    SR5EnemyLevel w;
    CTestR5HkEnemy& e = w.m_Enemy;
    e.Start();
    w.m_Cpnt.m_fHeight = 3.0f;
    e.m_vPosition = {1, 2, 3};
    CVector3 v;
    EXPECT_EQ(e.MessageProc(0x0400, &v), 0u) << "the base's 1 with its own 0";
    // The answer is the point at half the component's height above the enemy: 2 + 3 / 2 = 3.5.
    EXPECT_EQ(v.y, 3.5f);
    EXPECT_EQ(v.x, 1.0f);
    // 0x0402: 3 when not lockable (no state), the base's answer otherwise.
    EXPECT_EQ(e.MessageProc(0x0402, nullptr), 3u);
    e.RespawnPosition({0, 0, 0}, {0, 0, 1}, 0);
    e.Update(nullptr);  // Move, on the ground
    EXPECT_EQ(e.MessageProc(0x0402, nullptr), 0u) << "lockable";
    EXPECT_EQ(e.MessageProc(0x0999, nullptr), 1u);

    // 0x0C32: the group's entry of the current attack's index.
    w.m_Group.m_HitProperties.Reserve(3);
    // Each entry gets values of its own, so that the answer shows which one was taken: entry 2
    // starts with 2.5 and carries damage 12.
    for (uint32_t i = 0; i < 3; ++i)
    {
        SHeroHitProperties h;
        h.m_afValues[0] = float(i) + 0.5f;
        h.m_afValues[1] = float(i) + 1.5f;
        h.m_afValues[2] = float(i) + 2.5f;
        h.m_u8Byte0 = uint8_t(10 + i);
        // The entries are written straight into the reserved storage, so the count has to be
        // raised by hand and must not pass the 3 reserved.
        w.m_Group.m_HitProperties.m_pData[w.m_Group.m_HitProperties.m_u32Count++] = h;
    }
    // The indices differ from the attack numbers on purpose. Attack 0 points at entry 2, so a
    // lookup by attack number would answer 0.5 instead of 2.5.
    w.m_Cpnt.m_aAttacks[0].m_i32HitProperties = 2;
    w.m_Cpnt.m_aAttacks[1].m_i32HitProperties = 1;
    w.m_Cpnt.m_aAttacks[2].m_i32HitProperties = 7;  // past the table: the group's defaults
    struct SCase
    {
        uint8_t m_u8Attack;
        float m_fFirst;
        uint8_t m_u8Damage;
    };
    // Index 7 lies past the three entries, so attack 2 must answer with 12.0 and damage 1, values
    // that no entry holds.
    for (SCase k : {SCase{0, 2.5f, 12}, SCase{1, 1.5f, 11}, SCase{2, 12.0f, 1}})
    {
        e.SetCurrentAttack(k.m_u8Attack);
        SHeroHitProperties answer;
        EXPECT_EQ(e.MessageProc(0x0C32, &answer), 0u);
        EXPECT_EQ(answer.m_afValues[0], k.m_fFirst) << +k.m_u8Attack;
        EXPECT_EQ(answer.m_u8Byte0, k.m_u8Damage) << +k.m_u8Attack;
        // The hit position comes from the enemy's current place and not from the table. The
        // respawn above has moved it since the first message.
        EXPECT_EQ(answer.m_vHitPosition.x, e.m_vPosition.x);
    }
}

TEST(CKHkR5Enemy, QueriesInEveryState)
{
    SR5EnemyLevel w;
    CTestR5HkEnemy& e = w.m_Enemy;
    e.Start();
    // state, punchable (and seizable, lockable, on ground), stoned queries, smatchable
    struct SCase
    {
        uint8_t m_u8State;
        bool m_bAirborne;
        bool m_bPunchable;
        bool m_bStoned;
        bool m_bSmatchable;
    };
    // State 1 appears twice because being airborne takes away its four ground answers. State 4 is
    // the stoned one, and state 7 is smatchable only while the animation is not 15.
    SCase const aCases[] = {
        {0, false, false, false, false}, {1, false, true, false, false}, {1, true, false, false, false},
        {2, false, true, false, false},  {3, false, true, false, false}, {4, false, true, true, false},
        {5, false, false, false, false}, {6, false, false, false, false}, {7, false, false, false, true},
        {8, false, false, false, false}, {255, false, false, false, false},
    };
    for (SCase const& k : aCases)
    {
        // Writing the state directly skips the driver, so no entry or exit code runs and only the
        // queries are measured.
        e.m_u8State = k.m_u8State;
        e.m_u32Flags = k.m_bAirborne ? CKHkR5Enemy::eFlagAirborne : 0u;
        e.m_u8CurAnim = 14;
        std::string const s = std::to_string(k.m_u8State) + (k.m_bAirborne ? " airborne" : "");
        EXPECT_EQ(e.ExtIsPunchable(), k.m_bPunchable) << s;
        EXPECT_EQ(e.ExtIsSeizable(), k.m_bPunchable) << s;
        EXPECT_EQ(e.ExtIsLockable(), k.m_bPunchable) << s;
        EXPECT_EQ(e.ExtIsOnGround(), k.m_bPunchable) << s;
        EXPECT_EQ(e.ExtIsSeizableAndStoned(), k.m_bStoned) << s;
        EXPECT_EQ(e.ExtIsInStoneState(), k.m_bStoned) << s;
        EXPECT_EQ(e.ExtIsSmatchable(), k.m_bSmatchable) << s;
        EXPECT_TRUE(e.ExtIsStunable()) << s;
        EXPECT_FALSE(e.ExtIsInSleepState()) << s;
        e.m_u8CurAnim = 15;  // caught: no longer smashable
        EXPECT_FALSE(e.ExtIsSmatchable()) << s;
    }
    e.m_u8State = 255;
}

namespace
{
// Replaces just the punchable answer. If the other queries read the state themselves instead of
// calling the virtual method, they would ignore m_bPunchable and the test would fail.
class CPunchable : public CTestR5HkEnemy
{
public:
    bool ExtIsPunchable() const override { return m_bPunchable; }
    bool m_bPunchable = false;
};
}  // namespace

TEST(CKHkR5Enemy, OnGroundAndLockableFollowAnOverriddenPunchable)
{
    CPunchable e;
    for (bool b : {false, true})
    {
        e.m_bPunchable = b;
        EXPECT_EQ(e.ExtIsOnGround(), b);
        EXPECT_EQ(e.ExtIsLockable(), b);
        EXPECT_EQ(e.ExtIsSeizable(), b);
    }
}

TEST(CKHkR5Enemy, VulnerableOverPhaseSwitchAndShield)
{
    SR5EnemyLevel w;
    CTestR5HkEnemy& e = w.m_Enemy;
    w.m_Cpnt.m_aAttacks[1].m_au8Open[0] = 1;  // open in attack 1's anticipation
    struct SCase
    {
        uint8_t m_u8State;
        uint8_t m_u8Anim;
        uint8_t m_u8Shield;
        bool m_bLost;
        bool m_bVulnerable;
    };
    // An open phase counts only when three things agree: the state is Attack (2), the animation
    // belongs to the current attack, and that phase is marked open. Otherwise the shield decides,
    // and an enemy without one is vulnerable.
    SCase const aCases[] = {
        {2, 42, 1, false, true},   // attack 1's anticipation, open
        {2, 43, 1, false, false},  // its strike, closed
        {1, 42, 1, false, false},  // the anticipation's animation outside Attack
        {2, 39, 1, false, false},  // attack 0's phase while attack 1 is current
        {1, 27, 0, false, true},   // no shield kind
        {1, 27, 2, false, false},  // shield
        {1, 27, 2, true, true},    // shield lost
    };
    for (SCase const& k : aCases)
    {
        e.m_u8State = k.m_u8State;
        e.m_u8CurAnim = k.m_u8Anim;
        w.m_Cpnt.m_u8ShieldKind = k.m_u8Shield;
        e.m_u32Flags = k.m_bLost ? CKHkR5Enemy::eFlagShieldLost : 0u;
        e.SetCurrentAttack(1);
        EXPECT_EQ(e.ExtIsVulnerable(), k.m_bVulnerable)
            << +k.m_u8State << " " << +k.m_u8Anim << " " << +k.m_u8Shield << " " << k.m_bLost;
        // Any kind other than 0 is a shield, but only kind 2 is a top shield. The lost bit cancels
        // both.
        EXPECT_EQ(e.ExtHaveAShield(), k.m_u8Shield != 0 && !k.m_bLost);
        EXPECT_EQ(e.ExtHaveATopShield(), k.m_u8Shield == 2 && !k.m_bLost);
    }
    e.m_u8State = 255;
}

TEST(CKHkR5Enemy, ActionsSetExactlyTheirBits)
{
    SR5EnemyLevel w;
    CTestR5HkEnemy& e = w.m_Enemy;
    CTestR5HkEnemy hero;  // any hook that is not a hero
    struct SCase
    {
        char const* m_pName;
        void (*m_pfAct)(CKHkR5Enemy&, IKHook*);
        uint32_t m_u32Bits;
    };
    // The lambdas capture nothing, so they convert to plain function pointers. 4u << 23 is bit 25
    // alone, 0x2000000.
    SCase const aCases[] = {
        {"stoned on", [](CKHkR5Enemy& x, IKHook*) { x.ExtSetEnemyStoned(true); }, CKHkR5Enemy::eFlagHeldStoned},
        {"taken", [](CKHkR5Enemy& x, IKHook*) { x.ExtTakenEnemy(); }, CKHkR5Enemy::eFlagTaken},
        {"thrown at a hook", [](CKHkR5Enemy& x, IKHook* h) { x.ExtThrownEnemy(h); }, CKHkR5Enemy::eFlagThrown},
        {"thrown along", [](CKHkR5Enemy& x, IKHook*) { x.ExtThrownEnemy(CVector3(0, 0, 2)); }, CKHkR5Enemy::eFlagThrown},
        {"bitten", [](CKHkR5Enemy& x, IKHook*) { x.ExtSetBitten(); }, 4u << 23},
        {"tips", [](CKHkR5Enemy& x, IKHook*) { x.ExtSetTipsBonused(true); }, CKHkR5Enemy::eFlagTips},
    };
    for (SCase const& k : aCases)
    {
        // Starting from zero and comparing the whole word also catches a bit that an action sets
        // by mistake.
        e.m_u32Flags = 0;
        k.m_pfAct(e, &hero);
        EXPECT_EQ(e.m_u32Flags, k.m_u32Bits) << k.m_pName;
    }
    // Two bits are set so that ending the held stone state can be seen to clear its own bit and
    // leave the other.
    e.m_u32Flags = CKHkR5Enemy::eFlagHeldStoned | CKHkR5Enemy::eFlagThrownAtHero;
    e.ExtSetEnemyStoned(false);
    EXPECT_EQ(e.m_u32Flags, uint32_t(CKHkR5Enemy::eFlagThrownAtHero));
    // Dividing by the length of this vector would give NaN, so the direction has to be stored as
    // zero. The next call shows the ordinary case, where (0, 0, 2) is stored with length 1.
    e.ExtThrownEnemy(CVector3(0, 0, 0));
    EXPECT_EQ(e.m_u32Flags, uint32_t(CKHkR5Enemy::eFlagThrown)) << "a thrown direction clears the hero bit";
    EXPECT_EQ(e.m_v3HitDir.x, 0.0f);
    EXPECT_EQ(e.m_v3HitDir.y, 0.0f);
    EXPECT_EQ(e.m_v3HitDir.z, 0.0f) << "a zero vector stays zero";
    e.ExtThrownEnemy(CVector3(0, 0, 2));
    EXPECT_EQ(e.m_v3HitDir.z, 1.0f);
    // Of all the actions above, only the tips bonus is reported to the mirror.
    EXPECT_EQ(w.m_Mirror.m_Log, Strings{"tips on"});
}

TEST(CKHkR5Enemy, HitsGiveTheirPendingKindAndFatalBlowsKillOnce)
{
    SR5EnemyLevel w;
    kr5enemy::CProfileHost host;
    CTestR5HkEnemy& e = w.m_Enemy;
    e.m_u32Flags = 0;  // alive (a pooled enemy starts killed)
    SR5EnemyHitProperties hit;
    hit.m_u8Damage = 3;
    // The second argument is the direction of the blow. The enemy faces +z here, so a blow along
    // +z gives pending kind 3 and one against it gives kind 2.
    e.ExtHitEnemy(hit, {0, 0, 1});
    EXPECT_EQ(e.PendingHit(), 3) << "along the forward axis: from behind";
    e.ExtHitEnemy(hit, {0, 0, -1});
    EXPECT_EQ(e.PendingHit(), 2);
    EXPECT_EQ(e.m_u32Flags & (CKHkR5Enemy::eFlagFatal | CKHkR5Enemy::eFlagKilled), 0u);
    // The two blows of damage 3 left the enemy alive. A damage of 255 has to set both the fatal
    // and the killed bit.
    hit.m_u8Damage = 255;
    e.ExtHitEnemy(hit, {0, 0, -1});
    EXPECT_EQ(e.m_u32Flags & (CKHkR5Enemy::eFlagFatal | CKHkR5Enemy::eFlagKilled),
              uint32_t(CKHkR5Enemy::eFlagFatal | CKHkR5Enemy::eFlagKilled));
    e.ExtHitEnemy(hit, {0, 0, -1});
    EXPECT_EQ(host.m_Beaten.size(), 1u) << "told once";
    // The mirror hears of a kill twice over the two fatal blows, while the host lists the enemy as
    // beaten only once. Scoring must therefore not hang on the mirror's report.
    EXPECT_EQ(w.m_Mirror.m_Log, (Strings{"killed", "killed"}));
    EXPECT_EQ(e.m_oHitProps.m_u8Damage, 255);
}

TEST(CKHkR5Enemy, PopScaleValue)
{
    SR5EnemyLevel w;
    CTestR5HkEnemy& e = w.m_Enemy;
    // Point times are fractions of this pop-in time, so a point at 0.5 is reached after 1 second.
    w.m_Cpnt.m_fShieldPopInTime = 2.0f;
    EXPECT_EQ(e.GetPopScaleValue(0.5f), 0.0f) << "no points";
    // A single point leaves nothing to interpolate: its scale holds from 0 up to and including the
    // pop-in time.
    SR5PopPoint one[1] = {{0.5f, 1.75f}};
    w.m_Cpnt.m_pPopPoints = one;
    w.m_Cpnt.m_u32PopPointCount = 1;
    for (float t : {0.0f, 1.0f, 2.0f})
    {
        EXPECT_EQ(e.GetPopScaleValue(t), 1.75f) << t;
    }
    EXPECT_EQ(e.GetPopScaleValue(2.5f), 0.0f) << "past the pop-in time";
    // At time 0.5 the fraction is 0.5 / 2 = 0.25, halfway from the first point to the second, so
    // the scale is 1. At 1.25 it is 0.625, halfway from 2 to 1, so 1.5. From the last point on, at
    // time 1.5, the answer is 0 and not that point's scale.
    SR5PopPoint three[3] = {{0.0f, 0.0f}, {0.5f, 2.0f}, {0.75f, 1.0f}};
    w.m_Cpnt.m_pPopPoints = three;
    w.m_Cpnt.m_u32PopPointCount = 3;
    struct SCase
    {
        float m_fTime;
        float m_fScale;
    };
    for (SCase k : {SCase{0.0f, 0.0f}, SCase{0.5f, 1.0f}, SCase{1.0f, 2.0f}, SCase{1.25f, 1.5f}, SCase{1.5f, 0.0f},
                    SCase{1.75f, 0.0f}})
    {
        EXPECT_FLOAT_EQ(e.GetPopScaleValue(k.m_fTime), k.m_fScale) << k.m_fTime;
    }
    // The point arrays are locals that end before the level does, so the component must let go of
    // them first.
    w.m_Cpnt.m_pPopPoints = nullptr;
    w.m_Cpnt.m_u32PopPointCount = 0;
}

TEST(CKHkR5Enemy, MoveAnimationByMoveKind)
{
    SR5EnemyLevel w;
    CTestR5HkEnemy& e = w.m_Enemy;
    // kind: without shield, with shield, backwards, blend
    struct SCase
    {
        uint32_t m_u32Kind;
        uint8_t m_u8Bare;
        uint8_t m_u8Shield;
        bool m_bBackwards;
        float m_fBlend;
    };
    // Kinds 0 to 7 use an animation 8 higher with a shield, such as 19 and 27. Kinds 8 to 11 use
    // the same one either way, and kind 12, past the known ones, falls back to 19 even with a
    // shield. Kinds 2 and 6 share their animation with 1 and 7 but play it backwards.
    SCase const aCases[] = {
        {0, 19, 27, false, 0.2f}, {1, 23, 31, false, 0.2f}, {2, 23, 31, true, 0.2f},  {3, 25, 33, false, 0.2f},
        {4, 26, 34, false, 0.2f}, {5, 22, 30, false, 0.2f}, {6, 24, 32, true, 0.2f},  {7, 24, 32, false, 0.2f},
        {8, 35, 35, false, 0.2f}, {9, 36, 36, false, 0.2f}, {10, 37, 37, false, 0.2f}, {11, 38, 38, false, 0.04f},
        {12, 19, 19, false, 0.2f},
    };
    for (SCase const& k : aCases)
    {
        for (bool bShield : {false, true})
        {
            w.m_Cpnt.m_Move.m_u32MvtAnim = k.m_u32Kind;
            e.m_u32Flags = bShield ? 0u : uint32_t(CKHkR5Enemy::eFlagShieldLost);
            // Clears the earlier request, because a pending 28 or 29 would be kept instead of
            // being replaced by the kind's animation.
            e.m_u8NextAnim = 0;
            e.SetNextMvtAnim();
            EXPECT_EQ(e.m_u8NextAnim, bShield ? k.m_u8Shield : k.m_u8Bare) << k.m_u32Kind << " " << bShield;
            EXPECT_EQ(e.m_fNextAnimBlend, k.m_fBlend) << k.m_u32Kind;
            EXPECT_EQ((e.m_u32Flags & CKHkR5Enemy::eFlagBackwards) != 0, k.m_bBackwards) << k.m_u32Kind;
            EXPECT_EQ((e.m_u32Flags & CKHkR5Enemy::eFlagMoveAnim) != 0, k.m_u32Kind <= 7) << k.m_u32Kind;
        }
    }
    // A requested special idle stays, with a longer blend; a requested variation stays.
    w.m_Cpnt.m_Move.m_u32MvtAnim = 0;
    e.m_u32Flags = 0;
    // 29 survives the choice of a move animation but its blend is raised from 0.2 to 0.4. 28
    // survives as well.
    e.SetNextAnimAndBlend(29, 0.2f);
    e.SetNextMvtAnim();
    EXPECT_EQ(e.m_u8NextAnim, 29);
    EXPECT_EQ(e.m_fNextAnimBlend, 0.4f);
    e.SetNextAnimAndBlend(28, 0.2f);
    e.SetNextMvtAnim();
    EXPECT_EQ(e.m_u8NextAnim, 28);
}

TEST(CKHkR5Enemy, TypeQueriesPastTheTablesAnswerZeroSoNothingPlays)
{
    SR5EnemyLevel w;
    kr5enemy::CProfileHost host;
    CTestR5HkEnemy& e = w.m_Enemy;
    e.m_u8EnemyType = 40;  // past the types: no animation, sound or effect is taken
    e.SetNextAnimAndBlend(27, 0.2f);
    e.UpdateAnim(nullptr);
    EXPECT_EQ(e.m_u8CurAnim, 0);
    EXPECT_EQ(e.m_u8NextAnim, 0) << "the request falls back to the animation playing";
    EXPECT_EQ(e.GetSound(0), nullptr);
    e.ExtPlaySoundNum(3, true, true);  // no crash, nothing to play
}

namespace
{
// The enemy over the sound module, its 19 sounds named s0 to s18.
struct SR5EnemySounds
{
    // Readies the sounds in the sound world, then lends the pointer array to the dictionary and
    // the dictionary to the enemy.
    SR5EnemySounds()
    {
        m_S.SetDictionaries({19});
        for (uint32_t i = 0; i < 19; ++i)
        {
            m_S.Ready(m_aSounds[i], i, ("s" + std::to_string(i)).c_str());
            m_apSounds[i] = &m_aSounds[i];
        }
        m_Dictionary.m_ppSounds = m_apSounds;
        m_Dictionary.m_u32Count = 19;
        m_Level.m_Enemy.m_pSoundDictionary = &m_Dictionary;
    }
    // Stops the sounds while their world still exists, then takes back what was lent, so that the
    // destructors of the enemy and the dictionary find no array that belongs to this struct.
    ~SR5EnemySounds()
    {
        for (CKSound& s : m_aSounds)
        {
            s.Stop();
        }
        m_Level.m_Enemy.m_pSoundDictionary = nullptr;
        m_Dictionary.m_ppSounds = nullptr;
        m_Dictionary.m_u32Count = 0;
    }
    // Members are destroyed in reverse order, so the world has to be declared before the sounds,
    // the dictionary and the level that depend on it.
    ksl::CSoundWorld m_S;
    CKSound m_aSounds[19];
    CKSound* m_apSounds[19] = {};
    CKSoundDictionaryID m_Dictionary;
    SR5EnemyLevel m_Level;
};
}  // namespace

TEST(CKHkR5Enemy, PlaySoundNumLoopsOnceAndWritesItsFlags)
{
    SR5EnemySounds w;
    CTestR5HkEnemy& e = w.m_Level.m_Enemy;
    // The second argument asks for a loop and the third sets or clears the overlap flag on the
    // sound.
    e.ExtPlaySoundNum(18, true, true);
    EXPECT_EQ(w.m_S.m_Host.Only("play "), Strings{"play s18"});
    EXPECT_NE(w.m_aSounds[18].GetFlags() & CKSound::eFlagOverlap, 0u);
    e.ExtPlaySoundNum(18, true, false);
    EXPECT_EQ(w.m_S.m_Host.Only("play "), Strings{"play s18"}) << "a running loop is not played again";
    EXPECT_EQ(w.m_aSounds[18].GetFlags() & CKSound::eFlagOverlap, 0u) << "its flags are written all the same";
    // Without the loop argument each call plays the sound again, so two calls leave two entries.
    e.ExtPlaySoundNum(3, false, true);
    e.ExtPlaySoundNum(3, false, true);
    EXPECT_EQ(w.m_S.m_Host.Only("play "), (Strings{"play s18", "play s3", "play s3"}));
    e.ExtStopSoundNum(18);
    EXPECT_FALSE(w.m_aSounds[18].IsActive());
    // Burning: sound 11 once, then 12 looping through the frames.
    e.SetBurned(true);
    // Repeating both calls shows that neither sound restarts: the log gains s11 and s12 once each.
    e.SetBurned(true);
    e.UpdateBurn();
    e.UpdateBurn();
    EXPECT_EQ(w.m_S.m_Host.Only("play "), (Strings{"play s18", "play s3", "play s3", "play s11", "play s12"}));
    e.SetBurned(false);
    e.UpdateBurn();
    EXPECT_FALSE(w.m_aSounds[12].IsActive());
}

TEST(CKHkR5Enemy, SpawnAndDespawnSetOrKeepTheirBits)
{
    SR5EnemySounds w;
    CTestR5HkEnemy& e = w.m_Level.m_Enemy;
    CKR5EnemyCpnt& c = w.m_Level.m_Cpnt;
    c.m_u8HitPoints = 4;
    c.m_fShieldPopInTime = 0.75f;
    c.m_fPitchLow = 0.8f;
    c.m_fPitchHigh = 1.2f;
    e.Start();
    // Sets bits 3 to 29, so that each bit the spawn clears or keeps can be told apart.
    e.m_u32Flags = 0x3FFFFFF8u;  // every enemy bit
    // The timers and counters start at values other than those expected after the spawn, so a
    // reset that is left out will show.
    e.m_fStonedTimer = e.m_fHitTimer = 3.0f;
    e.m_u8IdleLoopCount = 2;
    e.m_u8KilledBy = 3;
    e.m_u8AttackerCount = 2;
    e.OnPostSpawn();
    // Kept: 6, 8, 16 (airborne), 18 and 26-29; the base clears 3 and 5; the
    // enemy clears 4, 7, 9 to 15, 17 and 19 to 25.
    uint32_t const u32Kept = (1u << 6) | (1u << 8) | (1u << 16) | (1u << 18) | (0xFu << 26);
    // The mask leaves out bits 0 to 2, 30 and 31, which this test does not set. The kept bits add
    // up to 0x3C050140.
    EXPECT_EQ(e.m_u32Flags & 0x3FFFFFF8u, u32Kept) << std::hex << e.m_u32Flags;
    EXPECT_EQ(e.m_u8HitPoints, 4);
    EXPECT_EQ(e.m_fProtectionTimer, 0.75f);
    EXPECT_GE(e.m_fSoundPitch, 0.8f);
    EXPECT_LE(e.m_fSoundPitch, 1.2f);
    EXPECT_EQ(e.m_fStonedTimer + e.m_fHitTimer, 0.0f);
    EXPECT_EQ(e.m_u8IdleLoopCount, 0);
    EXPECT_EQ(e.m_u8KilledBy, 1);
    EXPECT_EQ(e.m_u8AttackerCount, 0);
    EXPECT_EQ(w.m_Level.m_Mirror.m_Log, (Strings{"killed", "spawn", "alive"})) << "pooled enemies start killed";

    // Despawn: exit with 255, sounds 10 and 12 stopped, the tips bonus given back.
    e.RespawnPosition({0, 0, 0}, {0, 0, 1}, 0);
    // Takes the enemy from Respawn to Move, so that the despawn has a state to exit.
    e.Update(nullptr);
    e.ExtPlaySoundNum(10, true, false);
    e.ExtPlaySoundNum(12, true, false);
    e.ExtSetTipsBonused(true);
    e.m_Log.clear();
    w.m_Level.m_Mirror.m_Log.clear();
    e.OnPreDespawn();
    EXPECT_EQ(e.m_Log, Strings{"move exit 255"});
    EXPECT_EQ(e.GetState(), 255);
    EXPECT_FALSE(w.m_aSounds[10].IsActive());
    EXPECT_FALSE(w.m_aSounds[12].IsActive());
    EXPECT_EQ(e.m_u32Flags & CKHkR5Enemy::eFlagTips, 0u);
    e.OnPostDespawn();
    // The tips bit was cleared after the log was emptied, yet only the despawn is listed: giving
    // the bonus back this way sends the mirror nothing.
    EXPECT_EQ(w.m_Level.m_Mirror.m_Log, Strings{"despawn"});
}
