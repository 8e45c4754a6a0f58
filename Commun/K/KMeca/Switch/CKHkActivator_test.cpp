// The activator: its record, switching on when an attacking volume hits it
// (and not another), the animation played forward to its end with its loop
// and trigger and the meshes' knock-back property, the momentary lever
// playing back, the command and contextual action, the restored state that
// fires nothing, the offer to a facing leader, and the deactivated one.
#include "Commun/K/KMeca/Switch/CKHkActivator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Commun/K/KMeca/Counter/KTestChallengeWorld.h"
#include "Commun/K/KMeca/Hook/IKMecaCpnt.h"
#include "Commun/K/KMeca/Door/KTestDoor.h"
#include "Commun/K/KMeca/KTestMecaFields.h"
#include "Commun/K/KMeca/Switch/KTestSwitch.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KCore/CGround.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"

namespace
{
using kdoor::STestTrigger;

// A lever at the origin whose switching animation lasts 0.25 s; its ground
// mesh follows the on state; three sounds.
struct SActivator
{
    explicit SActivator(uint32_t a_u32Flags = CKHkActivator::c_u32FlagMeshFollows) : m_C(3)
    {
        m_Anim.duration = 0.25f;
        m_apAnims[0] = &m_Anim;
        m_Anims.m_ppAnimations = m_apAnims;
        m_Anims.m_u32Count = 1;
        m_D.m_pLeaf = &m_Node;
        m_D.m_u32Flags = a_u32Flags;
        m_D.m_pAnimations = &m_Anims;
        m_D.m_pSounds = &m_C.m_Sounds;
        m_D.m_pHitVolume = &m_Hit;
        m_D.m_pBodyVolume = &m_Body;
        m_D.m_pMesh = &m_Mesh;
        m_D.m_pMesh2 = &m_Mesh2;
        m_Axe.m_ui16BVProperties = CKHkActivator::c_u16HittingVolume;
    }
    ~SActivator()
    {
        m_Hit.m_pCollisionResults = nullptr;
        m_Trigger.reset();
        m_Activator.Destroy();
        m_Anims.m_ppAnimations = nullptr;
        m_Anims.m_u32Count = 0;
        m_Node.DetachAllChilds();
    }
    int Load(ESerializationType a_eType = eSerializationLevel)
    {
        CKTestMemFile out;
        kswitch::WriteActivator(&out, m_D, a_eType);
        CKTestMemFile in(out.m_Bytes);
        int const iLoaded = m_Activator.Load(&in, a_eType);
        if (iLoaded == 1)
        {
            m_Trigger.emplace(m_Activator.m_oTriggerOn);
            m_Activator.PostLoad(eSerializationLevel);
            m_Activator.Start();
            m_Activator.SetDefaultState(false);
            m_Activator.SectorNowValid();
        }
        return iLoaded;
    }
    // One frame; a_pHitter's volume touches the hit volume during it.
    void Frame(IKBoundingVolume* a_pHitter = nullptr)
    {
        kmeca::CTestPair pair(&m_Hit, a_pHitter, CVector3(0.0f, 1.0f, 0.0f));
        m_Hit.m_pCollisionResults = a_pHitter ? static_cast<ICollision*>(&pair) : nullptr;
        m_C.m_S.m_Clock.Step(0.1f);
        m_Activator.Update(&m_C.m_S.m_Clock);
        m_Hit.m_pCollisionResults = nullptr;
    }
    float Time() const { return m_Node.m_fTime; }
    bool KnockBack() const { return (m_Mesh.m_ui16SecondFlags & 0x8) && (m_Mesh2.m_ui16SecondFlags & 0x8); }
    std::vector<std::string> Sounds() const
    {
        std::vector<std::string> out;
        for (std::string const& s : m_C.m_S.m_Host.m_Log)
        {
            if (s.rfind("play ", 0) == 0 || s.rfind("stop ", 0) == 0)
            {
                out.push_back(s);
            }
        }
        return out;
    }

    kchallenge::SChallengeWorld m_C;
    CAnimation m_Anim;
    CAnimation* m_apAnims[1] = {};
    CAnimationDictionary m_Anims;
    CAnimatedNode m_Node;
    CKBoundingSphere m_Hit;
    CKBoundingSphere m_Body;
    CKBoundingSphere m_Axe;    // an attacking volume
    CKBoundingSphere m_Elbow;  // a volume that does not attack
    CGround m_Mesh;
    CGround m_Mesh2;
    kswitch::SActivatorData m_D;
    CKHkActivator m_Activator;
    std::optional<STestTrigger> m_Trigger;
};

TEST(CKHkActivatorTest, LoadsTheLevelRecordOnlyAndRefusesWhatCannotBeRead)
{
    SActivator s;
    ASSERT_EQ(s.Load(), 1);
    EXPECT_EQ(s.m_Activator.m_uContextAction, 12u);
    EXPECT_EQ(s.m_Activator.m_pHitVolume, &s.m_Hit);
    EXPECT_EQ(s.m_Activator.m_pCollisionMesh2, &s.m_Mesh2);
    s.m_Activator.KGLObjectAttached(&s.m_Node);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(s.m_C.m_aSound[i].GetLeafObjectAttached(), &s.m_Node) << "sound " << i << " follows the node";
        s.m_C.m_aSound[i].AttachToObject(nullptr);  // the node hangs in no scene: heard from nowhere
    }
    CKHkActivator game;
    CKTestMemFile empty;
    EXPECT_EQ(game.Load(&empty, eSerializationGame), 1) << "other types read nothing";
    CKTestMemFile out;
    kswitch::WriteActivator(&out, s.m_D);
    for (size_t uCut = 0; uCut < out.m_Bytes.size(); ++uCut)
    {
        CKHkActivator activator;
        CKTestMemFile in(std::vector<uint8_t>(out.m_Bytes.begin(), out.m_Bytes.begin() + long(uCut)));
        EXPECT_EQ(activator.Load(&in, eSerializationLevel), 0) << "cut at " << uCut;
    }
    struct SCase
    {
        char const* m_szName;
        void (*m_pfSpoil)(SActivator&);
    };
    SCase const aCases[] = {
        {"animations of another kind", [](SActivator& a) { a.m_D.m_pAnimations = &a.m_Mesh; }},
        {"hit volume of another kind", [](SActivator& a) { a.m_D.m_pHitVolume = &a.m_Mesh; }},
        {"mesh of another kind", [](SActivator& a) { a.m_D.m_pMesh2 = &a.m_Hit; }},
        {"particles of another kind", [](SActivator& a) { a.m_D.m_pParticles = &a.m_Node; }},
        {"component of another kind", [](SActivator& a) { a.m_D.m_pActivationCpnt = &a.m_Node; }},
    };
    for (SCase const& c : aCases)
    {
        SActivator a;
        c.m_pfSpoil(a);
        EXPECT_EQ(a.Load(), 0) << c.m_szName;
    }
}

// Every reference of the record names its own object, so that two read in
// each other's place fail here.
TEST(CKHkActivatorTest, EachStoredFieldLandsInItsOwnMember)
{
    CParticlesNodeFx particles;
    CKMecaCpnt component;
    SActivator s;
    s.m_D.m_u32Action = 77;
    s.m_D.m_pParticles = &particles;
    s.m_D.m_pActivationCpnt = &component;
    CKTestMemFile out;
    kswitch::WriteActivator(&out, s.m_D);
    CKTestMemFile in(out.m_Bytes);
    CKHkActivator a;
    ASSERT_EQ(a.Load(&in, eSerializationLevel), 1);
    EXPECT_EQ(a.m_uContextAction, 77u);
    IKSerializable const* const apRead[8] = {a.m_pAnimations, a.m_pSounds,         a.m_pBodyVolume, a.m_pHitVolume,
                                             a.m_pCollisionMesh, a.m_pCollisionMesh2, a.m_pParticles, a.m_pActivationCpnt};
    IKSerializable const* const apWritten[8] = {&s.m_Anims, &s.m_C.m_Sounds, &s.m_Body, &s.m_Hit,
                                                &s.m_Mesh,  &s.m_Mesh2,      &particles, &component};
    kmeca::ExpectSameReferences(apRead, apWritten, 8, "reference");
    a.Destroy();
}

TEST(CKHkActivatorTest, AnAttackingVolumeSwitchesItOnAndItsEndFiresTheTriggerOnce)
{
    SActivator s;
    ASSERT_EQ(s.Load(), 1);
    s.Frame(&s.m_Elbow);
    EXPECT_FALSE(s.m_Activator.IsOn()) << "a volume that does not attack";
    s.Frame(&s.m_Axe);
    EXPECT_TRUE(s.m_Activator.IsOn());
    EXPECT_EQ(s.Sounds(), (std::vector<std::string>{"play s0"}));
    EXPECT_FLOAT_EQ(s.Time(), 0.1f);
    EXPECT_FALSE(s.KnockBack());
    s.Frame();
    EXPECT_FALSE(s.m_Trigger->Fired()) << "not at its end yet";
    s.Frame();
    EXPECT_FLOAT_EQ(s.Time(), 0.25f);
    EXPECT_TRUE(s.m_Trigger->Fired());
    EXPECT_TRUE(s.KnockBack());
    EXPECT_EQ(s.Sounds(), (std::vector<std::string>{"play s0", "play s1"})) << "the loop, no particles";
    for (int i = 0; i < 5; ++i)
    {
        s.Frame(&s.m_Axe);
    }
    EXPECT_FALSE(s.m_Trigger->Fired()) << "once a period";
    EXPECT_FLOAT_EQ(s.Time(), 0.25f);
    // Switched off by the level: played back, the loop stopped, the meshes plain again.
    uint8_t u8Off = 0;
    EXPECT_EQ(s.m_Activator.MessageProc(CKHkActivator::c_usSwitch, &u8Off), 0u);
    s.Frame();
    s.Frame();
    EXPECT_TRUE(s.KnockBack()) << "until the animation is back at its start";
    s.Frame();
    EXPECT_EQ(s.Time(), 0.0f);
    EXPECT_FALSE(s.KnockBack());
    EXPECT_EQ(s.Sounds().back(), "stop s2");
    s.Frame(&s.m_Axe);
    s.Frame();
    s.Frame();
    EXPECT_TRUE(s.m_Trigger->Fired()) << "a new period fires again";
}

TEST(CKHkActivatorTest, AMomentaryLeverFiresOncePerHitAndPlaysBack)
{
    SActivator s(CKHkActivator::c_u32FlagMomentary);
    ASSERT_EQ(s.Load(), 1);
    s.Frame();  // a frame off clears the mark the default state left
    for (int iHit = 0; iHit < 2; ++iHit)
    {
        s.Frame(&s.m_Axe);
        s.Frame();
        s.Frame();
        EXPECT_TRUE(s.m_Trigger->Fired()) << iHit;
        EXPECT_FALSE(s.m_Activator.IsOn()) << iHit << ": off as soon as it is on";
        EXPECT_FALSE(s.KnockBack()) << "no mesh bit without its data bit";
        s.Frame();
        EXPECT_FLOAT_EQ(s.Time(), 0.15f) << iHit << ": played back";
        s.Frame();
        s.Frame();
        EXPECT_EQ(s.Time(), 0.0f);
        EXPECT_FALSE(s.m_Trigger->Fired());
    }
}

// A switching animation of no length is at either end at once: a hit still
// completes the switching on (trigger, loop, meshes) and the switching off
// completes too (loops stopped, meshes plain), rather than neither ever.
TEST(CKHkActivatorTest, ASwitchingAnimationOfNoLengthStillSwitchesOnAndOff)
{
    for (uint32_t u32Flags : {CKHkActivator::c_u32FlagMeshFollows, CKHkActivator::c_u32FlagMomentary})
    {
        bool const bMomentary = u32Flags == CKHkActivator::c_u32FlagMomentary;
        SActivator s(u32Flags);
        s.m_Anim.duration = 0.0f;
        ASSERT_EQ(s.Load(), 1);
        s.Frame();  // a frame off clears the mark the default state left
        for (int iHit = 0; iHit < 2; ++iHit)
        {
            s.Frame(&s.m_Axe);
            EXPECT_TRUE(s.m_Trigger->Fired()) << bMomentary << " " << iHit;
            EXPECT_EQ(s.KnockBack(), !bMomentary) << bMomentary << " " << iHit;
            EXPECT_EQ(s.m_Activator.IsOn(), !bMomentary) << bMomentary << " " << iHit;
            if (!bMomentary)
            {
                uint8_t u8Off = 0;
                s.m_Activator.MessageProc(CKHkActivator::c_usSwitch, &u8Off);
            }
            s.Frame();
            EXPECT_FALSE(s.KnockBack()) << bMomentary << " " << iHit;
            EXPECT_EQ(s.Sounds().back(), "stop s2") << bMomentary << " " << iHit << ": the loops stopped at the off end";
        }
    }
}

TEST(CKHkActivatorTest, CommandAndActionOnlyWhileActivatedAndTheUseIsNotItsOwn)
{
    SActivator s;
    ASSERT_EQ(s.Load(), 1);
    uint32_t au32Query[2] = {0xFFFFFFFF, 5};
    EXPECT_EQ(s.m_Activator.MessageProc(CKHkActivator::c_usContextAction, au32Query), 0u);
    EXPECT_EQ(au32Query[0], 12u);
    EXPECT_EQ(au32Query[1], 5u);
    EXPECT_EQ(s.m_Activator.MessageProc(0x93F, &s.m_C.m_Leader), 1u);
    uint8_t u8On = 1, u8Off = 0;
    EXPECT_EQ(s.m_Activator.MessageProc(CKHkActivator::c_usSwitch, &u8On), 0u);
    EXPECT_TRUE(s.m_Activator.IsOn());
    SKAccessor const accessor = KAskAccessor(&s.m_Activator, CKHkActivator::c_u32AccessorIsOn);
    ASSERT_TRUE(accessor.IsValid());
    EXPECT_EQ(accessor.m_pfFunction(&s.m_Activator, 0).m_au8[0], 1);
    s.m_Activator.MessageProc(CKHkActivator::c_usSwitch, &u8Off);
    s.m_Activator.MessageProc(IKHkMeca::c_usActivation, &u8Off);
    au32Query[0] = 0xFFFFFFFF;
    EXPECT_EQ(s.m_Activator.MessageProc(CKHkActivator::c_usContextAction, au32Query), 1u);
    EXPECT_EQ(au32Query[0], 0xFFFFFFFFu);
    EXPECT_EQ(s.m_Activator.MessageProc(CKHkActivator::c_usSwitch, &u8On), 1u);
    // Deactivated, it goes to its on end by itself and fires nothing.
    for (int i = 0; i < 5; ++i)
    {
        s.Frame();
    }
    EXPECT_TRUE(s.m_Activator.IsOn());
    EXPECT_FLOAT_EQ(s.Time(), 0.25f);
    EXPECT_FALSE(s.m_Trigger->Fired());
}

TEST(CKHkActivatorTest, ARestoredOnStateFiresNothing)
{
    struct SCase
    {
        uint32_t m_u32Kind, m_u32Value;
        bool m_bOn;
    };
    SCase const aCases[] = {{153, 1, true}, {153, 0, false}, {152, 1, false}};
    for (SCase const& c : aCases)
    {
        SActivator s;
        ASSERT_EQ(s.Load(), 1);
        SApplyGameState const state{c.m_u32Kind, c.m_u32Value};
        EXPECT_EQ(s.m_Activator.SetGameState(&state), 1);
        s.m_Activator.SectorNowValid();
        EXPECT_EQ(s.m_Activator.IsOn(), c.m_bOn);
        EXPECT_FLOAT_EQ(s.Time(), c.m_bOn ? 0.25f : 0.0f);
        EXPECT_EQ((s.m_Mesh.m_ui16SecondFlags & 0x8) != 0, c.m_bOn) << "the first mesh follows once valid";
        for (int i = 0; i < 4; ++i)
        {
            s.Frame();
        }
        EXPECT_FALSE(s.m_Trigger->Fired()) << c.m_u32Kind << " " << c.m_u32Value;
    }
}

TEST(CKHkActivatorTest, OfferedToAFacingLeaderWithinReachWhileOff)
{
    struct SCase
    {
        char const* m_szName;
        uint32_t m_u32Flags;
        CVector3 m_vPosition;
        CVector3 m_vDirection;
        bool m_bOn;
        bool m_bOffered;
    };
    uint32_t const u32Offer = CKHkActivator::c_u32FlagOffered;
    SCase const aCases[] = {
        {"facing, within reach", u32Offer, {0, 0, 1.4f}, {0, 0, -1}, false, true},
        {"facing, at 1.5", u32Offer, {0, 0, 1.5f}, {0, 0, -1}, false, true},
        {"facing, beyond", u32Offer, {0, 0, 1.6f}, {0, 0, -1}, false, false},
        {"from behind", u32Offer, {0, 0, 1.0f}, {0, 0, 1}, false, false},
        {"on", u32Offer, {0, 0, 1.0f}, {0, 0, -1}, true, false},
        {"no offer bit", 0, {0, 0, 1.0f}, {0, 0, -1}, false, false},
    };
    for (SCase const& c : aCases)
    {
        SActivator s(c.m_u32Flags);
        ASSERT_EQ(s.Load(), 1);
        if (c.m_bOn)
        {
            SApplyGameState const state{153, 1};
            s.m_Activator.SetGameState(&state);
        }
        s.m_C.m_Leader.m_vPosition = c.m_vPosition;
        s.m_C.m_Leader.m_vDirection = c.m_vDirection;
        s.m_C.m_Manager.InternResetHeroControlInfos();
        s.Frame();
        uint32_t u32Priority = 0;
        EXPECT_EQ(s.m_C.m_Manager.GetUsableObjectOffer(u32Priority) == &s.m_Activator, c.m_bOffered) << c.m_szName;
    }
}
}  // namespace
