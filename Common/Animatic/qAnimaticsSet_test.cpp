// The animatics set: group ids, unknown ids and groups, the shared context
// pushed on every change (the sibling list never keeps a removed group's
// timelines), named events, and the stored form.
#include "Common/Animatic/qAnimaticsSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Serialization/qObjectFile_testutil.h"

namespace qAnimaticsSetTest
{
// Stand-ins for a scene and a level: the set only keeps and hands on the pointers.
alignas(16) unsigned char s_acSceneAndLevel[32];
// Two different addresses, 16 bytes apart, so a mix-up of scene and level would show in a
// comparison. Neither may be dereferenced.
qCGameScene* const c_pScene = reinterpret_cast<qCGameScene*>(s_acSceneAndLevel);
qCGameLevel* const c_pLevel = reinterpret_cast<qCGameLevel*>(s_acSceneAndLevel + 16);

// Every timeline of the set's groups, internal then external, in order.
std::vector<qCCinematic*> AllTimelines(qCAnimaticsSet const& a_ro)
{
    std::vector<qCCinematic*> v;
    // Same order as _BuildContextCinematics, so the result doubles as the expected sibling list of
    // a loaded set.
    for (qCTVector<qCAnimaticsGroup*> const* pList : {&a_ro.m_vpInternalGroups, &a_ro.m_vpExternalGroups})
        for (unsigned int u = 0; u < pList->GetLength(); ++u)
            for (unsigned int w = 0; w < (*pList)[u]->GetAlternatesCount(); ++w)
                v.push_back(&(*pList)[u]->GetAlternate(w)->m_oCinematic);
    return v;
}

std::vector<qCCinematic*> SiblingsOf(qCCinematic const& a_ro)
{
    qCCinematicContext::qSSiblings const& r = a_ro.m_oContext.m_oSiblingCinematics;
    // Copied out so that views compare by content. An empty view gives an empty vector.
    return std::vector<qCCinematic*>(r.m_ppCinematics, r.m_ppCinematics + r.m_uCount);
}

// Each timeline's context: this set as receiver, the scene and level given,
// the expected sibling view.
void ExpectContexts(qCAnimaticsSet& a_ro, qCGameScene* a_pScene, std::vector<qCCinematic*> const& a_vSiblings)
{
    for (qCCinematic* p : AllTimelines(a_ro))
    {
        // The set has two bases, and the cast selects the receiver part, which is what the context
        // points to.
        EXPECT_EQ(p->m_oContext.m_pEventReceiver, static_cast<qIGameNamedEventReceiver*>(&a_ro));
        EXPECT_EQ(p->m_oContext.m_pScene, a_pScene);
        // A scene is taken to come with c_pLevel, so a scene without a level cannot be checked
        // with this helper.
        EXPECT_EQ(p->m_oContext.m_pLevel, a_pScene ? c_pLevel : nullptr);
        EXPECT_EQ(SiblingsOf(*p), a_vSiblings);
    }
}

struct NamedEventRecorder
{
    // Keeps the id of each event's name, which shows both how many calls came through and for
    // which event.
    void OnEvent(qCGameNamedEvent const& a_ro) { m_vuIds.push_back(a_ro.m_oName.m_uId); }
    std::vector<unsigned int> m_vuIds;
};

} // namespace qAnimaticsSetTest

using namespace qAnimaticsSetTest;

TEST(qCAnimaticsSet, GroupIds)
{
    qCAnimaticsSet o;
    o.SetInternalGroupsCount(3);
    ASSERT_EQ(o.GetInternalGroupsCount(), 3u);
    for (unsigned int u = 0; u < 3; ++u)
    {
        EXPECT_EQ(o.GetInternalGroup(u)->GetAlternatesCount(), 1u);
        EXPECT_EQ(o.GetInternalGroup(u)->m_pSet, &o);
    }
    // Declared after the set and so destroyed before it: the groups still lent at the end of the
    // test leave a living set.
    qCExternalAnimaticsGroup aExternal[3];
    for (qCExternalAnimaticsGroup& r : aExternal)
        r.AddAlternate();
    EXPECT_EQ(o.AddExternalGroup(aExternal[0]), 0xFFFFFFFEu);
    EXPECT_EQ(o.AddExternalGroup(aExternal[1]), 0xFFFFFFFDu);
    EXPECT_EQ(aExternal[1].m_pSet, &o);
    // Leaves a gap at -2, which the next new group must not fill.
    o.RemoveExternalGroup(aExternal[0]);
    EXPECT_EQ(aExternal[0].m_pSet, nullptr);
    EXPECT_EQ(o.AddExternalGroup(aExternal[2]), 0xFFFFFFFCu);   // ids are never reused
    EXPECT_EQ(o.AddExternalGroup(aExternal[1]), 0xFFFFFFFDu);   // already lent: same id

    qCAnimaticsGroup oStranger;
    qCAlternateAnimatic* const pStrangerAlternate = oStranger.AddAlternate();
    // The ids have to lead back to the same group, except for the three rows whose group is not
    // held.
    struct
    {
        char const* szWhat;
        qCAnimaticsGroup const* pGroup;
        unsigned int uId;
    } const aCases[] = {
        {"internal 2", o.GetInternalGroup(2), 2},
        {"internal 0", o.GetInternalGroup(0), 0},
        {"external -3", &aExternal[1], 0xFFFFFFFDu},
        {"external -4", &aExternal[2], 0xFFFFFFFCu},
        {"removed", &aExternal[0], 0xFFFFFFFFu},
        {"never held", &oStranger, 0xFFFFFFFFu},
        {"null", nullptr, 0xFFFFFFFFu},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.szWhat);
        EXPECT_EQ(o.GetGroupId(c.pGroup), c.uId);
        if (c.uId != 0xFFFFFFFFu)
        {
            EXPECT_EQ(o.GetGroup(c.uId), c.pGroup);
        }
    }
    // Ids, indices and groups the set does not hold: null, false, nothing.
    for (unsigned int uId : {3u, 0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFF0u, 0x7FFFFFFFu, 0x80000000u})
    {
        // 3 is one past the last index, 0xFFFFFFFE was given and taken back, and 0xFFFFFFF0 (-16)
        // has not been given yet. 0x7FFFFFFF and 0x80000000 are the two ends of the sign split in
        // GetGroup.
        EXPECT_EQ(o.GetGroup(uId), nullptr) << uId;
        EXPECT_FALSE(o.HasExternalGroup(uId)) << uId;
    }
    EXPECT_EQ(o.GetInternalGroup(3), nullptr);
    // Internal group 0 exists, yet its id is not accepted as an external one.
    EXPECT_EQ(o.GetExternalGroup(0), nullptr);
    EXPECT_TRUE(o.HasExternalGroup(0xFFFFFFFDu));
    // Four removals that match nothing. The counts afterwards show that no other group was taken
    // instead.
    o.RemoveInternalGroup(9);
    o.RemoveInternalGroup(oStranger);
    o.RemoveExternalGroup(oStranger);
    o.RemoveExternalGroup(aExternal[0]);
    EXPECT_EQ(o.GetInternalGroupsCount(), 3u);
    EXPECT_EQ(o.GetExternalGroupsCount(), 2u);

    // Finding alternates.
    qCAlternateAnimatic* const pExternalAlternate = aExternal[2].GetAlternate(0);
    unsigned int uId = 0;
    EXPECT_TRUE(o.Contains(pExternalAlternate, &uId));
    EXPECT_EQ(uId, 0xFFFFFFFCu);
    // A null id pointer is allowed when only the answer matters.
    EXPECT_TRUE(o.Contains(o.GetInternalGroup(1)->GetAlternate(0), nullptr));
    EXPECT_FALSE(o.Contains(pStrangerAlternate, &uId));
    EXPECT_EQ(o.FindGroup(pExternalAlternate), &aExternal[2]);
    EXPECT_EQ(o.FindGroup(pStrangerAlternate), nullptr);
    EXPECT_EQ(o.FindAnimaticFromCinematic(pExternalAlternate->m_oCinematic), pExternalAlternate);
    EXPECT_EQ(o.FindAnimaticFromCinematic(pStrangerAlternate->m_oCinematic), nullptr);
    // Only this alternate is given an animation, so the search by reference has a single right
    // answer.
    pExternalAlternate->m_rrAnimation = qCTResourceRef<qCAnimation>("Chars"_qs, "Anims/Jump.qanm"_qs);
    EXPECT_EQ(o.FindAnimaticFromAnimation(pExternalAlternate->m_rrAnimation), pExternalAlternate);

    // Shrinks 3 to 1, so the insert at 0 makes two groups and the insert at 50 is clamped to index
    // 2.
    o.SetInternalGroupsCount(1);
    EXPECT_EQ(o.GetInternalGroupsCount(), 1u);
    EXPECT_EQ(o.GetGroupId(o.InsertInternalGroup(0)), 0u);
    EXPECT_EQ(o.GetGroupId(o.InsertInternalGroup(50)), 2u);   // past the end: appended
}

TEST(qCAnimaticsSet, ContextsPushedOnEveryChange)
{
    qCAnimaticsSet o;
    o.SetInternalGroupsCount(2);
    // Groups of different sizes, one alternate and two, so a list built from the wrong counts
    // would not match.
    o.GetInternalGroup(1)->AddAlternate();
    qCExternalAnimaticsGroup oExternal;
    oExternal.AddAlternate();

    o.Load(qCRscRequest::Default);
    EXPECT_TRUE(o.GetInternalGroup(0)->IsLoaded());
    // Load pushes contexts even though no scene is set yet: receiver and siblings are there, scene
    // and level are null.
    ExpectContexts(o, nullptr, AllTimelines(o));
    o.SetCinematicContext(c_pScene, c_pLevel);
    EXPECT_TRUE(o.IsCinematicContextSet());
    ExpectContexts(o, c_pScene, AllTimelines(o));
    o.AddExternalGroup(oExternal);
    // One and two internal timelines plus one lent make four.
    ASSERT_EQ(AllTimelines(o).size(), 4u);
    ExpectContexts(o, c_pScene, AllTimelines(o));

    // Inserting and removing internal groups while loaded: the sibling list
    // follows, never keeping a deleted group's timelines.
    qCAnimaticsGroup* const pInserted = o.InsertInternalGroup(1);
    ExpectContexts(o, c_pScene, AllTimelines(o));
    // The inserted group brings one alternate, so four becomes five, and the new timeline sees
    // itself in the list too.
    EXPECT_EQ(SiblingsOf(pInserted->GetAlternate(0)->m_oCinematic).size(), 5u);
    // Takes out the one-alternate group at the front, which moves the inserted group to index 0.
    // Four timelines remain.
    o.RemoveInternalGroup(0);
    ExpectContexts(o, c_pScene, AllTimelines(o));
    // Keeps index 0 only, leaving its one timeline and the lent one. Growing to 3 afterwards adds
    // two more.
    o.SetInternalGroupsCount(1);
    ExpectContexts(o, c_pScene, AllTimelines(o));
    o.SetInternalGroupsCount(3);
    ExpectContexts(o, c_pScene, AllTimelines(o));

    // The origin goes to every sibling.
    qCMatrix4 m = qCMatrix4::Identity;
    m.SetRow(3, qCVec3(1, 2, 3));
    o.UpdateCinematicContext(m);
    // Row 3 holds (1, 2, 3), so y must read 2 in each context.
    for (qCCinematic* p : AllTimelines(o))
        EXPECT_EQ(p->m_oContext.m_m4Origin.GetRow(3).m_fY, 2.0f);

    // Still loaded, so the null pair is pushed at once, unlike the unloaded calls further down.
    o.ClearCinematicContext();
    ExpectContexts(o, nullptr, AllTimelines(o));
    o.RemoveExternalGroup(oExternal);
    ExpectContexts(o, nullptr, AllTimelines(o));
    EXPECT_EQ(SiblingsOf(oExternal.GetAlternate(0)->m_oCinematic).size(), 0u) << "a group leaving keeps no view";
    EXPECT_EQ(oExternal.GetAlternate(0)->m_oCinematic.m_oContext.m_pEventReceiver, nullptr);

    // Set while loaded, so that scene and level are in the contexts before Unload and can be seen
    // to survive it.
    o.SetCinematicContext(c_pScene, c_pLevel);
    o.Unload();
    EXPECT_FALSE(o.GetInternalGroup(0)->IsLoaded());
    ExpectContexts(o, c_pScene, {});                // every sibling view empty

    // Unloaded, a new scene is kept but not pushed ...
    o.ClearCinematicContext();
    // The set itself now holds null, but the context still has the scene pushed before Unload.
    EXPECT_EQ(o.GetInternalGroup(0)->GetAlternate(0)->m_oCinematic.m_oContext.m_pScene, c_pScene);
    o.SetCinematicContext(c_pScene, c_pLevel);
    o.ClearCinematicContext();
    o.SetCinematicContext(c_pScene, nullptr);
    // The set holds a null level by now. The old value in the context proves that none of the
    // three calls above pushed.
    EXPECT_EQ(o.GetInternalGroup(0)->GetAlternate(0)->m_oCinematic.m_oContext.m_pLevel, c_pLevel);
    // ... until a group is inserted while a scene is set.
    o.InsertInternalGroup(1);
    for (qCCinematic* p : AllTimelines(o))
    {
        EXPECT_EQ(p->m_oContext.m_pScene, c_pScene);
        // The contexts held c_pLevel until the insert, so null here shows that the kept pair
        // reached all groups, not just the new one.
        EXPECT_EQ(p->m_oContext.m_pLevel, nullptr);
        EXPECT_EQ(p->m_oContext.m_pEventReceiver, static_cast<qIGameNamedEventReceiver*>(&o));
    }
}

// A lent group and the set it is lent to may end in either order: the one
// that ends first leaves the other holding nothing of it (no group in the
// lists, no timeline in the sibling views, no set as receiver). A group lent
// again goes to the new set only.
TEST(qCAnimaticsSet, ALentGroupAndItsSetEndInEitherOrder)
{
    // Declared outside the inner block, so the set ends first and the group lives on.
    qCExternalAnimaticsGroup oOutlives;
    oOutlives.AddAlternate();
    {
        qCAnimaticsSet o;
        o.SetInternalGroupsCount(1);
        qCExternalAnimaticsGroup oStays;
        oStays.AddAlternate();
        // On the heap, so that the test picks the moment it ends. Its two alternates mean two
        // timelines must leave the sibling list.
        auto* const pEnds = new qCExternalAnimaticsGroup;
        pEnds->AddAlternate();
        pEnds->AddAlternate();
        o.AddExternalGroup(*pEnds);
        o.AddExternalGroup(oStays);
        o.Load(qCRscRequest::Default);
        // The group ends while lent to a loaded set, without a call to RemoveExternalGroup by the
        // test.
        delete pEnds;
        EXPECT_EQ(o.GetExternalGroupsCount(), 1u);
        EXPECT_FALSE(o.HasExternalGroup(0xFFFFFFFEu));
        // The ids moved along with the groups: the first entry is gone and the second still has
        // -3.
        EXPECT_EQ(o.GetGroupId(&oStays), 0xFFFFFFFDu);
        o.SetCinematicContext(c_pScene, c_pLevel);
        // Writes through each entry of the sibling list, so a pointer left from the deleted group
        // would be used here.
        o.UpdateCinematicContext(qCMatrix4::Identity);
        ExpectContexts(o, c_pScene, AllTimelines(o));
        // One internal timeline and the one of oStays.
        ASSERT_EQ(AllTimelines(o).size(), 2u);

        o.AddExternalGroup(oOutlives);
        // Declared last and so destroyed first, while oStays is lent to it. Then oStays ends, and
        // o ends last with oOutlives still lent.
        qCAnimaticsSet oSecond;
        // Each set counts its own ids, so the group that was -3 in the first set starts at -2
        // here.
        EXPECT_EQ(oSecond.AddExternalGroup(oStays), 0xFFFFFFFEu);
        EXPECT_EQ(oStays.m_pSet, &oSecond);
        EXPECT_EQ(o.GetGroupId(&oStays), 0xFFFFFFFFu) << "lent again: the first set lets go of it";
        ExpectContexts(o, c_pScene, AllTimelines(o));
        EXPECT_EQ(oOutlives.m_pSet, &o);
    }
    // The set is gone at this point. Link, receiver and sibling view must be empty, or the group
    // would point into a destroyed set.
    EXPECT_EQ(oOutlives.m_pSet, nullptr);
    qCCinematicContext const& roContext = oOutlives.GetAlternate(0)->m_oCinematic.m_oContext;
    EXPECT_EQ(roContext.m_pEventReceiver, nullptr);
    EXPECT_EQ(roContext.m_oSiblingCinematics.m_uCount, 0u);
}

TEST(qCAnimaticsSet, NamedEventsGoToTheOwnersCall)
{
    qCAnimaticsSet o;
    o.OnGameNamedEvent(qCGameNamedEvent("Step"_qs));   // no call set: nothing
    NamedEventRecorder oRecorder;
    o.m_oNamedEventCall = qCAnimaticsSet::tNamedEventCall(&oRecorder, &NamedEventRecorder::OnEvent);
    qCGameNamedEvent const oEvent("Step"_qs);
    // Called through the receiver interface, the type under which contexts hold the set.
    static_cast<qIGameNamedEventReceiver&>(o).OnGameNamedEvent(oEvent);
    ASSERT_EQ(oRecorder.m_vuIds.size(), 1u);
    EXPECT_EQ(oRecorder.m_vuIds[0], oEvent.m_oName.m_uId);
}

TEST(qCAnimaticsSet, StoredForm)
{
    qCAnimaticsSet oSource;
    oSource.SetInternalGroupsCount(2);
    oSource.GetInternalGroup(0)->m_sName = "Walk"_qs;
    oSource.GetInternalGroup(1)->m_sName = "Run"_qs;
    // Group 1 ends up with two alternates, the one each new group starts with and this one. The
    // speed marks the second.
    oSource.GetInternalGroup(1)->AddAlternate()->m_fPlaySpeed = 1.5f;
    qCExternalAnimaticsGroup oExternal;
    // Lent only to show that it leaves no trace in the saved text.
    oSource.AddExternalGroup(oExternal);
    std::string const sText = qTestSaveText(oSource);
    ASSERT_NE(sText.find("qCAnimaticsSet[109162381](1.0)"), std::string::npos) << sText;
    EXPECT_EQ(sText.find("qCExternalAnimaticsGroup"), std::string::npos) << "lent groups are not stored";

    // Reading replaces the groups the set had (the old ones are deleted).
    qCAnimaticsSet oText;
    // Four groups against the two stored ones: if reading added to the list, the text saved again
    // would differ.
    oText.SetInternalGroupsCount(4);
    ASSERT_TRUE(qTestLoadText(sText, oText));
    EXPECT_EQ(qTestSaveText(oText), sText);
    std::vector<unsigned char> const vBinary = qTestSaveBinary(oSource);
    qCAnimaticsSet oBinary;
    ASSERT_TRUE(qTestLoadBinary(vBinary, oBinary));
    // Saving again and comparing the bytes covers the whole stored content, not just the fields
    // checked below.
    EXPECT_EQ(qTestSaveBinary(oBinary), vBinary);
    for (qCAnimaticsSet const* p : {&oText, &oBinary})
    {
        ASSERT_EQ(p->GetInternalGroupsCount(), 2u);
        EXPECT_EQ(p->GetInternalGroup(1)->m_sName, "Run"_qs);
        // The back link has to name the set that was read into, not the source.
        EXPECT_EQ(p->GetInternalGroup(1)->m_pSet, p);
        // Two, not three: reading must not add the starting alternate of a new group on top of the
        // stored ones.
        ASSERT_EQ(p->GetInternalGroup(1)->GetAlternatesCount(), 2u);
        EXPECT_EQ(p->GetInternalGroup(1)->GetAlternate(1)->m_fPlaySpeed, 1.5f);
    }

    // Faults in the set's own list (the last object of the file).
    size_t const uMain = sText.rfind("Object=C0\n{");
    ASSERT_NE(uMain, std::string::npos) << sText;
    std::string const sHead = sText.substr(0, uMain);
    std::string const sMain = sText.substr(uMain);
    // Makes sure the text that the cases replace is really there.
    ASSERT_NE(sMain.find("Vector[1]=&1\n"), std::string::npos) << sMain;
    // Each case breaks the list in one way. Naming &0 twice would make the set own one group two
    // times and delete it twice, and the cut text ends just before the second entry.
    struct
    {
        char const* szWhat;
        std::string sText;
    } const aCases[] = {
        {"a null group", sHead + qTestReplace(sMain, "Vector[1]=&1", "Vector[1]=NULL")},
        {"a group twice", sHead + qTestReplace(sMain, "Vector[1]=&1", "Vector[1]=&0")},
        {"a count above the limit", sHead + qTestReplace(sMain, "Vector.Length=2", "Vector.Length=1000001")},
        {"truncated in the list", sText.substr(0, sText.rfind("Vector[1]=&1"))},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.szWhat);
        // An edit that found nothing to replace would leave valid text, and the case would test
        // nothing.
        ASSERT_NE(c.sText, sText);
        qCAnimaticsSet o;
        // One group beforehand, so the final count of 0 shows that both the old group and any
        // partly read ones are gone after a failure.
        o.SetInternalGroupsCount(1);
        EXPECT_FALSE(qTestLoadText(c.sText, o)) << c.sText;
        EXPECT_EQ(o.GetInternalGroupsCount(), 0u);
    }
}
