// The FX component on spawned entities against a real effect pool: where
// each attachment kind puts its effects, what starts nothing, following,
// deactivation (gently through "end" where the timeline allows), one-shot,
// effects that end by themselves, unlinking, value listeners that must stay
// put, and the classes' registration.
#include "Common/GameEntity/qEntityCpntFx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Common/Cinematic/qStickTimeCineBloc.h"
#include "Common/Game/qVfxGo_testutil.h"
#include "Common/GameEntity/qEntityCpntGpn_testutil.h"
#include "Common/GameEntity/qEntityHandWritten_testutil.h"
#include "Common/Kernel/qScheduler.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace qEntityCpntFxTest
{
// One settings object "Fx" (and "FxEnd", whose timeline sticks until a named
// event) and a kind "Kind" with one FX component "Fx"; an entity of it
// spawned at (2, 0, 0) facing +z.
struct FxField
{
    explicit FxField(float a_fDuration = 1.0f, bool a_bLoop = true) : m_oWorld(false, false)
    {
        m_pGo = AddSettingsGo("Fx", a_fDuration, a_bLoop);
        m_pEndGo = AddSettingsGo("FxEnd", 0.2f, false);
        qCStickTimeBloc* const pStick = qCTRegisterClass<qCStickTimeBloc>::MetaClass()->CreateObjectPtrT<qCStickTimeBloc>();
        pStick->m_sUnstickEventName = "end"_qs;
        pStick->m_fStartTime = 0.1f;
        m_pEndGo->m_oVfxSettings.m_oCine.AddBloc(*pStick);
        m_pKind = &m_oWorld.AddKind("Kind");
        m_pSettings = qCGpnTestWorld::AddCpnt<qCEntityCpntFxSettings>(*m_pKind, "Fx", false);
    }
    qCVFxSettingsGo* AddSettingsGo(char const* a_szName, float a_fDuration, bool a_bLoop)
    {
        qCVFxSettingsGo* const p = qCTRegisterClass<qCVFxSettingsGo>::ms_pMetaClass->CreateObjectPtrT<qCVFxSettingsGo>();
        p->SetGoName(qCTStr<char>(a_szName));
        qVfxOwnerTestSetup(p->m_oVfxSettings, a_fDuration, a_bLoop);
        m_oWorld.m_oScene.m_oLevel.AddGameObject(*p);
        return p;
    }
    // A setup of that kind playing "level:<target>", with locators offset by these translations.
    qCEntityCpntFxSetup& AddSetup(int a_eAttach, std::vector<qCVec3> const& a_vOffsets, char const* a_szTarget = "Fx")
    {
        qCEntityCpntFxSetup* const p =
            qCTRegisterClass<qCEntityCpntFxSetup>::MetaClass()->CreateObjectPtrT<qCEntityCpntFxSetup>();
        p->m_eAttach = a_eAttach;
        p->m_oVfxSettings.SetTargetName(qCTStr<char>((std::string("level:") + a_szTarget).c_str()));
        p->m_vLocators.SetLength(static_cast<unsigned int>(a_vOffsets.size()), true);
        for (unsigned int u = 0; u < a_vOffsets.size(); ++u)
            p->m_vLocators[u].m_m4Offset.SetRow(3, a_vOffsets[u]);
        m_pSettings->m_vSetups.AddParam(p);
        p->SetOwner(m_pSettings);
        return *p;
    }
    void Start()
    {
        m_oWorld.Start();
        m_pEntity = m_oWorld.Spawn(*m_pKind, qCVec3(2.0f, 0.0f, 0.0f));
        m_pEntity->m_oNode.ForceUpdateWorldTransformRec();
        m_pCpnt = qCGpnTestWorld::Cpnt<qCEntityCpntFx>(*m_pEntity, "Fx");
    }
    qI3dGraphNode* Root() { return &m_oWorld.m_oScene.GrabSceneGraph().GrabRootNode(); }
    qCEntityCpntFxSetupRt& Rt(unsigned int a_u = 0) { return m_pCpnt->m_vSetupRts[a_u]; }
    qCScheduledVfx* Running(unsigned int a_uRt, unsigned int a_uIndex, unsigned int a_uNth = 0)
    {
        qCEntityCpntFxSetupRt::tRunning const& rv = Rt(a_uRt).m_vRunningFx[a_uIndex];
        return a_uNth < rv.GetLength() ? rv[a_uNth] : nullptr;
    }
    unsigned int RunningCount()
    {
        unsigned int u = 0;
        for (unsigned int i = 0; i < m_pCpnt->m_vSetupRts.GetLength(); ++i)
            u += Rt(i).GetRunningCount();
        return u;
    }

    qCGpnTestWorld m_oWorld;
    qCVFxSettingsGo* m_pGo;
    qCVFxSettingsGo* m_pEndGo;
    qCEntitySettings* m_pKind;
    qCEntityCpntFxSettings* m_pSettings;
    qCEntity* m_pEntity = nullptr;
    qCEntityCpntFx* m_pCpnt = nullptr;
};

bool FxNear(qCVec3 const& a, qCVec3 const& b)
{
    return std::fabs(a.m_fX - b.m_fX) < 1e-5f && std::fabs(a.m_fY - b.m_fY) < 1e-5f && std::fabs(a.m_fZ - b.m_fZ) < 1e-5f;
}

bool FxIsIdentityRotation(qCMatrix4 const& a_m)
{
    return FxNear(a_m.GetRow(0), qCVec3::UnitX) && FxNear(a_m.GetRow(1), qCVec3::UnitY) && FxNear(a_m.GetRow(2), qCVec3::UnitZ);
}
} // namespace qEntityCpntFxTest

using namespace qEntityCpntFxTest;

// One locator offset by (1, 0, 0) on an entity at (2, 0, 0): where each kind
// hangs its effect, where its node sits, and the transform the effect gets.
TEST(qEntityCpntFx, EachAttachKindPlacesItsEffect)
{
    enum ENode
    {
        SceneRoot,
        EntityNode,
        ChildOfEntity,
        ChildOfRoot
    };
    struct Row
    {
        int eAttach;
        ENode eNode;
        qCVec3 vNodeAt;      // the created node's translation, when one is made
        qCVec3 vEffectAt;    // the effect's transform
    } const aRows[] = {
        {qSFxAttach::World, SceneRoot, qCVec3::Null, qCVec3(3.0f, 0.0f, 0.0f)},
        {qSFxAttach::Mesh, EntityNode, qCVec3::Null, qCVec3(1.0f, 0.0f, 0.0f)},
        {qSFxAttach::Locator, ChildOfEntity, qCVec3(1.0f, 0.0f, 0.0f), qCVec3::Null},
        {qSFxAttach::WorldNode, ChildOfRoot, qCVec3(3.0f, 0.0f, 0.0f), qCVec3::Null},
        {qSFxAttach::WorldPosValue, SceneRoot, qCVec3::Null, qCVec3::Null},
    };
    for (Row const& r : aRows)
    {
        SCOPED_TRACE(qSFxAttach::GetLabel(r.eAttach));
        FxField f;
        f.AddSetup(r.eAttach, {qCVec3(1.0f, 0.0f, 0.0f)});
        f.Start();
        ASSERT_NE(f.m_pCpnt, nullptr);
        qIEntityCpnt::SafeActivate(f.m_pCpnt);
        EXPECT_TRUE(f.m_pCpnt->IsActivated());
        ASSERT_EQ(f.RunningCount(), 1u);
        qCScheduledVfx* const pVfx = f.Running(0, 0);
        ASSERT_NE(pVfx, nullptr);
        EXPECT_TRUE(pVfx->IsStarted());
        EXPECT_EQ(pVfx->m_uTag, f.Rt().GetTag());
        qCVfxOwnerTestEffect* const pEffect = qVfxOwnerTestEffect(*pVfx);
        ASSERT_NE(pEffect, nullptr);
        qI3dGraphNode* const pCreated = f.Rt().m_vAttachNodes[0];
        switch (r.eNode)
        {
        case SceneRoot: EXPECT_EQ(pEffect->m_pNode, f.Root()); break;
        case EntityNode: EXPECT_EQ(pEffect->m_pNode, &f.m_pEntity->m_oNode); break;
        case ChildOfEntity:
        case ChildOfRoot:
            ASSERT_NE(pCreated, nullptr);
            EXPECT_EQ(pEffect->m_pNode, pCreated);
            EXPECT_EQ(pCreated->GetParent(), r.eNode == ChildOfRoot ? f.Root() : &f.m_pEntity->m_oNode);
            EXPECT_TRUE(FxNear(static_cast<qCBasic3dGraphNode*>(pCreated)->GetTranslation(), r.vNodeAt));
            break;
        }
        if (r.eNode != ChildOfEntity && r.eNode != ChildOfRoot)
        {
            EXPECT_EQ(pCreated, nullptr);
        }
        EXPECT_TRUE(FxNear(pEffect->m_mTransform.GetTranslation(), r.vEffectAt));
        EXPECT_TRUE(FxIsIdentityRotation(pEffect->m_mTransform));
    }
}

// Kinds 0 to 3 without locators, and kinds outside the table, start nothing.
TEST(qEntityCpntFx, NoLocatorOrAnUnknownKindStartsNothing)
{
    struct Row
    {
        int eAttach;
        unsigned int uLocators;
    } const aRows[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {5, 1}, {-1, 1}};
    for (Row const& r : aRows)
    {
        SCOPED_TRACE(r.eAttach);
        FxField f;
        f.AddSetup(r.eAttach, std::vector<qCVec3>(r.uLocators, qCVec3::Null));
        f.Start();
        qIEntityCpnt::SafeActivate(f.m_pCpnt);
        EXPECT_EQ(f.RunningCount(), 0u);
        EXPECT_EQ(f.m_pGo->m_oPool.m_vpInstances.GetLength(), 0u);
    }
}

// The position comes from a value another component publishes; many setups
// (more than a list's first block holds) listen at once, each from the place
// it was linked at.
TEST(qEntityCpntFx, WorldPositionValueFollowsThePublishedValuesOfEverySetup)
{
    FxField f;
    qCEntityTestPublisherSettings* const pPub =
        qCGpnTestWorld::AddCpnt<qCEntityTestPublisherSettings>(*f.m_pKind, "Pub", false);
    (void)pPub;
    unsigned int const uSetups = 12;
    for (unsigned int i = 0; i < uSetups; ++i)
    {
        qCEntityCpntFxSetup& ro = f.AddSetup(qSFxAttach::WorldPosValue, {});
        ro.m_oPositionValue.m_oCpntId.SetName("Pub"_qs);
        ro.m_oPositionValue.m_iValueId = qCEntityTestPublisher::c_iValueId;
    }
    f.Start();
    qIEntityCpnt::SafeActivate(f.m_pCpnt);
    ASSERT_EQ(f.RunningCount(), uSetups);
    qCEntityTestPublisher* const pPublisher = qCGpnTestWorld::Cpnt<qCEntityTestPublisher>(*f.m_pEntity, "Pub");
    ASSERT_NE(pPublisher, nullptr);
    pPublisher->Publish(qCEntityValueUnion(qCVec3(5.0f, 6.0f, 7.0f)));
    f.m_oWorld.Step();
    for (unsigned int u = 0; u < uSetups; ++u)
    {
        SCOPED_TRACE(u);
        ASSERT_NE(f.Running(u, 0), nullptr);
        EXPECT_TRUE(FxNear(qVfxOwnerTestEffect(*f.Running(u, 0))->m_mTransform.GetTranslation(), qCVec3(5.0f, 6.0f, 7.0f)));
    }
    EXPECT_TRUE(f.m_pCpnt->IsActivated());
}

TEST(qEntityCpntFx, DirectionValueTurnsTheEffect)
{
    FxField f;
    qCEntityCpntFxSetup& ro = f.AddSetup(qSFxAttach::WorldPosValue, {});
    ro.m_oDirectionValue.m_oDefaultValue.SetValue(qCVec3(1.0f, 0.0f, 0.0f));
    ro.m_oPositionValue.m_oDefaultValue.SetValue(qCVec3(0.0f, 0.0f, 4.0f));
    f.Start();
    qIEntityCpnt::SafeActivate(f.m_pCpnt);
    ASSERT_NE(f.Running(0, 0), nullptr);
    qCMatrix4 const& m = qVfxOwnerTestEffect(*f.Running(0, 0))->m_mTransform;
    EXPECT_TRUE(FxNear(m.GetRow(2), qCVec3::UnitX));
    EXPECT_TRUE(FxNear(m.GetRow(1), qCVec3::UnitY));
    EXPECT_TRUE(FxNear(m.GetTranslation(), qCVec3(0.0f, 0.0f, 4.0f)));
}

// Nothing follows: the first post-update deactivates the component; the
// effect whose timeline waits for "end" gets it and stays listed until it
// ends; the other is stopped softly at once.
TEST(qEntityCpntFx, NoFollowDeactivatesAtTheFirstPostUpdateAndEndsGently)
{
    FxField f;
    f.AddSetup(qSFxAttach::World, {qCVec3::Null}).m_bNoFollow = true;
    f.AddSetup(qSFxAttach::World, {qCVec3::Null}, "FxEnd").m_bNoFollow = true;
    f.Start();
    qIEntityCpnt::SafeActivate(f.m_pCpnt);
    qCScheduledVfx* const pPlain = f.Running(0, 0);
    qCScheduledVfx* const pEnd = f.Running(1, 0);
    ASSERT_NE(pPlain, nullptr);
    ASSERT_NE(pEnd, nullptr);
    EXPECT_TRUE(f.m_pCpnt->m_bPostUpdateConnected);
    EXPECT_EQ(f.m_pCpnt->m_apPhaseSteps[2] ? f.m_pCpnt->m_apPhaseSteps[2]->GetPriority() : 0, qCEntityCpntFx::c_iPostPriority);
    f.m_oWorld.Step();
    EXPECT_FALSE(f.m_pCpnt->IsActivated());
    EXPECT_FALSE(f.m_pCpnt->m_bPostUpdateConnected);
    EXPECT_FALSE(pPlain->IsStarted());
    EXPECT_EQ(f.Running(0, 0), nullptr);
    qCVfxOwnerTestEffect* const pPlainEffect = qVfxOwnerTestEffect(*pPlain);
    ASSERT_NE(pPlainEffect, nullptr);
    EXPECT_GE(pPlainEffect->m_uStops, 1u);
    EXPECT_FALSE(pPlainEffect->m_bLastStopImmediate);
    EXPECT_TRUE(pEnd->IsStarted());
    EXPECT_EQ(f.Running(1, 0), pEnd);
    for (int i = 0; i < 20 && pEnd->IsStarted(); ++i)
        f.m_oWorld.Step();
    EXPECT_FALSE(pEnd->IsStarted());                    // released by "end", it ran to its close
    EXPECT_EQ(f.Running(1, 0), nullptr);
}

// A one-shot component is inactive once it started its effects, which it
// keeps moving until none is left; then it leaves the post-update.
TEST(qEntityCpntFx, OneShotKeepsMovingItsEffectsUntilNoneIsLeft)
{
    FxField f;
    f.m_pSettings->m_bOneShot = true;
    f.AddSetup(qSFxAttach::World, {qCVec3::Null});
    f.Start();
    qIEntityCpnt::SafeActivate(f.m_pCpnt);
    EXPECT_FALSE(f.m_pCpnt->IsActivated());
    qCScheduledVfx* const pVfx = f.Running(0, 0);
    ASSERT_NE(pVfx, nullptr);
    EXPECT_TRUE(pVfx->IsStarted());                     // deactivation left it running
    qCMatrix4 m;
    m.SetRow(3, qCVec3(0.0f, 3.0f, 0.0f));
    f.Rt().m_vWorldLocators[0].SetOffset(m);
    f.m_oWorld.Step();
    EXPECT_TRUE(f.m_pCpnt->m_bPostUpdateConnected);
    EXPECT_TRUE(FxNear(qVfxOwnerTestEffect(*pVfx)->m_mTransform.GetTranslation(), qCVec3(2.0f, 3.0f, 0.0f)));
    f.m_pGo->StopAllInPool(false);                      // stopped elsewhere: its signal takes it off
    EXPECT_EQ(f.RunningCount(), 0u);
    f.m_oWorld.Step();
    EXPECT_FALSE(f.m_pCpnt->m_bPostUpdateConnected);
}

// A non-looping effect ends by itself and leaves its list through its
// signal; the next post-update finds nothing and deactivates the component.
TEST(qEntityCpntFx, AnEffectEndingByItselfLeavesItsListAndTheComponentThen)
{
    FxField f(0.1f, false);
    f.AddSetup(qSFxAttach::Mesh, {qCVec3::Null});
    f.Start();
    qIEntityCpnt::SafeActivate(f.m_pCpnt);
    qCScheduledVfx* const pVfx = f.Running(0, 0);
    ASSERT_NE(pVfx, nullptr);
    for (int i = 0; i < 10 && pVfx->IsStarted(); ++i)
        f.m_oWorld.Step();
    EXPECT_FALSE(pVfx->IsStarted());
    EXPECT_EQ(f.RunningCount(), 0u);
    f.m_oWorld.Step();
    EXPECT_FALSE(f.m_pCpnt->IsActivated());
    EXPECT_FALSE(f.m_pCpnt->m_bPostUpdateConnected);
}

// Unlinking while effects run (a one-shot component, whose deactivation
// leaves them): those on the entity's own points stop at once and leave
// their nodes; those in the world run on.
TEST(qEntityCpntFx, UnlinkStopsKindsOneToThreeAndLetsWorldEffectsRunOn)
{
    struct Row
    {
        int eAttach;
        bool bRunsOn;
    } const aRows[] = {{0, true}, {1, false}, {2, false}, {3, false}, {4, true}};
    for (Row const& r : aRows)
    {
        SCOPED_TRACE(r.eAttach);
        FxField f;
        f.m_pSettings->m_bOneShot = true;               // the entity's end deactivates without stopping
        f.AddSetup(r.eAttach, {qCVec3::Null});
        f.Start();
        qIEntityCpnt::SafeActivate(f.m_pCpnt);
        qCScheduledVfx* const pVfx = f.Running(0, 0);
        ASSERT_NE(pVfx, nullptr);
        unsigned int const uListeners = pVfx->m_oFinishedSignal.GetCount();
        EXPECT_EQ(uListeners, 1u);
        f.m_pEntity->DestroyEntity();
        f.m_oWorld.Step();
        EXPECT_EQ(pVfx->m_oFinishedSignal.GetCount(), 0u);     // nobody left to hear it
        EXPECT_EQ(pVfx->IsStarted(), r.bRunsOn);
        EXPECT_EQ(pVfx->IsAttached(), r.bRunsOn);
        if (!r.bRunsOn)
        {
            EXPECT_TRUE(qVfxOwnerTestEffect(*pVfx)->m_bLastStopImmediate);
        }
    }
}

// Stored forms: setups at minors 0 and 1 (the two values from 1); any kind loads.
TEST(qEntityCpntFx, SetupsReadTheirValuesFromMinorOne)
{
    qCEntityCpntFxSetup o;
    o.m_eAttach = 4;
    o.m_bNoFollow = true;
    o.m_bUseScale = false;
    o.m_oVfxSettings.SetTargetName("level:Fx"_qs);
    o.m_vLocators.SetLength(2, true);
    o.m_vLocators[1].m_sLocatorName = "Hand"_qs;
    o.m_oPositionValue.m_oDefaultValue.SetValue(qCVec3(1.0f, 2.0f, 3.0f));
    std::string const s = qTestSaveText(o);
    qCEntityCpntFxSetup oBack;
    ASSERT_TRUE(qTestLoadText(s, oBack));
    EXPECT_EQ(oBack.m_eAttach, 4);
    EXPECT_TRUE(oBack.m_bNoFollow);
    EXPECT_FALSE(oBack.m_bUseScale);
    EXPECT_STREQ(oBack.m_oVfxSettings.GetTargetName().m_sz, "level:Fx");
    ASSERT_EQ(oBack.m_vLocators.GetLength(), 2u);
    EXPECT_STREQ(oBack.m_vLocators[1].m_sLocatorName.m_sz, "Hand");
    EXPECT_EQ(oBack.m_oPositionValue.m_oDefaultValue.m_v3Value, qCVec3(1.0f, 2.0f, 3.0f));
    // Minor 0 ends after the locators: read from there, the values keep their defaults.
    size_t const uValues = s.find("=C4\n{", s.rfind("s|=Hand"));
    ASSERT_NE(uValues, std::string::npos);
    std::string const sMinor0 = qTestReplace(s.substr(0, uValues) + "}\n", "[214760588](1.1)", "[214760588](1.0)");
    ASSERT_NE(sMinor0, s.substr(0, uValues) + "}\n");
    qCEntityCpntFxSetup oOld;
    ASSERT_TRUE(qTestLoadText(sMinor0, oOld)) << sMinor0;
    EXPECT_EQ(oOld.m_eAttach, 4);
    ASSERT_EQ(oOld.m_vLocators.GetLength(), 2u);
    EXPECT_EQ(oOld.m_oPositionValue.m_oDefaultValue.m_v3Value, qCVec3::Null);
    // The current minor cut at the same place is refused.
    qCEntityCpntFxSetup oCut;
    EXPECT_FALSE(qTestLoadText(s.substr(0, uValues) + "}\n", oCut));
}

TEST(qEntityCpntFx, RegistrationOfTheThreeClasses)
{
    struct Row
    {
        qIMetaClass const* pClass;
        unsigned int uId;
        qIMetaClass const* pSuper;
        char const* szLabel;
        unsigned short uMinor;
    } const aRows[] = {
        {qCTRegisterClass<qCEntityCpntFxSetup>::ms_pMetaClass, 214760588,
         qCTRegisterClass<qISerializable>::ms_pMetaClass, "Fx Type", 1},
        {qCTRegisterClass<qCEntityCpntFxSettings>::ms_pMetaClass, 214760590,
         qCTRegisterClass<qIEntityCpntSettings>::ms_pMetaClass, "Fx", 0},
        {qCTRegisterClass<qCEntityCpntFx>::ms_pMetaClass, 214760978, qCTRegisterClass<qIEntityCpnt>::ms_pMetaClass,
         nullptr, 1},
    };
    for (Row const& r : aRows)
    {
        ASSERT_NE(r.pClass, nullptr);
        SCOPED_TRACE(r.uId);
        EXPECT_EQ(r.pClass->GetId(), r.uId);
        EXPECT_EQ(qCMetaClassLister::GrabInstance().TryFindMetaClass(r.uId), r.pClass);
        EXPECT_EQ(r.pClass->GetSuperClass(), r.pSuper);
        if (r.szLabel)
        {
            EXPECT_STREQ(r.pClass->GetLabel().m_sz, r.szLabel);
        }
        EXPECT_EQ(qGetClassInfo(*r.pClass), qSClassInfo(1, r.uMinor));
        EXPECT_EQ(static_cast<qCMetaClass const*>(r.pClass)->m_pfCopyConstruct, nullptr) << "copies trap";
    }
    EXPECT_EQ(static_cast<qCMetaClass const*>(qCTRegisterClass<qCEntityCpntFx>::ms_pMetaClass)->m_pfDefaultConstruct,
              nullptr);
    EXPECT_EQ(qCEntityCpntFxSettings().GetPriority(), -100);
    EXPECT_EQ(qCEntityCpntFx::c_iPostPriority, 90);
    char const* const aszLabels[] = {"World", "Mesh", "Locator", "World Node", "World Pos Value"};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(qSFxAttach::GetLabel(i), aszLabels[i]);
    EXPECT_EQ(qSFxAttach::GetLabel(5), nullptr);
    EXPECT_EQ(qSFxAttach::GetLabel(-1), nullptr);
    qCTString<char> s;
    _qStringEntityCpntFxSetupLocatorLabelCb(0, s);
    EXPECT_STREQ(s.m_sz, "Locator 1");
}

// Settings read their setups as owned objects, each made to resolve through them.
TEST(qEntityCpntFx, SettingsOwnTheSetupsTheyRead)
{
    qCEntityCpntFxSettings o;
    o.m_bOneShot = true;
    for (int iKind : {0, 4})
    {
        qCEntityCpntFxSetup* const p = qCTRegisterClass<qCEntityCpntFxSetup>::MetaClass()->CreateObjectPtrT<qCEntityCpntFxSetup>();
        p->m_eAttach = iKind;
        o.m_vSetups.AddParam(p);
    }
    std::string const s = qTestSaveText(o);
    qCEntityCpntFxSettings oBack;
    ASSERT_TRUE(qTestLoadText(s, oBack));
    EXPECT_TRUE(oBack.m_bOneShot);
    ASSERT_EQ(oBack.m_vSetups.GetLength(), 2u);
    for (unsigned int u = 0; u < 2; ++u)
    {
        EXPECT_EQ(oBack.m_vSetups[u]->m_eAttach, u == 0 ? 0 : 4);
        EXPECT_EQ(oBack.m_vSetups[u]->m_pOwner, &oBack);
        EXPECT_EQ(oBack.m_vSetups[u]->GetActualOwner(), static_cast<qIGoPtrOwner*>(&oBack));
    }
    // Read again over them: the earlier setups are replaced, not added to.
    ASSERT_TRUE(qTestLoadText(s, oBack));
    EXPECT_EQ(oBack.m_vSetups.GetLength(), 2u);
}

// A record written by hand, a different value in each field of the settings,
// the setup and its two locators, so a reader that swaps two fields fails.
TEST(qEntityCpntFx, AHandWrittenRecordLoadsFieldByField)
{
    std::string const sSetup = "i|=3\nb|=1\n" + qEntityHandPicker("Body") + "b|=0\ni|=2\ns|=level:Fx\nu|Vector.Length=2\nVector[0]" +
                               qEntityHandLocator(7, "Body", "L0", 0) + "Vector[1]" + qEntityHandLocator(7, "Head", "L1", 16) +
                               qEntityHandValuePicker("Pos", 61, qCEntityValueUnion::Vec3) +
                               qEntityHandValuePicker("Dir", 62, qCEntityValueUnion::Vec3);
    std::string s = qEntityHandSettings("qCEntityCpntFxSettings", 214760590, 0, "b|=1\nu|Vector.Length=1\nVector[0]=&0\n",
                                        {"qCEntityCpntFxSetup[214760588](1.1)<[1941868]",
                                         "qC3dGraphicObjectCpntLocator[262619165](1.0)<[1941868]"});
    s = qTestReplace(s, "*Objects=0\n", "*Objects=1\n*SingleObject0=C6\nSingleObject0=C6\n{\n" + sSetup + "}\n");
    qCEntityCpntFxSettings o;
    ASSERT_TRUE(qTestLoadText(s, o)) << s;
    EXPECT_TRUE(o.m_bOneShot);
    ASSERT_EQ(o.m_vSetups.GetLength(), 1u);
    qCEntityCpntFxSetup const& r = *o.m_vSetups[0];
    EXPECT_EQ(r.m_eAttach, qSFxAttach::WorldNode);
    EXPECT_TRUE(r.m_bNoFollow);
    EXPECT_EQ(r.m_oGraphicObject.GetHashId().m_uId, qCHashId("Body"_qs, 0).m_uId);
    EXPECT_FALSE(r.m_bUseScale);
    EXPECT_STREQ(r.m_oVfxSettings.GetTargetName().m_sz, "level:Fx");
    ASSERT_EQ(r.m_vLocators.GetLength(), 2u);
    EXPECT_EQ(r.m_vLocators[1].m_oGraphicObject.GetHashId().m_uId, qCHashId("Head"_qs, 0).m_uId);
    EXPECT_STREQ(r.m_vLocators[0].m_sLocatorName.m_sz, "L0");
    EXPECT_STREQ(r.m_vLocators[1].m_sLocatorName.m_sz, "L1");
    EXPECT_EQ(r.m_vLocators[1].m_m4Offset.m_af[0][1], 17.0f);
    EXPECT_EQ(r.m_oPositionValue.m_iValueId, 61);
    EXPECT_EQ(r.m_oDirectionValue.m_iValueId, 62);
    EXPECT_EQ(r.m_pOwner, &o);
}
