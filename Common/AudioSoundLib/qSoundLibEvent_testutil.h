// Test help for the sound-event layer: the audio module's fixture with the
// event double installed, a project of it as a resource of the tree, and the
// stored-form round trips.
#pragma once

#include "Common/AudioSoundLib/qSoundLibEventProject.h"
#include "Common/AudioSoundLib/qSoundLib_testutil.h"
#include "Common/Kernel/qLocal.h"
#include "Common/Serialization/qObjectFile_testutil.h"
#include "Platform/Sound/PfSoundEvent_testutil.h"

#include <algorithm>

class qCSoundLibEventTest : public qCSoundLibTest
{
protected:
    void SetUp() override
    {
        qCSoundLibTest::SetUp();
        PfSoundTest::SetEventSystem(&m_oEvents);
        // The program has a system language (English by default); a test process has none until told.
        if (!qLocal::IsKindExisting(qLocal::SystemKindSymbol))
            qLocal::AddKind(qLocal::SystemKindSymbol, qSLanguage::EN);
    }
    void TearDown() override
    {
        qCSoundLibTest::TearDown();
        m_oEvents.m_vsLog.clear();
    }

    // A module with the double as its event system; each project file named
    // is added to the tree under "KAudio/" and to the double.
    qCSoundLibModule& StartEvents(std::vector<std::pair<std::string, PfEventTest::ProjectDef>> const& a_vProjects = {})
    {
        for (auto const& [sFile, oDef] : a_vProjects)
        {
            m_oTree.Add("KAudio/" + sFile, "fev");
            m_oEvents.AddProject("KAudio/" + sFile, oDef);
        }
        return Start("", true);
    }

    // The project "KAudio/<file>" as the reference level data holds.
    static qCResourceRef ProjectRef(char const* a_szFile)
    {
        return qCResourceRef("KAudio"_qs, qCTStr<char>(a_szFile), qCTRegisterClass<qCSoundLibEventProject>::MetaClass());
    }
    // Held for the rest of the test.
    qCSoundLibEventProject* Project(char const* a_szFile)
    {
        qCTResourceRef<qCSoundLibEventProject> oRef;
        oRef = ProjectRef(a_szFile);
        oRef.Load();
        {
            qCTResourcePtr<qIResource> ptr;
            ptr._Set(oRef.GetResource());
            m_vptrKept.push_back(ptr);
        }
        return oRef.GetResource();
    }

    size_t Count(std::string const& a_sPrefix) const
    {
        return size_t(std::count_if(m_oEvents.m_vsLog.begin(), m_oEvents.m_vsLog.end(),
                                    [&](std::string const& s) { return s.rfind(a_sPrefix, 0) == 0; }));
    }

    PfEventTest::System m_oEvents;
};

// A project with one group "amb" holding "wind" (3D, 2 to 30, parameter
// "gust" 0..4) and a 2D "menu/click", and a subgroup "amb/far" with "rumble".
inline PfEventTest::ProjectDef qSoundLibTestProject()
{
    PfEventTest::EventDef oWind;
    oWind.m_sName = "wind";
    oWind.m_fMinDistance = 2.0f;
    oWind.m_fMaxDistance = 30.0f;
    oWind.m_iLengthMs = 2500;
    oWind.m_uGuid = 11;
    oWind.m_vParams = {{"gust", 0.0f, 4.0f}};
    PfEventTest::EventDef oRumble;
    oRumble.m_sName = "rumble";
    oRumble.m_uGuid = 12;
    PfEventTest::EventDef oClick;
    oClick.m_sName = "click";
    oClick.m_b2d = true;
    oClick.m_uGuid = 13;
    PfEventTest::GroupDef oFar{"far", {}, {oRumble}};
    PfEventTest::GroupDef oAmb{"amb", {oFar}, {oWind}};
    PfEventTest::GroupDef oMenu{"menu", {}, {oClick}};
    return PfEventTest::ProjectDef{"Game", {oAmb, oMenu}};
}
