// The anim dictionary component: its registration row, its stored form (the
// component part, then the dictionary embedded), and keys that resolve only
// while the owner is registered.
#include "Common/Game/qGoCptAnimDic.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Game/qMeshTestTree_testutil.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// A bare level object that owns the one component under test and exposes registration as two
// calls. The component is passed by reference, so a test has to declare it before the owner for it
// to outlive the owner.
class AnimDicOwner : public qCGameObject
{
public:
    explicit AnimDicOwner(qCGoCptAnimDic& a_roDic) { AddExistingComponent(a_roDic, "Dictionary"_qs); }
    void Register(qCGameScene& a_roScene)
    {
        // The scene is set before registration and cleared after unregistration, so it is there
        // during both steps.
        SetScene(&a_roScene);
        OnGameRegister();
    }
    void Unregister()
    {
        OnGameUnregister();
        SetScene(nullptr);
    }
};
}   // namespace

// Checks the class's metadata, then saves one filled component as text and as binary, loads both
// back and compares.
TEST(qCGoCptAnimDic, RegistrationRowAndStoredForm)
{
    qCMetaClass const* const pClass = dynamic_cast<qCMetaClass const*>(qCTRegisterClass<qCGoCptAnimDic>::ms_pMetaClass);
    ASSERT_NE(pClass, nullptr);
    EXPECT_EQ(pClass->GetId(), 47380818u);
    EXPECT_STREQ(pClass->GetLabel().m_sz, "Anim Dictionnary component");
    EXPECT_EQ(pClass->GetSuperClass(), qCTRegisterClass<qCGoComponent>::ms_pMetaClass);
    qIMetaAttribute const* const pDic = pClass->FindAttribute(47383709, false);
    ASSERT_NE(pDic, nullptr);
    EXPECT_STREQ(pDic->GetName().m_sz, "m_oAnimDic");
    EXPECT_STREQ(pDic->GetLabel().m_sz, "Dictionnary");

    qCGoCptAnimDic o;
    o.AddEntry("Run"_qs);
    o.m_oAnimDic.m_vEntries[0].m_rrAnimation.Set("Anims"_qs, "Run.qanm"_qs);
    // The two entries differ on purpose: the first has an animation reference and no set name, the
    // second a set name and no reference.
    o.m_oAnimDic.AddEntry("Idle"_qs, "Breathe"_qs);
    o.m_oAnimDic.m_rrAnimSet.Set("Sets"_qs, "Hero.aset"_qs);
    std::string const sText = qTestSaveText(o);
    // The component's own part comes first, the dictionary after it as an object of its own.
    size_t const uDic = sText.find("=C", sText.find("Object=C0\n{\n") + 12);
    // The outer object's header is 12 characters long with its brace and two line breaks. Skipping
    // them makes the search find the nested object and not the outer one.
    ASSERT_NE(uDic, std::string::npos) << sText;
    EXPECT_NE(sText.find("s|=Run\ns|=\ns|=Anims\ns|=Run.qanm\n", uDic), std::string::npos) << sText;
    // The set reference is the dictionary's last field, so the two closing braces of dictionary
    // and component follow it directly.
    EXPECT_NE(sText.find("s|=Sets\ns|=Hero.aset\n}\n}\n", uDic), std::string::npos) << sText;
    std::vector<unsigned char> const vBinary = qTestSaveBinary(o);
    for (bool bBinary : {false, true})
    {
        SCOPED_TRACE(bBinary ? "binary" : "text");
        qCGoCptAnimDic oRead;
        ASSERT_TRUE(bBinary ? qTestLoadBinary(vBinary, oRead) : qTestLoadText(sText, oRead));
        ASSERT_EQ(oRead.m_oAnimDic.m_vEntries.GetLength(), 2u);
        EXPECT_TRUE(oRead.m_oAnimDic.m_vEntries[0].m_rrAnimation == o.m_oAnimDic.m_vEntries[0].m_rrAnimation);
        EXPECT_TRUE(oRead.m_oAnimDic.m_vEntries[1].m_sSetName.Equals("Breathe"_qs));
        EXPECT_TRUE(oRead.m_oAnimDic.m_rrAnimSet == o.m_oAnimDic.m_rrAnimSet);
        if (bBinary)
        {
            // Saving the loaded copy has to give the same bytes, which also covers fields not
            // compared one by one above.
            EXPECT_EQ(qTestSaveBinary(oRead), vBinary);
        }
        else
        {
            EXPECT_EQ(qTestSaveText(oRead), sText);
        }
    }
    // Cut inside the dictionary: refused.
    std::vector<unsigned char> const vCut(vBinary.begin(), vBinary.end() - 12);
    // The dictionary is stored last, so taking 12 bytes off the end hits it, and its failure has
    // to come back through the component's Serialize.
    qCGoCptAnimDic oCut;
    EXPECT_FALSE(qTestLoadBinary(vCut, oCut));
}

// Nothing resolves before registration; registered, the entry's animation
// does; unregistered, nothing again, and the references stay.
TEST(qCGoCptAnimDic, ResolvesOnlyWhileRegistered)
{
    qCMeshTestTree oTree;
    // One track of three keys, which the counts of 1 and 3 below rely on.
    ASSERT_TRUE(oTree.WriteTracks("Anims/Run.qanm", {{qCVec3(0, 0, 0), qCVec3(1, 0, 0), qCVec3(2, 0, 0)}}));
    qCGameScene oScene;
    qCGoCptAnimDic oDic;
    oDic.AddEntry("Run"_qs);
    oDic.m_oAnimDic.m_vEntries[0].m_rrAnimation.Set("Anims"_qs, "Run.qanm"_qs);
    // An entry without an animation reference, which has to stay null even while registered.
    oDic.AddEntry("Unnamed"_qs);
    AnimDicOwner oOwner(oDic);
    // The second round shows that unregistering leaves the component fit to be registered again,
    // with the same references loading once more.
    for (unsigned int uRound = 0; uRound < 2; ++uRound)
    {
        SCOPED_TRACE(uRound);
        EXPECT_EQ(oDic.ResolveEntry("Run"_qs).Get(), nullptr) << "before registration";
        oOwner.Register(oScene);
        qCAnimation const* const p = oDic.ResolveEntry("Run"_qs).Get();
        // Stops the test here on null, as the next lines read through the pointer.
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->m_vTracks.GetLength(), 1u);
        EXPECT_EQ(p->m_vTracks[0].GetKeyCount(), 3u);
        EXPECT_EQ(oDic.ResolveEntry("Unnamed"_qs).Get(), nullptr);
        oOwner.Unregister();
        EXPECT_EQ(oDic.ResolveEntry("Run"_qs).Get(), nullptr) << "after unregistration";
        EXPECT_TRUE(oDic.m_oAnimDic.m_vEntries[0].m_rrAnimation.m_sStreamId.Equals("Run.qanm"_qs));
    }
    EXPECT_STREQ(qIcons::AnimSet.m_sz, "Editor/Icon/animset-16.png");
}
