// The bridge settings object: its stored form at every minor version, the
// references it resolves at registration, the settings it hands out (through
// the bridge's host too) and its registration with the bridge.
#include "bridge/qCZ4BridgeSettingsGo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/GameEntity/qGameEntity_testutil.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qObjectFile_testutil.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4MirrorEntityHost.h"

namespace
{
using tRef = qCTGoPtr<qCEntitySettingsGo> qCZ4BridgeSettingsGo::*;

// The references read from each minor version on, in stored order.
struct qSMinorMember
{
    // First minor version whose data holds the member.
    unsigned int m_uMinor;
    // A pointer to member, so the same row can be applied to the saved object and to each loaded
    // one.
    tRef m_pMember;
    // Different in each row, since the tests find and cut a reference in the saved text by its
    // target.
    char const* m_szTarget;
};
// Repeats the order that Serialize uses for its members by minor version. The duration of minor 9
// is not a reference and is handled separately in the tests.
qSMinorMember const c_aMinorMembers[] = {
    {1, &qCZ4BridgeSettingsGo::m_pCorlanHeroEntitySettingGo, "level:Corlan"},
    {2, &qCZ4BridgeSettingsGo::m_pGrummetHeroEntitySettingGo, "level:Grummet"},
    {3, &qCZ4BridgeSettingsGo::m_pShopEntitySettingGo, "level:Shop"},
    {4, &qCZ4BridgeSettingsGo::m_pEnemyEntitySettingsGo, "level:Enemy"},
    {5, &qCZ4BridgeSettingsGo::m_pLockableEntitySettingsGo, "level:Lockable"},
    {6, &qCZ4BridgeSettingsGo::m_pTestEntitySettingGo, "level:Test"},
    {7, &qCZ4BridgeSettingsGo::m_pDefaultVFXSetting, "level:DefaultFx"},
    {8, &qCZ4BridgeSettingsGo::m_pSnibbetHeroEntitySettingGo, "level:Snibbet"},
};

// A reference takes two lines in the text form. Matching both lets a test remove or insert a whole
// reference without leaving half of it behind.
std::string RefLines(char const* a_szTarget) { return std::string("i|=2\ns|=") + a_szTarget + "\n"; }
} // namespace

// A file written by hand, not by the object: every field a value of its own,
// in the stored order, so that two fields swapped in the object's form fail.
TEST(qCZ4BridgeSettingsGo, AHandWrittenFileFillsEveryFieldInOrder)
{
    // Version 1.9 on the class line makes Serialize read all eight later references and the
    // duration. The unnamed values before the array length belong to the base classes, which are
    // read first.
    std::string sText =
        "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=8\n"
        "*Class0=qCZ4BridgeSettingsGo[260287802](1.9)<[5488623]\n*Class1=qIImmaterialGo[5488623](1.0)<[6034]\n"
        "*Class2=qCGameObject[6034](1.11)<[6033]\n*Class3=qIGameObject[6033](1.0)<[45427]\n"
        "*Class4=qIGameComposite[45427](1.0)<[45428]\n*Class5=qIGameAtom[45428](1.1)<[836570]\n"
        "*Class6=qISynchronizable[836570](1.1)<[1941868]\n*Class7=qISerializable[1941868](1.0)\n"
        "*Objects=0\nObject=C0\n{\nb|SyncAllowed=0\ns|=\ns|=\nb|=0\nb|=1\nb|=1\nb|=0\nu|=0\nu|=0\nb|=0\n"
        "u|Array.Length=9\n";
    // Nine bonus targets followed by the eight references in the order of their minor versions, 17
    // in all.
    for (char const* sz : {"B0", "B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8", "Corlan", "Grummet", "Shop", "Enemy",
                           "Lockable", "Test", "Fx", "Snibbet"})
        sText += std::string("i|=2\ns|=level:") + sz + "\n";
    // Differs from the default of 4.0, so a duration that was never read would show. It is exact
    // in binary, which makes the plain comparison below valid.
    sText += "f|=7.25\n}\n";
    qCZ4BridgeSettingsGo o;
    ASSERT_TRUE(qTestLoadText(sText, o));
    for (unsigned int u = 0; u < qCZ4BridgeSettingsGo::c_uBonusCount; ++u)
        EXPECT_EQ(std::string(o.m_apBonusEntitySettingGos[u].GetTargetName().m_sz), "level:B" + std::to_string(u));
    // Pairs each member with the target at its place in the text. It is spelled out here instead
    // of taken from c_aMinorMembers, so a mistake in that table cannot hide one in the object.
    struct
    {
        tRef m_pMember;
        char const* m_szTarget;
    } const aFields[] = {
        {&qCZ4BridgeSettingsGo::m_pCorlanHeroEntitySettingGo, "level:Corlan"},
        {&qCZ4BridgeSettingsGo::m_pGrummetHeroEntitySettingGo, "level:Grummet"},
        {&qCZ4BridgeSettingsGo::m_pShopEntitySettingGo, "level:Shop"},
        {&qCZ4BridgeSettingsGo::m_pEnemyEntitySettingsGo, "level:Enemy"},
        {&qCZ4BridgeSettingsGo::m_pLockableEntitySettingsGo, "level:Lockable"},
        {&qCZ4BridgeSettingsGo::m_pTestEntitySettingGo, "level:Test"},
        {&qCZ4BridgeSettingsGo::m_pDefaultVFXSetting, "level:Fx"},
        {&qCZ4BridgeSettingsGo::m_pSnibbetHeroEntitySettingGo, "level:Snibbet"},
    };
    for (auto const& r : aFields)
        EXPECT_EQ(std::string((o.*r.m_pMember).GetTargetName().m_sz), r.m_szTarget);
    EXPECT_EQ(o.m_fDiamondHelmetmessageDuration, 7.25f);
}

// Saves one full object, then derives the older forms and the broken ones by editing its text. A
// member must load from the minor that introduced it onward and keep its default before that.
TEST(qCZ4BridgeSettingsGo, StoredFormAtEveryMinor)
{
    qCZ4BridgeSettingsGo oSaved;
    for (unsigned int u = 0; u < qCZ4BridgeSettingsGo::c_uBonusCount; ++u)
        oSaved.m_apBonusEntitySettingGos[u].SetTargetName(qCTStr<char>(("level:Bonus" + std::to_string(u)).c_str()));
    for (qSMinorMember const& r : c_aMinorMembers)
        (oSaved.*r.m_pMember).SetTargetName(qCTStr<char>(r.m_szTarget));
    // Not the default, so the checks can tell a loaded duration from an untouched one.
    oSaved.m_fDiamondHelmetmessageDuration = 2.5f;
    std::string const sText = qTestSaveText(oSaved);
    // The edits below search for these two texts, so there is no point in going on without them.
    ASSERT_NE(sText.find("u|Array.Length=9\n"), std::string::npos) << sText;
    ASSERT_NE(sText.find("(1.9)"), std::string::npos) << sText;

    // Data of minor m: the version lowered and the members of later minors gone.
    for (unsigned int uMinor = 0; uMinor <= 9; ++uMinor)
    {
        std::string s = qTestReplace(sText, "(1.9)", "(1." + std::to_string(uMinor) + ")");
        // For minor 3 this cuts Enemy, Lockable, Test, the default effect and Snibbet, and leaves
        // Corlan, Grummet and Shop.
        for (qSMinorMember const& r : c_aMinorMembers)
            if (r.m_uMinor > uMinor)
                s = qTestReplace(s, RefLines(r.m_szTarget), "");
        if (uMinor < 9)
            s = qTestReplace(s, "f|=2.5\n", "");
        for (bool bBinary : {false, true})
        {
            // The older forms are made by editing text, so binary is tried for the current version
            // only: ten text loads and one binary load.
            if (bBinary && uMinor != 9)
                continue;
            // A new object each round, so a member the data lacks shows its default and not a
            // value from the round before.
            qCZ4BridgeSettingsGo o;
            ASSERT_TRUE(bBinary ? qTestLoadBinary(qTestSaveBinary(oSaved), o) : qTestLoadText(s, o)) << s;
            SCOPED_TRACE("minor " + std::to_string(uMinor) + (bBinary ? " binary" : " text"));
            // The bonus array comes before the version checks in Serialize and is therefore
            // complete even at minor 0.
            for (unsigned int u = 0; u < qCZ4BridgeSettingsGo::c_uBonusCount; ++u)
                EXPECT_EQ(o.m_apBonusEntitySettingGos[u].GetTargetName().m_sz, "level:Bonus" + std::to_string(u));
            for (qSMinorMember const& r : c_aMinorMembers)
                EXPECT_EQ(std::string((o.*r.m_pMember).GetTargetName().m_sz), r.m_uMinor <= uMinor ? r.m_szTarget : "")
                    << r.m_szTarget;
            // 4.0 is c_fDefaultMessageDuration, which data below minor 9 must leave in place.
            EXPECT_EQ(o.m_fDiamondHelmetmessageDuration, uMinor >= 9 ? 2.5f : 4.0f);
        }
    }

    // The short record claims version 1.9 but lacks the duration. The huge count is the largest
    // 32-bit value and must be refused before the loop starts. The truncated text promises nine
    // references and ends after Bonus3.
    struct
    {
        char const* m_szWhat;
        std::string m_sText;
    } const aBroken[] = {
        {"a short record", qTestReplace(sText, "f|=2.5\n", "")},
        {"a bonus count past the input", qTestReplace(sText, "u|Array.Length=9\n", "u|Array.Length=4294967295\n")},
        {"truncated in the bonus array", sText.substr(0, sText.find(RefLines("level:Bonus4")))},
    };
    for (auto const& r : aBroken)
    {
        qCZ4BridgeSettingsGo o;
        EXPECT_FALSE(qTestLoadText(r.m_sText, o)) << r.m_szWhat;
        // A failed load must leave the defaults. The short record still contains the Snibbet
        // reference, right before the missing duration, and yet the object has to come out with
        // that reference empty.
        EXPECT_EQ(o.m_fDiamondHelmetmessageDuration, 4.0f) << r.m_szWhat;
        EXPECT_TRUE(o.m_pSnibbetHeroEntitySettingGo.IsEmpty()) << r.m_szWhat;
    }
    // A shorter stored array fills the first references, a longer one drops the extra.
    qCZ4BridgeSettingsGo oShort;
    // Count and element are removed together, so the data stays consistent: elements 0 to 7 are
    // filled and element 8 keeps its empty target.
    ASSERT_TRUE(qTestLoadText(qTestReplace(qTestReplace(sText, "u|Array.Length=9\n", "u|Array.Length=8\n"),
                                           RefLines("level:Bonus8"), ""),
                              oShort));
    EXPECT_TRUE(oShort.m_apBonusEntitySettingGos[8].IsEmpty());
    // Last reference in the stored order, so a correct target here shows that the shorter array
    // did not shift what follows.
    EXPECT_STREQ(oShort.m_pSnibbetHeroEntitySettingGo.GetTargetName().m_sz, "level:Snibbet");
    qCZ4BridgeSettingsGo oLong;
    // Inserts a tenth reference right after Bonus8, which the object has to read and drop.
    ASSERT_TRUE(qTestLoadText(qTestReplace(qTestReplace(sText, "u|Array.Length=9\n", "u|Array.Length=10\n"),
                                           RefLines("level:Bonus8"), RefLines("level:Bonus8") + RefLines("level:Extra")),
                              oLong));
    EXPECT_STREQ(oLong.m_apBonusEntitySettingGos[8].GetTargetName().m_sz, "level:Bonus8");
    // First member after the array; it would hold level:Extra if the surplus element were not
    // consumed.
    EXPECT_STREQ(oLong.m_pCorlanHeroEntitySettingGo.GetTargetName().m_sz, "level:Corlan");
    EXPECT_EQ(oLong.m_fDiamondHelmetmessageDuration, 2.5f);

    qIMetaClass const& roClass = *qCTRegisterClass<qCZ4BridgeSettingsGo>::ms_pMetaClass;
    EXPECT_STREQ(roClass.GetLabel().m_sz, "Zorb Bridge Settings");
    EXPECT_EQ(roClass.GetVersion(), qMakeClassVersion(1, 9));
    // Bonus 0 has no attribute: the first names the strength potion.
    qCZ4BridgeSettingsGo const o;
    // Samples from the run of ids: the first and last bonus, one from the middle, the last
    // reference and the duration. A row added or dropped in StaticConstructor shifts the ids after
    // it and fails here, as 260287803 plus 15 must still be the default effect.
    struct
    {
        unsigned int m_uId;
        char const* m_szName;
        char const* m_szLabel;
        void const* m_pMember;
    } const aFields[] = {
        {260287803, "m_apBonusEntitySettingGos[ECORLAN2BONUS_TYPE::R5B_TRIBALPOTION]", "Strength Potion",
         &o.m_apBonusEntitySettingGos[1]},
        {260287810, "m_apBonusEntitySettingGos[ECORLAN2BONUS_TYPE::R5B_SHIELD]", "Shield", &o.m_apBonusEntitySettingGos[8]},
        {260287815, "m_pSnibbetHeroEntitySettingGo", "Snibbet", &o.m_pSnibbetHeroEntitySettingGo},
        {260287818, "m_pDefaultVFXSetting", "Default VFX", &o.m_pDefaultVFXSetting},
        {260287819, "m_fDiamondHelmetmessageDuration", "Duree Apparition message casque diamant",
         &o.m_fDiamondHelmetmessageDuration},
    };
    for (auto const& r : aFields)
    {
        qIMetaAttribute const* const p = roClass.FindAttribute(r.m_uId, false);
        // Stops the test on a missing attribute, because p is dereferenced next.
        ASSERT_NE(p, nullptr) << r.m_szName;
        EXPECT_STREQ(p->GetName().m_sz, r.m_szName);
        EXPECT_STREQ(p->GetLabel().m_sz, r.m_szLabel);
        // The distance in bytes from the start of the object, worked out independently of
        // qLogicGoOffset. Both pointers are viewed as char because void pointers cannot be
        // subtracted.
        EXPECT_EQ(p->m_uOffset,
                  static_cast<unsigned long>(static_cast<char const*>(r.m_pMember) - reinterpret_cast<char const*>(&o)))
            << r.m_szName;
    }
}

namespace
{
// Builds a scene with ten entity settings objects and one bridge settings object whose references
// name some of them. Nothing is registered yet: each test calls RegisterAll itself, so it can also
// look at the state before.
struct BridgeSettingsFixture : ::testing::Test
{
    BridgeSettingsFixture()
    {
        // The position in this list is the index given to Settings(): 0 to 2 are the heroes, 4 is
        // Enemy and 6 is DefaultFx. Fx/Spark occurs at 7 and again at 9 to show which of two equal
        // names is found, and 8 differs from them only in case.
        for (char const* sz : {"Corlan", "Grummet", "Snibbet", "Bonus3", "Enemy", "Lockable", "DefaultFx", "Fx/Spark",
                               "fx/spark", "Fx/Spark"})
            m_vpSettings.push_back(&m_oScene.AddSettingsGo(sz));
        m_pSettings = qCTRegisterClass<qCZ4BridgeSettingsGo>::MetaClass()->CreateObjectPtrT<qCZ4BridgeSettingsGo>();
        // This name lets a reference point at the settings object itself, which is the wrong class
        // for it.
        m_pSettings->SetGoName("Bridge"_qs);
        m_pSettings->m_pCorlanHeroEntitySettingGo.SetTargetName("level:Corlan"_qs);
        m_pSettings->m_pGrummetHeroEntitySettingGo.SetTargetName("level:Grummet"_qs);
        m_pSettings->m_pSnibbetHeroEntitySettingGo.SetTargetName("level:Snibbet"_qs);
        m_pSettings->m_apBonusEntitySettingGos[3].SetTargetName("level:Bonus3"_qs);
        // A reference naming an object of another class resolves to nothing.
        m_pSettings->m_apBonusEntitySettingGos[4].SetTargetName("level:Bridge"_qs);
        m_pSettings->m_pEnemyEntitySettingsGo.SetTargetName("level:Enemy"_qs);
        m_pSettings->m_pLockableEntitySettingsGo.SetTargetName("level:Lockable"_qs);
        // Shop, Test and the default effect are left without a target, so their getters have to
        // answer null after registration.
        m_oScene.m_oLevel.AddGameObject(*m_pSettings);
    }
    // The level number is kept by the bridge and not by the fixture, so it would carry over into
    // the next test.
    ~BridgeSettingsFixture() override { qCZ4Bridge::_SetCurrentNumLevel(0); }
    qCEntitySettings const* Settings(unsigned int a_u) const { return &m_vpSettings[a_u]->GetEntitySettings(); }
    // The host returns its own type for the same address. The cast serves to compare pointers;
    // nothing is read through the result.
    static SKMirrorEntitySettings const* Mirror(qCEntitySettings const* a_p)
    {
        return reinterpret_cast<SKMirrorEntitySettings const*>(a_p);
    }

    qCEntityTestScene m_oScene;
    // In the order of the constructor's list; Settings() does not check its index.
    std::vector<qCEntitySettingsGo*> m_vpSettings;
    qCZ4BridgeSettingsGo* m_pSettings = nullptr;
};
} // namespace

// Follows one object through its whole registration: the host has nothing to give before it, hands
// out the resolved settings during it, and the references are empty again after the level is
// removed.
TEST_F(BridgeSettingsFixture, ReferencesResolveAtRegistrationAndTheHostHandsThemOut)
{
    IKMirrorEntityHost& roHost = qCZ4MirrorEntityHost::Grab();
    EXPECT_FALSE(roHost.HasBridgeSettingsGo());
    EXPECT_EQ(roHost.GetHeroEntitySettings(0), nullptr) << "nothing without a registered settings object";
    EXPECT_EQ(roHost.GetVfxSettingsFromModelName("Fx/Spark"), nullptr);
    m_oScene.RegisterAll();
    // The host's answers below depend on this object being the registered one.
    ASSERT_EQ(qCZ4Bridge::GetBridgeSettingsGo(), m_pSettings);
    EXPECT_TRUE(roHost.HasBridgeSettingsGo());

    qCZ4BridgeSettingsGo const& ro = *m_pSettings;
    EXPECT_EQ(ro.GetHeroEntitySettings(0), Settings(0));
    EXPECT_EQ(ro.GetHeroEntitySettings(1), Settings(1));
    EXPECT_EQ(ro.GetHeroEntitySettings(2), Settings(2));
    EXPECT_EQ(ro.GetHeroEntitySettings(3), nullptr);
    EXPECT_EQ(ro.GetBonusEntitySettings(3), Settings(3));
    EXPECT_EQ(ro.GetBonusEntitySettings(4), nullptr) << "a reference to an object of another class";
    // Index 0 is valid but its reference has no target, while 9 is the first index outside the
    // array. Both answer null, by different paths.
    EXPECT_EQ(ro.GetBonusEntitySettings(0), nullptr);
    EXPECT_EQ(ro.GetBonusEntitySettings(9), nullptr);
    EXPECT_EQ(ro.GetBonusEntitySettings(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(ro.GetShopEntitySettings(), nullptr);
    EXPECT_EQ(ro.GetTestEntitySettings(), nullptr);

    // The host must give the same addresses as the object itself, and the same null for a hero out
    // of range.
    EXPECT_EQ(roHost.GetHeroEntitySettings(2), Mirror(Settings(2)));
    EXPECT_EQ(roHost.GetHeroEntitySettings(3), nullptr);
    EXPECT_EQ(roHost.GetEnemyEntitySettings(), Mirror(Settings(4)));
    EXPECT_EQ(roHost.GetLockableEntitySettings(), Mirror(Settings(5)));
    EXPECT_EQ(roHost.GetBonusEntitySettings(3), Mirror(Settings(3)));
    EXPECT_EQ(roHost.GetBonusEntitySettings(9), nullptr);
    qCZ4Bridge::_SetCurrentNumLevel(7);
    EXPECT_EQ(roHost.GetCurrentNumLevel(), 7u);

    m_oScene.RemoveLevel(m_oScene.m_oLevel);
    EXPECT_EQ(qCZ4Bridge::GetBridgeSettingsGo(), nullptr) << "unregistration leaves the bridge";
    EXPECT_FALSE(roHost.HasBridgeSettingsGo());
    // Asked of the object directly: the host would answer null merely because nothing is
    // registered, which would not prove that the references were unresolved.
    EXPECT_EQ(ro.GetHeroEntitySettings(0), nullptr) << "references unresolved";
}

// Runs the name lookup twice, first without a default and then with one, since a name that matches
// nothing gives a different answer in each case.
TEST_F(BridgeSettingsFixture, EffectSettingsByModelName)
{
    // Names that match nothing must fall through to the default whatever their length or bytes;
    // the second holds values above the ASCII range.
    std::string const sLong(300, 'x');
    std::string const sHigh = "Fx/\x80\xff\xe9";
    m_oScene.RegisterAll();
    IKMirrorEntityHost& roHost = qCZ4MirrorEntityHost::Grab();
    EXPECT_EQ(roHost.GetVfxSettingsFromModelName("No/Match"), nullptr) << "no match and no default";
    EXPECT_EQ(roHost.GetVfxSettingsFromModelName("Fx\\Spark"), Mirror(Settings(7)));
    // The default's target is set while the object is unregistered, and the second RegisterAll
    // then resolves it.
    m_oScene.RemoveLevel(m_oScene.m_oLevel);
    m_pSettings->m_pDefaultVFXSetting.SetTargetName("level:DefaultFx"_qs);
    m_oScene.RegisterAll();
    qCEntitySettings const* const pDefault = Settings(6);
    struct
    {
        char const* m_szName;
        qCEntitySettings const* m_pExpected;
    } const aCases[] = {
        {"Fx/Spark", Settings(7)},              // the first of that name in scene order
        {"Fx\\Spark", Settings(7)},             // backslashes read as slashes
        {"fx/spark", Settings(8)},              // exact case
        {"FX/SPARK", pDefault},
        {"Fx/Spark ", pDefault},
        {"", pDefault},
        {"\\\\\\\\", pDefault},
        {sLong.c_str(), pDefault},
        {sHigh.c_str(), pDefault},
        {"Bridge", pDefault},                   // named like an object of another class
        {nullptr, pDefault},
    };
    // One row has a null name, so the failure message needs a replacement text for it.
    for (auto const& r : aCases)
        EXPECT_EQ(roHost.GetVfxSettingsFromModelName(r.m_szName), Mirror(r.m_pExpected))
            << (r.m_szName ? r.m_szName : "(null)");
    // The same lookup without the host, to show that the slashes are converted by the settings
    // object itself.
    EXPECT_EQ(m_pSettings->GetVfxSettingsFromModelName("Fx\\Spark"_qs), Settings(7));
}

// Two settings objects in two levels are registered one after the other, and the level of the
// older one is removed first.
TEST_F(BridgeSettingsFixture, ALaterRegistrationReplacesTheEarlier)
{
    m_oScene.RegisterAll();
    qCZ4BridgeSettingsGo& roSecond = *qCTRegisterClass<qCZ4BridgeSettingsGo>::MetaClass()->CreateObjectPtrT<qCZ4BridgeSettingsGo>();
    roSecond.SetGoName("Second"_qs);
    // Corlan belongs to the first level while this object goes into the second, so the target is
    // named with scene: instead of level:.
    roSecond.m_pEnemyEntitySettingsGo.SetTargetName("scene:Corlan"_qs);
    m_oScene.m_oLevel2.AddGameObject(roSecond);
    m_oScene.RegisterSecondLevel();
    ASSERT_EQ(qCZ4Bridge::GetBridgeSettingsGo(), &roSecond);
    // The first object would give Enemy, index 4. Getting Corlan, index 0, shows that the host
    // asks the second one.
    EXPECT_EQ(qCZ4MirrorEntityHost::Grab().GetEnemyEntitySettings(), Mirror(Settings(0)));
    // The first object unregisters here, but the bridge compares addresses, sees the second one
    // and keeps it.
    m_oScene.RemoveLevel(m_oScene.m_oLevel);
    EXPECT_EQ(qCZ4Bridge::GetBridgeSettingsGo(), &roSecond) << "the replaced one leaving keeps the newer";
    // Now the registered object itself leaves. The bridge does not go back to the earlier one and
    // ends up with none.
    m_oScene.RemoveLevel(m_oScene.m_oLevel2);
    EXPECT_EQ(qCZ4Bridge::GetBridgeSettingsGo(), nullptr);
}
