// The cinematic object and its component: registration, stored forms with
// their older layouts, and the play cycle in a scene (play at start, script
// plays, the end, pause, saved states, time setting, the save-game checks).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "Common/CinematicGame/qCCameraActiveLightCineBloc.h"
#include "Common/CinematicGame/qCCineBlocDelegate.h"
#include "Common/CinematicGame/qCCineBlocGameCall.h"
#include "Common/CinematicGame/qCCineBlocObjectAnim.h"
#include "Common/CinematicGame/qCCineControlerCineBloc.h"
#include "Common/CinematicGame/qCCinematicGo.h"
#include "Common/CinematicGame/qCLightOverrideCineBloc.h"
#include "Common/CinematicGame/qCamAnimPointsCineBloc.h"
#include "Common/CinematicGame/qCShowHideCineBloc.h"
#include "Common/CinematicGame/qCCinematicGo_testutil.h"
#include "Common/Engine/qGameReport.h"
#include "Common/Reflection/qMetaMember.h"
#include "Common/Reflection/qVariant.h"
#include "Common/Serialization/qObjectFile_fuzz.h"

qIMPLEMENT_CLASS(qCCineTestBloc);
qIMPLEMENT_CLASS(qCCineTestInstantBloc);
qIMPLEMENT_CLASS(qCCineTestPlacedGo);

namespace
{
// The size comes from the string, not from a terminating zero, so the same helper takes text and
// binary forms with zero bytes inside. It returns false when the loader refuses the bytes, which
// the cut-file test relies on.
bool CineGoLoad(std::string const& a_s, qISerializable& a_ro)
{
    return LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(a_s.data()), a_s.size(), a_ro);
}

// Calls a script method the way a script does: found by name, invoked through reflection.
bool CineGoCallScript(qCCinematicGo& a_ro, char const* a_szName, qCVariant* a_pResult = nullptr)
{
    // The search compares whole names and stops at the first match. An unknown name gives false,
    // so a renamed or unregistered script method fails the calling test instead of being skipped.
    // The dynamic_cast to void* hands reflection the address of the complete object, whichever
    // base the reference was made from. The argument buffer is empty, so this helper suits script
    // methods called without arguments.
    qCTVector<qIMetaMethod*, qCBasicAllocator, 0> const& rv = a_ro.GetMetaClass()->GetMethods();
    for (unsigned int u = 0; u < rv.GetLength(); ++u)
        if (rv[u]->GetName().Equals(qCTStr<char>(a_szName)))
            return rv[u]->Invoke(dynamic_cast<void*>(&a_ro), qCTBuffer<qCVariant>(), a_pResult);
    return false;
}

// The fallback -2 is kept apart from the -1 that the script method returns while nothing plays. If
// the call fails or leaves the result empty, a test expecting -1 fails too and does not pass by
// accident.
float CineGoScriptTime(qCCinematicGo& a_ro)
{
    qCVariant oResult;
    EXPECT_TRUE(CineGoCallScript(a_ro, "Sc_GetCinematicCurrentTime", &oResult));
    return oResult.IsEmpty() ? -2.0f : oResult.GetValue<float>();
}

// The component's fields as minors 0 to 5 stored them: no transformed base;
// each field only from its minor on.
class qCGoCptCinematicOldWriter : public qCGoCptCinematic
{
public:
    // The class declares no meta class of its own, so what it saves carries the row of
    // qCGoCptCinematic at the current minor 7. The minor given here governs the fields alone; the
    // caller must still patch the row in the saved bytes to match.
    explicit qCGoCptCinematicOldWriter(unsigned int a_uMinor) : m_uMinor(a_uMinor) {}
    bool Serialize(qISerializer& s) override
    {
        bool const bBase = m_uMinor >= 6 ? qITransformedGoCpt::Serialize(s) : qCGoComponent::Serialize(s);
        // Each pair reads as "older than this field, or write it". For minor 2 the tests against 1
        // and 2 write the cinematic and play at start, while those against 3, 4 and 5 are true at
        // once and write nothing. A failed write ends the chain and returns false. The order is
        // the stored order and has to stay as it is.
        return bBase && (m_uMinor < 1 || s.Serialize(static_cast<qISerializable&>(m_oCinematic), nullptr)) &&
               (m_uMinor < 2 || s.Serialize(m_bPlayAtStart, "")) && (m_uMinor < 3 || s.Serialize(m_bLoop, "")) &&
               (m_uMinor < 4 || s.Serialize(m_bPlayOnlyOnce, "")) && (m_uMinor < 5 || s.Serialize(m_bSavePlayState, ""));
    }
    unsigned int m_uMinor;
};

// Calls the base state's Serialize directly and so bypasses the one of qCCinematicGoState. The
// bytes end after the played flag, without playing, looping, stuck and time.
class qCCinematicGoStateOldWriter : public qCCinematicGoState
{
public:
    bool Serialize(qISerializer& s) override { return qIGoState::Serialize(s) && s.Serialize(m_oState.m_bHasEverPlayed, ""); }
};

// Gives the scene tests their own suite name. GoogleTest builds a new fixture for each test, so
// scene, level and flags start afresh, and SetUp empties the shared bloc log.
class CinematicGo : public qCCineGoSceneFixture
{
};
} // namespace

TEST(CinematicGoRegistration, ClassesMembersAndScriptMethods)
{
    struct Row
    {
        qIMetaClass const* pClass;
        unsigned int uId;
        char const* szLabel;
        unsigned short uMinor;
        unsigned int uSuperId;
        bool bCopies;
        std::vector<unsigned int> vMembers;
    };
    Row const aRows[] = {
        {qCTRegisterClass<qCGoCptCinematic>::MetaClass(), 23534660, "Cinematic component", 7, qITransformedGoCpt::c_uClassId,
         false, {}},
        {qCTRegisterClass<qCCinematicGo>::MetaClass(), 27103796, "Cinematic", 0, qCGameObject::c_uClassId, false, {}},
        {qCTRegisterClass<qCCinematicGoState>::MetaClass(), 124884949, "Cinematic state", 1, qIGoState::c_uClassId, true, {}},
    };
    for (Row const& r : aRows)
    {
        ASSERT_NE(r.pClass, nullptr) << r.uId;
        SCOPED_TRACE(r.szLabel);
        EXPECT_EQ(r.pClass->GetId(), r.uId);
        EXPECT_STREQ(r.pClass->GetLabel().m_sz, r.szLabel);
        // The major version is 1 for each row; the table holds the minor alone. A change of stored
        // layout that raises a minor has to be followed here and in the tests of older layouts.
        EXPECT_EQ(qGetClassInfo(*r.pClass), qSClassInfo(1, r.uMinor));
        ASSERT_NE(r.pClass->GetSuperClass(), nullptr);
        EXPECT_EQ(r.pClass->GetSuperClass()->GetId(), r.uSuperId);
        qCMetaClass const& ro = *static_cast<qCMetaClass const*>(r.pClass);
        EXPECT_NE(ro.m_pfDefaultConstruct, nullptr);
        // The copy constructor pointer must be null where the table says false. Of these three
        // classes the state alone can be copied through its meta class; the component and the
        // object cannot.
        EXPECT_EQ(ro.m_pfCopyConstruct != nullptr, r.bCopies);
    }
    // The state's five reflected values.
    qIMetaClass const& roState = *aRows[2].pClass;
    // The five ids follow directly on the class id 124884949. An id that is not found adds no
    // name, so a missing field shows up as a shorter list in the comparison below.
    std::vector<std::string> vsStateFields;
    for (unsigned int u = 124884950; u <= 124884954; ++u)
        if (qIMetaField const* const p = roState.FindField(u, false))
            vsStateFields.push_back(p->GetName().m_sz);
    EXPECT_EQ(vsStateFields, (std::vector<std::string>{"m_oState.m_bHasEverPlayed", "m_oState.m_bIsPlaying",
                                                        "m_oState.m_bIsLooping", "m_oState.m_bIsStuck",
                                                        "m_oState.m_fCurTime"}));
    // The nine script methods, in registration order.
    std::vector<std::string> vsMethods;
    // The whole list is compared, so adding, removing or reordering a script method fails the
    // test, not just renaming one.
    qCTVector<qIMetaMethod*, qCBasicAllocator, 0> const& rvMethods = aRows[1].pClass->GetMethods();
    for (unsigned int u = 0; u < rvMethods.GetLength(); ++u)
        vsMethods.push_back(rvMethods[u]->GetName().m_sz);
    EXPECT_EQ(vsMethods, (std::vector<std::string>{"Sc_PlayCinematic", "Sc_PlayCinematicLoop", "Sc_StopCinematic",
                                                    "Sc_IsPlayingCinematic", "Sc_HasEverPlayed",
                                                    "Sc_GetCinematicCurrentTime", "Sc_Stick", "Sc_Unstick", "Sc_Pause"}));
}

// The game blocs: ids, versions, labels, super classes, member ids, which
// ones copy, and each offered as a bloc kind.
TEST(CinematicGoRegistration, GameBlocClasses)
{
    struct Row
    {
        qIMetaClass const* pClass;
        unsigned int uId;
        char const* szLabel;
        unsigned short uMinor;
        unsigned int uSuperId;
        bool bCopies;
        // Ids that must be found as fields. The check is one-way: a further member does not fail
        // it. Ids need not be unique across classes, since 127740999 stands in both the show/hide
        // and the cine controller rows, and 27086058 is at once the mesh controller's class id and
        // one of its member ids.
        std::vector<unsigned int> vMembers;
    };
    unsigned int const uBloc = qICineBloc::c_uClassId;
    unsigned int const uDuration = qIDurationCineBloc::c_uClassId;
    Row const aRows[] = {
        {qCTRegisterClass<qCCineBlocDummyAnim>::MetaClass(), 27086958, "Object anim cinematic bloc", 3, uBloc, false,
         {27091057, 27091058, 27091059, 27091056, 27091060, 146405531, 146405530, 146405532}},
        {qCTRegisterClass<qCObjectTrackAnimCineBloc>::MetaClass(), 110991498, "Object track animation", 1, uBloc, false, {}},
        {qCTRegisterClass<qCAnimatedMeshGoControllerCineBloc>::MetaClass(), 27086058, "Animated mesh controller", 4,
         uDuration, false, {27086055, 27086056, 20520783, 27086058, 27086057, 27086059, 27086060, 27086061}},
        {qCTRegisterClass<qCGoBoneAttachCineBloc>::MetaClass(), 119975289, "GO bone attach", 0, uDuration, false,
         {119975347}},
        {qCTRegisterClass<qCShowHideCineBloc>::MetaClass(), 127740851, "Show/hide object", 4, uDuration, false,
         {127740999, 127740299, 127741000, 137350414}},
        {qCTRegisterClass<qCCameraActiveLightCineBloc>::MetaClass(), 141391080, "Force light activation", 0, uDuration,
         false, {141391090, 141391142}},
        {qCTRegisterClass<qCLightOverrideCineBloc>::MetaClass(), 127232432, "Disable all lights", 0, uDuration, true, {}},
        {qCTRegisterClass<qCCineBlocDelegate>::MetaClass(), 111025162, "Invoke GO method", 0, uBloc, false, {111025342}},
        {qCTRegisterClass<qCCineBlocDelegateDuration>::MetaClass(), 140785251, "Invoke GO method on duration", 0,
         uDuration, false, {140785530, 140785529}},
        {qCTRegisterClass<qCCineBlocGameCall>::MetaClass(), 119464606, "Game signal", 0, uBloc, false, {119464670}},
        {qCTRegisterClass<qCGoNamedEventCineBloc>::MetaClass(), 20621287, "Game Object Named Event", 0, uBloc, false,
         {110188076, 110188075}},
        {qCTRegisterClass<qCCineBlocObjectValueSet>::MetaClass(), 41418760, "Object value set cinematic bloc", 0, uBloc,
         false, {41420311, 41425478, 41425544}},
        {qCTRegisterClass<qCCineControlerCineBloc>::MetaClass(), 191944162, "Cine controller", 4, uDuration, false,
         {127740999, 227740999, 127740299}},
    };
    // Filled once for the whole table. Each class is then looked for by meta class pointer, so the
    // order of the offered kinds does not matter, and further kinds may be in the list.
    qCTVector<qIMetaClass const*> vpBlocClasses;
    qCCinematic::GetAllBlocClasses(vpBlocClasses);
    for (Row const& r : aRows)
    {
        ASSERT_NE(r.pClass, nullptr) << r.uId;
        SCOPED_TRACE(r.szLabel);
        EXPECT_EQ(r.pClass->GetId(), r.uId);
        EXPECT_STREQ(r.pClass->GetLabel().m_sz, r.szLabel);
        EXPECT_EQ(qGetClassInfo(*r.pClass), qSClassInfo(1, r.uMinor));
        ASSERT_NE(r.pClass->GetSuperClass(), nullptr);
        EXPECT_EQ(r.pClass->GetSuperClass()->GetId(), r.uSuperId);
        qCMetaClass const& ro = *static_cast<qCMetaClass const*>(r.pClass);
        EXPECT_NE(ro.m_pfDefaultConstruct, nullptr);
        EXPECT_EQ(ro.m_pfCopyConstruct != nullptr, r.bCopies);
        for (unsigned int u : r.vMembers)
            EXPECT_NE(r.pClass->FindField(u, false), nullptr) << u;
        bool bListed = false;
        for (unsigned int u = 0; u < vpBlocClasses.GetLength(); ++u)
            bListed |= vpBlocClasses[u] == r.pClass;
        EXPECT_TRUE(bListed) << "offered as a bloc kind";
    }
    // The member names the editor shows for the mesh controller's animation.
    qIMetaField const* const pAnim = aRows[2].pClass->FindField(20520783, false);
    ASSERT_NE(pAnim, nullptr);
    EXPECT_STREQ(pAnim->GetName().m_sz, "UiGetAnimRef/UiSetAnimRef");
    EXPECT_STREQ(pAnim->GetLabel().m_sz, "Animation");
}

// The copy that disable-all-lights allows: the bloc's values and its list.
TEST(CinematicGoRegistration, DisableAllLightsCopiesMemberWise)
{
    qCLightOverrideCineBloc o;
    o.m_fStartTime = 2.0f;
    o.m_fDuration = 3.0f;
    o.m_sBlocName = "Dark"_qs;
    o.m_uLine = 4;
    // A single null entry is enough to show that the list is copied, as the length must come out
    // as 1, and it needs no light object.
    o.m_vpHiddenLights.AddParam(nullptr);
    // The copy is made through the meta class, the path that needs a non-null copy constructor
    // pointer. CopyCreateObject returns an object the test has to release itself.
    qCLightOverrideCineBloc* const p = static_cast<qCLightOverrideCineBloc*>(
        qCTRegisterClass<qCLightOverrideCineBloc>::MetaClass()->CopyCreateObject(&o));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_fStartTime, 2.0f);
    EXPECT_EQ(p->m_fDuration, 3.0f);
    EXPECT_STREQ(p->m_sBlocName.m_sz, "Dark");
    EXPECT_EQ(p->m_uLine, 4u);
    EXPECT_EQ(p->m_vpHiddenLights.GetLength(), 1u);
    // The source was not added to a cinematic, and the copy must not claim to belong to one
    // either.
    EXPECT_EQ(p->m_pCinematic, nullptr);
    // Released by the serializer's destroy function, the counterpart of creation through the meta
    // class, and not by a plain delete.
    qISerializer::_DestroyObject(p);
}

TEST(CinematicGoRegistration, DefaultsAndTheObjectsShape)
{
    qCCinematicGo o;
    qCGoCptCinematic const& r = o.m_oCineCpt;
    // One check for five values: it fails if a single one is true, though the message will not say
    // which.
    EXPECT_FALSE(r.m_bPlayAtStart || r.m_bPlayOnlyOnce || r.m_bLoop || r.m_bHasEverPlayed || r.IsInUpdateStep());
    EXPECT_FALSE(r.m_bSavePlayState) << "the program-wide default is Default";
    EXPECT_EQ(g_bCinematicDefaultSaveState.m_eState, qCTriBool::Default);
    ASSERT_EQ(o.GetComponents().GetLength(), 1u);
    // The component is a member of the object, so the list has to hold that member's own address
    // and not a separately created component.
    EXPECT_EQ(o.GetComponents()[0], &o.m_oCineCpt);
    EXPECT_EQ(o.m_oCineCpt.GetComponentName().GetLength(), 0u);
    for (qAxis3d::EType e : {qAxis3d::PosX, qAxis3d::PosY, qAxis3d::PosZ})
        EXPECT_FALSE(o.GetPosFreedom().IsFree(e) || o.GetRotFreedom().IsFree(e)) << e;
    qCOBox3 oBox;
    o.GetWorldOBox(oBox);
    // Minimum at FLT_MAX and maximum at -FLT_MAX is an inverted box: it encloses nothing, so the
    // object reports no extent in the world.
    EXPECT_EQ(oBox.m_b3Box.m_v3Min.m_fX, FLT_MAX);
    EXPECT_EQ(oBox.m_b3Box.m_v3Max.m_fZ, -FLT_MAX);
    EXPECT_EQ(o.GetGoStateType(), qCTRegisterClass<qCCinematicGoState>::MetaClass());
    qCCinematicGoCptPlayState const oState;
    EXPECT_FALSE(oState.m_bIsPlaying || oState.m_bIsLooping || oState.m_bIsStuck || oState.m_bHasEverPlayed);
    // -FLT_MAX is the time of a player that is stopped. It differs from 0, which is a valid
    // position at the start of a play.
    EXPECT_EQ(oState.m_fCurTime, -FLT_MAX);
}

TEST(CinematicGoStoredForm, RoundTripsWithTheCinematicAndItsFlags)
{
    for (bool bBinary : {false, true})
    {
        SCOPED_TRACE(bBinary ? "binary" : "text");
        qCCinematicGo o;
        o.SetGoName("Intro"_qs);
        o.m_oCineCpt.m_oCinematic.m_fDuration = 12.5f;
        qCCineTestBloc* const p = qCineTestNew<qCCineTestBloc>();
        p->m_sBlocName = "A"_qs;
        p->m_fStartTime = 2.0f;
        o.m_oCineCpt.m_oCinematic.AddBloc(*p);
        o.m_oCineCpt.m_bPlayAtStart = true;
        o.m_oCineCpt.m_bLoop = true;
        // Once is false while play at start is true. A loader that wrongly applied the old rule of
        // copying play at start into once would be caught by the check further down.
        o.m_oCineCpt.m_bPlayOnlyOnce = false;
        o.m_oCineCpt.m_bSavePlayState = true;
        std::string const s = bBinary ? SaveBinary(o) : SaveText(o);
        qCCinematicGo oBack;
        ASSERT_TRUE(CineGoLoad(s, oBack));
        // Saving the loaded object must give the same bytes again. This also covers stored values
        // that the checks below do not name one by one.
        EXPECT_EQ(bBinary ? SaveBinary(oBack) : SaveText(oBack), s);
        qCGoCptCinematic const& r = oBack.m_oCineCpt;
        EXPECT_TRUE(r.m_bPlayAtStart && r.m_bLoop && r.m_bSavePlayState);
        EXPECT_FALSE(r.m_bPlayOnlyOnce);
        EXPECT_EQ(r.m_oCinematic.m_fDuration, 12.5f);
        ASSERT_EQ(r.m_oCinematic.m_vpBlocs.GetLength(), 1u);
        EXPECT_EQ(r.m_oCinematic.m_vpBlocs[0]->m_fStartTime, 2.0f);

        // Looping stays false between playing and stuck, which are true, so a state that reads its
        // flags in the wrong order does not pass.
        qCCinematicGoState oState;
        oState.m_oState.m_bHasEverPlayed = true;
        oState.m_oState.m_bIsPlaying = true;
        oState.m_oState.m_bIsStuck = true;
        oState.m_oState.m_fCurTime = 12.5f;
        std::string const sState = bBinary ? SaveBinary(oState) : SaveText(oState);
        qCCinematicGoState oStateBack;
        ASSERT_TRUE(CineGoLoad(sState, oStateBack));
        EXPECT_TRUE(oStateBack.m_oState.m_bHasEverPlayed && oStateBack.m_oState.m_bIsPlaying &&
                    oStateBack.m_oState.m_bIsStuck);
        EXPECT_FALSE(oStateBack.m_oState.m_bIsLooping);
        EXPECT_EQ(oStateBack.m_oState.m_fCurTime, 12.5f);
        // A cut anywhere refuses the whole object.
        for (size_t uCut : {s.size() / 2, bBinary ? s.size() - 2 : s.rfind("b|=")})
        {
            qCCinematicGo oCut;
            EXPECT_FALSE(CineGoLoad(s.substr(0, uCut), oCut)) << uCut;
        }
    }
}

// Minors 0 to 6 of the component, written field by field. Up to minor 5 the
// component had no transformed base; minor 3 copies play at start into once.
TEST(CinematicGoStoredForm, OlderComponentMinors)
{
    // What the loaded component must hold, not what was written. At minor 1 play at start is not
    // stored, stays false, and so once is false as well. At minors 2 and 3 it is read as true and
    // once follows it. From minor 4 once has its own stored value, false.
    struct Case
    {
        unsigned int uMinor;
        bool bBlocs, bPlayAtStart, bLoop, bOnce, bSave;
    };
    // Written with play at start, loop, save, and once false; before minor 4 once is play at start.
    Case const aCases[] = {
        {0, false, false, false, false, false}, {1, true, false, false, false, false}, {2, true, true, false, true, false},
        {3, true, true, true, true, false},     {4, true, true, true, false, false},  {5, true, true, true, false, true},
        {6, true, true, true, false, true},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << "minor " << c.uMinor);
        qCCinematicGo oOwner;
        qCGoCptCinematicOldWriter oWriter(c.uMinor);
        // Three seconds differs from the default of 5, so the duration check below can tell a
        // cinematic that was read from one left at its defaults, as at minor 0.
        oWriter.m_oCinematic.m_fDuration = 3.0f;
        oWriter.m_oCinematic.AddBloc(*qCineTestNew<qCCineTestBloc>());
        oWriter.m_bPlayAtStart = oWriter.m_bLoop = oWriter.m_bSavePlayState = true;
        std::string s = SaveText(oWriter);
        // First the class row goes from 1.7 to the older minor. The replacement that follows
        // searches for the row with that new minor in it, so the two steps cannot be swapped.
        s = qCineGoAtMinor(s, false, "qCGoCptCinematic", 23534660, 7, c.uMinor);
        // Up to minor 5 the row must also name the older base class, in line with the base the
        // writer used for its fields. At minor 6 the transformed base is already right and the row
        // stays.
        if (c.uMinor <= 5)
            s = Replace(s, "qCGoCptCinematic[23534660](1." + std::to_string(c.uMinor) + ")<[194963452]",
                        "qCGoCptCinematic[23534660](1." + std::to_string(c.uMinor) + ")<[3845428]");
        qCGoCptCinematic oBack;
        ASSERT_TRUE(CineGoLoad(s, oBack)) << s;
        EXPECT_EQ(oBack.m_oCinematic.m_vpBlocs.GetLength(), c.bBlocs ? 1u : 0u);
        EXPECT_EQ(oBack.m_oCinematic.m_fDuration, c.bBlocs ? 3.0f : 5.0f);
        EXPECT_EQ(oBack.m_bPlayAtStart, c.bPlayAtStart);
        EXPECT_EQ(oBack.m_bLoop, c.bLoop);
        EXPECT_EQ(oBack.m_bPlayOnlyOnce, c.bOnce);
        EXPECT_EQ(oBack.m_bSavePlayState, c.bSave);
        // Saved again, it takes the current layout.
        qCGoCptCinematic oAgain;
        // The second load goes through the current layout in binary. Once has to come back as the
        // first load left it, for example false at minor 4 although play at start is true.
        ASSERT_TRUE(CineGoLoad(SaveBinary(oBack), oAgain));
        EXPECT_EQ(oAgain.m_bPlayOnlyOnce, c.bOnce);
    }
}

TEST(CinematicGoStoredForm, StateMinorZeroKeepsAStoppedPlayer)
{
    for (bool bBinary : {false, true})
    {
        // The old writer leaves out the four later values, and patching the row from 1.1 to 1.0
        // tells the loader not to expect them. They must then keep their defaults, with -FLT_MAX
        // as the time.
        qCCinematicGoStateOldWriter oOld;
        oOld.m_oState.m_bHasEverPlayed = true;
        std::string s = bBinary ? SaveBinary(oOld) : SaveText(oOld);
        s = qCineGoAtMinor(s, bBinary, "qCCinematicGoState", 124884949, 1, 0);
        qCCinematicGoState oBack;
        ASSERT_TRUE(CineGoLoad(s, oBack)) << bBinary;
        EXPECT_TRUE(oBack.m_oState.m_bHasEverPlayed);
        EXPECT_FALSE(oBack.m_oState.m_bIsPlaying || oBack.m_oState.m_bIsLooping || oBack.m_oState.m_bIsStuck);
        EXPECT_EQ(oBack.m_oState.m_fCurTime, -FLT_MAX);
    }
}

// A state written by hand: played-once flag, then playing, looping, stuck and
// the time, read field by field.
TEST(CinematicGoStoredForm, AHandWrittenStateReadsFieldByField)
{
    // The rows run from the class to its bases, each naming the id of the next. The values follow
    // in stored order, with the minor 0 flag first. The bools alternate 0, 1, 0, 1, so swapping
    // two neighbours would be noticed.
    std::string const s = qCineTestTextFile({"qCCinematicGoState[124884949](1.1)<[112028224]",
                                             "qIGoState[112028224](1.0)<[1941868]", "qISerializable[1941868](1.0)"},
                                            "b|=0\nb|=1\nb|=0\nb|=1\nf|=12.5\n");
    qCCinematicGoState o;
    ASSERT_TRUE(CineGoLoad(s, o)) << s;
    EXPECT_FALSE(o.m_oState.m_bHasEverPlayed);
    EXPECT_TRUE(o.m_oState.m_bIsPlaying);
    EXPECT_FALSE(o.m_oState.m_bIsLooping);
    EXPECT_TRUE(o.m_oState.m_bIsStuck);
    EXPECT_EQ(o.m_oState.m_fCurTime, 12.5f);
}

// Play at start does not update at once: the first tick enters the blocs.
TEST_F(CinematicGo, PlayAtStartEntersItsFirstBlocsAtTheFirstTick)
{
    qCCinematicGo& ro = AddCinematic("Intro", 10.0f, true);
    ro.m_oCineCpt.m_bLoop = true;
    qCineTestAdd(ro.m_oCineCpt.m_oCinematic, "A", 0.0f, 2.0f);
    Start();
    EXPECT_TRUE(ro.IsPlayingCinematic());
    EXPECT_TRUE(ro.m_oCineCpt.m_oCinematic.m_oPlayer.m_bIsLooping);
    EXPECT_TRUE(ro.m_oCineCpt.IsInUpdateStep());
    // The lookup asks the scene's scheduler for a step under the component's class id. The scene
    // holds a single cinematic object here, so the answer speaks for that object.
    EXPECT_TRUE(HasCinematicStep());
    EXPECT_EQ(qCineTestTakeLog(), "");
    m_oScene.Frame(0.25f);
    // The two numbers are the step's length and the time since the bloc's own start. The bloc
    // begins at 0 and the first frame is 0.25 long, so both are 0.25.
    EXPECT_EQ(qCineTestTakeLog(), "A enter 0.25 0.25\nA update 0.25 0.25\n");
    EXPECT_TRUE(ro.Sc_HasEverPlayed());
}

// A script's play enters the blocs at 0 at once; the end of a non-looping
// play leaves the step in that tick and the script reads -1.
TEST_F(CinematicGo, ScriptPlayEntersAtOnceAndTheEndLeavesTheStep)
{
    qCCinematicGo& ro = AddCinematic("Door", 1.0f);
    qCineTestAdd(ro.m_oCineCpt.m_oCinematic, "A", 0.0f, 0.5f);
    Start();
    EXPECT_FALSE(HasCinematicStep());
    EXPECT_EQ(CineGoScriptTime(ro), -1.0f);
    ASSERT_TRUE(CineGoCallScript(ro, "Sc_PlayCinematic"));
    EXPECT_EQ(qCineTestTakeLog(), "A enter 0 0\nA update 0 0\n");
    EXPECT_TRUE(HasCinematicStep());
    m_oScene.Frame(0.5f);
    EXPECT_EQ(CineGoScriptTime(ro), 0.5f);
    // This frame brings the time to exactly 1.0, the duration. The end is reached only when the
    // time goes beyond it, so the play stops in the next frame, at 1.5.
    m_oScene.Frame(0.5f);
    EXPECT_TRUE(ro.IsPlayingCinematic()) << "the end needs a time past it";
    m_oScene.Frame(0.5f);
    EXPECT_FALSE(ro.IsPlayingCinematic());
    EXPECT_FALSE(ro.m_oCineCpt.IsInUpdateStep());
    EXPECT_FALSE(HasCinematicStep());
    // Scripts read -1 for a stopped play, while the component itself reports -FLT_MAX.
    EXPECT_EQ(CineGoScriptTime(ro), -1.0f);
    qCVariant oPlaying;
    ASSERT_TRUE(CineGoCallScript(ro, "Sc_IsPlayingCinematic", &oPlaying));
    EXPECT_FALSE(oPlaying.GetValue<bool>());
}

TEST_F(CinematicGo, PauseThenPlayRestartsFromZero)
{
    qCCinematicGo& ro = AddCinematic("Door", 10.0f);
    qCineTestAdd(ro.m_oCineCpt.m_oCinematic, "A", 0.0f, 10.0f);
    Start();
    ASSERT_TRUE(CineGoCallScript(ro, "Sc_PlayCinematic"));
    m_oScene.Frame(2.0f);
    ASSERT_TRUE(CineGoCallScript(ro, "Sc_PlayCinematic"));
    EXPECT_EQ(CineGoScriptTime(ro), 2.0f) << "a play while playing is ignored";
    ASSERT_TRUE(CineGoCallScript(ro, "Sc_Pause"));
    // Pausing does not take the component out of the scheduler by itself. The component leaves
    // when it is next ticked, so this frame has to run before the step is looked for.
    m_oScene.Frame(1.0f);
    EXPECT_FALSE(HasCinematicStep()) << "a paused play leaves the step at its next tick";
    // Drops the log of the frames so far, so that what is compared below comes from the new play
    // alone.
    qCineTestTakeLog();
    ASSERT_TRUE(CineGoCallScript(ro, "Sc_PlayCinematic"));
    EXPECT_EQ(CineGoScriptTime(ro), 0.0f);
    // A paused player exits nothing: the bloc stays entered and is met at 0.
    EXPECT_EQ(qCineTestTakeLog(), "A update 0 0\n");
    EXPECT_TRUE(HasCinematicStep());
}

TEST_F(CinematicGo, PlayOnlyOnceBlocksUntilTheNextGameStart)
{
    qCCinematicGo& ro = AddCinematic("Door", 1.0f);
    ro.m_oCineCpt.m_bPlayOnlyOnce = true;
    Start();
    ro.PlayCinematic(true);
    ro.StopCinematic();
    // Refused because the object has played since the game started; stopping it did not clear that
    // flag.
    ro.PlayCinematic(true);
    EXPECT_FALSE(ro.IsPlayingCinematic());
    m_oScene.GameStop();
    EXPECT_FALSE(ro.Sc_HasEverPlayed());
    // The game stop cleared the played flag, so once-only allows one more play in this run. The
    // fixture still counts the game as started, and its TearDown ends this second run.
    m_oScene.GameStart();
    ro.PlayCinematicLoop(false);
    EXPECT_TRUE(ro.IsPlayingCinematic());
    EXPECT_TRUE(ro.m_oCineCpt.m_oCinematic.m_oPlayer.m_bIsLooping);
}

TEST_F(CinematicGo, WithoutSavePlayStateTheTimeIsNotKept)
{
    qCCinematicGo& ro = AddCinematic("Door", 10.0f);
    ro.m_oCineCpt.m_bPlayOnlyOnce = true;
    Start();
    ro.PlayCinematic(true);
    m_oScene.Frame(3.0f);
    qCCinematicGoState oState;
    ro.SaveGoState(oState);
    EXPECT_TRUE(oState.m_oState.m_bIsPlaying && oState.m_oState.m_bHasEverPlayed);
    // Without save play state the flags are still written, but the time stays at the value that
    // marks a stopped player.
    EXPECT_EQ(oState.m_oState.m_fCurTime, -FLT_MAX);
    // Loading keeps the component's own play but a once-only one that had played stops.
    struct Case
    {
        bool bOnce, bHasPlayed, bPlayingAfter;
    } const aCases[] = {{true, true, false}, {true, false, true}, {false, true, true}};
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.bOnce << c.bHasPlayed);
        ro.StopCinematic();
        // Once-only is switched off before the play because the object has already played and the
        // play would be refused. The case's value is set afterwards, when the player runs at 1.0,
        // so the load meets a playing component in each case.
        ro.m_oCineCpt.m_bPlayOnlyOnce = false;
        ro.PlayCinematic(true);
        m_oScene.Frame(1.0f);
        ro.m_oCineCpt.m_bPlayOnlyOnce = c.bOnce;
        oState.m_oState.m_bHasEverPlayed = c.bHasPlayed;
        // The saved playing flag is true in each case, so the outcome depends on the other two.
        // Once-only with a played state stops the play; once-only with an unplayed state, or no
        // once-only, leaves it running at its own time of 1.0.
        ro.LoadGoState(oState);
        EXPECT_EQ(ro.Sc_HasEverPlayed(), c.bHasPlayed);
        EXPECT_EQ(ro.IsPlayingCinematic(), c.bPlayingAfter);
        EXPECT_EQ(HasCinematicStep(), c.bPlayingAfter);
        if (c.bPlayingAfter)
        {
            EXPECT_EQ(ro.m_oCineCpt.GetCinematicCurrentTime(), 1.0f);
        }
    }
}

// A state saved at 12.5 s, loaded into a fresh object of the same level.
TEST_F(CinematicGo, AStateAtTwelveAndAHalfResumesThere)
{
    qCCinematicGo& ro = AddCinematic("Intro", 20.0f);
    ro.m_oCineCpt.m_bSavePlayState = true;
    qCineTestAdd(ro.m_oCineCpt.m_oCinematic, "Early", 0.0f, 5.0f);
    qCineTestAdd(ro.m_oCineCpt.m_oCinematic, "Middle", 10.0f, 5.0f);
    Start();
    ro.PlayCinematic(true);
    // 25 frames of 0.5 make 12.5. Both are exact in binary floating point, so the time can be
    // compared for equality. By then Early has ended at 5 and Middle, from 10 to 15, is running.
    for (int i = 0; i < 25; ++i)
        m_oScene.Frame(0.5f);
    qCCinematicGoState oState;
    ro.SaveGoState(oState);
    EXPECT_EQ(oState.m_oState.m_fCurTime, 12.5f);
    std::string const sSaved = SaveBinary(oState);

    // The state goes back into the same object, which is stopped first so that the play and the
    // step found afterwards can come only from the load. Clearing the log removes the calls made
    // up to and including the stop.
    ro.StopCinematic();
    EXPECT_FALSE(HasCinematicStep());
    qCineTestTakeLog();
    qCCinematicGoState oLoaded;
    ASSERT_TRUE(CineGoLoad(sSaved, oLoaded));
    ro.LoadGoState(oLoaded);
    EXPECT_TRUE(ro.IsPlayingCinematic());
    EXPECT_EQ(ro.m_oCineCpt.GetCinematicCurrentTime(), 12.5f);
    EXPECT_TRUE(HasCinematicStep());
    EXPECT_EQ(qCineTestTakeLog(), "") << "no bloc is called by the load";
    m_oScene.Frame(0.5f);
    // The frame takes the time from 12.5 to 13, which is 3 seconds into Middle. Early lies wholly
    // before the restored time and gets no call.
    EXPECT_EQ(qCineTestTakeLog(), "Middle enter 0.5 3\nMiddle update 0.5 3\n");
}

// A saved time that is not finite is taken as a stopped player.
TEST_F(CinematicGo, ASavedTimeThatIsNotFiniteStopsThePlayer)
{
    qCCinematicGo& ro = AddCinematic("Intro", 10.0f);
    ro.m_oCineCpt.m_bSavePlayState = true;
    qCineTestAdd(ro.m_oCineCpt.m_oCinematic, "A", 0.0f, 10.0f);
    Start();
    for (float f : {NAN, INFINITY, -INFINITY})
    {
        SCOPED_TRACE(f);
        // Each round begins with a running play. The load therefore has to stop a player and
        // remove its step, not merely leave an idle one alone.
        ro.PlayCinematic(true);
        m_oScene.Frame(1.0f);
        qCCinematicGoState oState;
        oState.m_oState.m_bIsPlaying = true;
        oState.m_oState.m_bIsLooping = true;
        oState.m_oState.m_fCurTime = f;
        ro.LoadGoState(oState);
        EXPECT_FALSE(ro.IsPlayingCinematic());
        EXPECT_EQ(ro.m_oCineCpt.GetCinematicCurrentTime(), -FLT_MAX);
        EXPECT_FALSE(HasCinematicStep());
        // A further frame shows that the stop lasts: the time must not begin to advance again from
        // the stopped value.
        m_oScene.Frame(1.0f);
        EXPECT_EQ(ro.m_oCineCpt.GetCinematicCurrentTime(), -FLT_MAX);
    }
}

// SetCinematicTime past the end: one frame's step up to the end, no end yet.
TEST_F(CinematicGo, SetCinematicTimeClampsAndStepsOneFrame)
{
    qCCinematicGo& ro = AddCinematic("Intro", 10.0f);
    qCineTestAdd(ro.m_oCineCpt.m_oCinematic, "Last", 9.0f, 1.0f);
    Start();
    ro.PlayCinematic(true);
    // Sets the length of the last frame to 0.25, the step that the log lines below show for blocs
    // entered by a time change.
    m_oScene.Frame(0.25f);
    qCineTestTakeLog();
    // The cases run on one player and each starts where the one before ended, so their order
    // matters. 100 is held to 10, which is 1 second into Last. -5 becomes 0, before Last, so Last
    // exits. NAN gives 0 again and calls no bloc. 9.5 then enters Last at 0.5.
    struct Case
    {
        float fAsked, fAfter;
        char const* szLog;
    } const aCases[] = {
        {100.0f, 10.0f, "Last enter 0.25 1\nLast update 0.25 1\n"},
        {-5.0f, 0.0f, "Last update 0 0\nLast exit 0 0\n"},
        {NAN, 0.0f, ""},
        {9.5f, 9.5f, "Last enter 0.25 0.5\nLast update 0.25 0.5\n"},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.fAsked);
        ro.SetCinematicTime(c.fAsked);
        EXPECT_EQ(ro.m_oCineCpt.GetCinematicCurrentTime(), c.fAfter);
        // A jump to the very end keeps the play and its step, since the end needs a time past 10.
        EXPECT_TRUE(ro.IsPlayingCinematic());
        EXPECT_TRUE(HasCinematicStep());
        EXPECT_EQ(qCineTestTakeLog(), c.szLog);
    }
}

// The engine-position offset reaches the camera point blocs only.
TEST(CinematicGoOffset, OnlyCameraPointBlocsTakeTheEngineOffset)
{
    qCCinematicGo o;
    qCCinematic& roCine = o.m_oCineCpt.m_oCinematic;
    qCCamAnimPointsCineBloc* const pPoints = qCineTestNew<qCCamAnimPointsCineBloc>();
    qCCamAnimPointsCineBloc* const pOther = qCineTestNew<qCCamAnimPointsCineBloc>();
    roCine.AddBloc(*pPoints);
    // A bloc of another kind stands between the two camera point blocs. It must be passed over
    // without ending the walk, or the second one would miss its offset.
    qCineTestAdd(roCine, "A", 0.0f, 1.0f);
    roCine.AddBloc(*pOther);
    o.m_oCineCpt.OffsetEnginePos(qCVec3(1, 2, 3));
    EXPECT_EQ(pPoints->m_v3EnginePosOffset.m_fY, 2.0f);
    EXPECT_EQ(pOther->m_v3EnginePosOffset.m_fZ, 3.0f);
}

TEST_F(CinematicGo, NamedEventsReachEveryBloc)
{
    qCCinematicGo& ro = AddCinematic("Intro", 10.0f);
    qCineTestAdd(ro.m_oCineCpt.m_oCinematic, "A", 0.0f, 1.0f);
    qCineTestAdd(ro.m_oCineCpt.m_oCinematic, "B", 5.0f, 1.0f);
    Start();
    // Nothing is playing and B would not start until 5 seconds, so delivery does not depend on the
    // play state or on a bloc being active. The log shows the blocs in the order they were added.
    ro.OnGameNamedEvent(qCGameNamedEvent("Go"_qs));
    EXPECT_EQ(qCineTestTakeLog(), "A event\nB event\n");
}

TEST_F(CinematicGo, RegistrationBindsTheContextAndLoadsTheBlocs)
{
    qCCinematicGo& ro = AddCinematic("Intro", 10.0f);
    qCCineTestBloc& roBloc = qCineTestAdd(ro.m_oCineCpt.m_oCinematic, "A", 0.0f, 1.0f);
    // A reference into the component, so the checks after registration read the live context and
    // not an earlier copy.
    qCCinematicContext const& roContext = ro.m_oCineCpt.m_oCinematic.m_oContext;
    EXPECT_EQ(roContext.m_pScene, nullptr);
    Register();
    EXPECT_EQ(roContext.m_pScene, &m_oScene);
    EXPECT_EQ(roContext.m_pLevel, &m_oLevel);
    EXPECT_EQ(roBloc.m_uLoads, 1u);
    // The test removes the level itself and then clears the fixture's flag, or TearDown would
    // remove it a second time. Removing it unloads the bloc's data but does not destroy the bloc,
    // whose counter is read afterwards.
    m_oScene.RemoveLevel(m_oLevel);
    m_bIn = false;
    EXPECT_EQ(roBloc.m_uUnloads, 1u);
}

// Both texts at the save-game check only, each for its own option.
TEST_F(CinematicGo, SaveGameCheckNamesTheUnsavedOptions)
{
    qCCinematicGo& ro = AddCinematic("Intro", 10.0f);
    Register();
    // With both options set, the save play state text comes first, and the comparison is sensitive
    // to that order. The rows for the other two kinds set both options and expect no text, so the
    // kind of check alone silences them.
    struct Case
    {
        qSGameCheck::EType eKind;
        bool bSave, bOnce;
        std::vector<std::string> vsTexts;
    };
    std::string const sSave = "Cinematic component is 'save play state' but is not saved";
    std::string const sOnce = "Cinematic component is 'play only once' but is not saved";
    Case const aCases[] = {
        {qSGameCheck::SaveGame, true, true, {sSave, sOnce}}, {qSGameCheck::SaveGame, true, false, {sSave}},
        {qSGameCheck::SaveGame, false, true, {sOnce}},       {qSGameCheck::SaveGame, false, false, {}},
        {qSGameCheck::PreStart, true, true, {}},             {qSGameCheck::PostStart, true, true, {}},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.eKind << c.bSave << c.bOnce);
        ro.m_oCineCpt.m_bSavePlayState = c.bSave;
        ro.m_oCineCpt.m_bPlayOnlyOnce = c.bOnce;
        // A new report for each case, so entries from an earlier one cannot be counted again.
        qCGameReport oReport;
        ro.GameCheck(c.eKind, oReport);
        std::vector<std::string> vs;
        for (unsigned int u = 0; u < oReport.GetEntryCount(); ++u)
        {
            qCGameReportEntry const& r = oReport.GetEntry(u);
            vs.push_back(r.m_sMessage.m_sz);
            EXPECT_EQ(r.m_eLevel, qSGameReportLevel::Warn);
            EXPECT_EQ(r.m_pAtom, &ro);
        }
        EXPECT_EQ(vs, c.vsTexts);
    }
}
