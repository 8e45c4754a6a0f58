// The root settings object: its class, its stored form at minors 0 and 1,
// and its registration with its credits and the root state, which answers
// the credits while the object is registered.
#include "bridge/qCZ4RootSettingGo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Common/Engine/qEngine_testutil.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qObjectFile_testutil.h"
#include "bridge/qCZ4RootGs.h"

namespace
{
// A root state that leaves the bridge alone: its enter and exit are the base state's.
class qCZ4TestRootGs : public qCZ4RootGs
{
    qDECLARE_CLASS(qCZ4TestRootGs, qCZ4RootGs, 0x7E57A180u)
    static void StaticConstructor(qCMetaClass&) {}

public:
    qCZ4TestRootGs() { m_iBootStep = c_iLastBootStep + 1; }   // booted: no logo clips
    void OnEnter(qSTime const& a_rt) override { qIGameState::OnEnter(a_rt); }
    void OnExit(qSTime const& a_rt) override { qIGameState::OnExit(a_rt); }
};

// The registered object's credits, null while none is registered.
qCGameCredits const* _qZ4HeldCredits(qCZ4RootGs const& a_ro)
{
    return a_ro.HasGameCredits() ? &a_ro.GetGameCredits() : nullptr;
}

// A credits line that notes, as it registers and unregisters, whether the
// watched root state answers the credits at that moment.
class qCZ4NotingCreditsLine : public qCGameCreditsLine
{
public:
    void OnGameRegister() override { _Note("register"); }
    void OnGameUnregister() override { _Note("unregister"); }
    void _Note(char const* a_szWhat)
    {
        m_vsLog.push_back(std::string(a_szWhat) +
                          (m_pWatched && m_pWatched->HasGameCredits() ? ", root answers" : ", root silent"));
    }

    qCZ4RootGs const* m_pWatched = nullptr;
    std::vector<std::string> m_vsLog;
};

// The binary form of a_ro as data of minor 0 writes it: the class table says
// 1.0 and the name is gone. Found by comparing with the form of an empty name.
std::vector<unsigned char> MinorZeroBinary(qCZ4RootSettingGo& a_ro)
{
    using tBytes = std::vector<unsigned char>;
    tBytes const vNamed = qTestSaveBinary(a_ro);
    qCTString<char> const sName = a_ro.m_sSpawnPointName;
    a_ro.m_sSpawnPointName = ""_qs;
    tBytes vOut = qTestSaveBinary(a_ro);
    a_ro.m_sSpawnPointName = sName;
    size_t const uLength = std::strlen(sName.m_sz);
    size_t uAt = 0;
    while (uAt < vOut.size() && vOut[uAt] == vNamed[uAt])
        ++uAt;
    size_t uField = 1;   // the empty name's size field: what follows it matches the named form's rest
    while (uField <= 8 && !std::equal(vOut.begin() + long(uAt + uField), vOut.end(),
                                      vNamed.begin() + long(uAt + uField + uLength), vNamed.end()))
        ++uField;
    if (uLength == 0 || uField > 8)
        return {};
    vOut.erase(vOut.begin() + long(uAt), vOut.begin() + long(uAt + uField));
    unsigned int const auVersion[3] = {qCZ4RootSettingGo::c_uClassId, 1, 1};
    unsigned char acVersion[12];
    std::memcpy(acVersion, auVersion, sizeof(acVersion));
    auto const it = std::search(vOut.begin(), vOut.end(), acVersion, acVersion + sizeof(acVersion));
    if (it == vOut.end())
        return {};
    *(it + 8) = 0;
    return vOut;
}

qCGameCreditsLine* NewCreditsLine(qCGameCredits const& a_roCredits, char const* a_szKind, char const* a_szId)
{
    qCGameCreditsLine* const p = qCTRegisterClass<qCGameCreditsLine>::MetaClass()->CreateObjectPtrT<qCGameCreditsLine>();
    p->m_sLineType = qCTStr<char>(a_szKind);
    p->SetTextId(a_roCredits.m_rrCreditsText, qCTStr<char>(a_szId));
    return p;
}
} // namespace

qIMPLEMENT_CLASS(qCZ4TestRootGs);

TEST(qCZ4RootSettingGo, ClassAndStoredFormAtMinorsZeroAndOne)
{
    qIMetaClass const& roClass = *qCTRegisterClass<qCZ4RootSettingGo>::MetaClass();
    EXPECT_EQ(roClass.GetId(), 267380179u);
    EXPECT_STREQ(roClass.GetLabel().m_sz, "Zorb Root Settings");
    EXPECT_EQ(roClass.GetVersion(), qMakeClassVersion(1, 1));
    EXPECT_FALSE(roClass.HasFlag(qIMetaItem::c_uFlagAbstract)) << "its own static constructor makes it concrete";
    EXPECT_TRUE(qCGameObject::CanMetaClassBeCreated(roClass, nullptr));

    qCZ4RootSettingGo oSaved;
    oSaved.m_oCredits.m_rrCreditsText = qCTResourceRef<qCLocalText>("Texts"_qs, "Credits~LTK.xls"_qs);
    oSaved.m_oCredits.m_vpLines.AddParam(NewCreditsLine(oSaved.m_oCredits, "Title", "CREDITS_Title"));
    oSaved.m_oCredits.m_vpLines.AddParam(NewCreditsLine(oSaved.m_oCredits, "Name", "CREDITS_Name_12"));
    oSaved.m_sSpawnPointName = "SP_Village_End"_qs;
    std::string const sText = qTestSaveText(oSaved);
    std::string const sClass = "qCZ4RootSettingGo[267380179](1.1)";
    std::string const sName = "s|=SP_Village_End\n";
    ASSERT_NE(sText.find(sClass), std::string::npos) << sText;
    ASSERT_NE(sText.find(sName), std::string::npos) << sText;
    std::string const sMinor0 = qTestReplace(qTestReplace(sText, sClass, "qCZ4RootSettingGo[267380179](1.0)"), sName, "");

    struct
    {
        char const* m_szWhat;
        bool m_bBinary;
        std::string m_sText;
        char const* m_szName;   // null: the load fails
    } const aCases[] = {
        {"written and read back", false, sText, "SP_Village_End"},
        {"binary", true, "", "SP_Village_End"},
        {"binary of minor 0", true, "0", ""},
        {"minor 0 has no name", false, sMinor0, ""},
        {"cut in the credits", false, sText.substr(0, sText.find("CREDITS_Name_12")), nullptr},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        qCZ4RootSettingGo o;
        std::vector<unsigned char> const vBinary = c.m_sText.empty() ? qTestSaveBinary(oSaved) : MinorZeroBinary(oSaved);
        ASSERT_FALSE(c.m_bBinary && vBinary.empty());
        bool const bLoaded = c.m_bBinary ? qTestLoadBinary(vBinary, o) : qTestLoadText(c.m_sText, o);
        ASSERT_EQ(bLoaded, c.m_szName != nullptr) << c.m_sText;
        if (!bLoaded)
            continue;
        EXPECT_STREQ(o.GetSpawnPointName().m_sz, c.m_szName);
        EXPECT_TRUE(o.m_oCredits.m_rrCreditsText == oSaved.m_oCredits.m_rrCreditsText);
        ASSERT_EQ(o.m_oCredits.m_vpLines.GetLength(), 2u);
        EXPECT_STREQ(o.m_oCredits.m_vpLines[0]->m_sLineType.m_sz, "Title");
        EXPECT_STREQ(o.m_oCredits.m_vpLines[1]->m_oSentence.GetId().m_sz, "CREDITS_Name_12");
    }
    // Binary data cut anywhere in the name fails.
    std::vector<unsigned char> const vBinary = qTestSaveBinary(oSaved);
    for (size_t uCut = 1; uCut <= 4 + std::strlen("SP_Village_End"); ++uCut)
    {
        qCZ4RootSettingGo o;
        EXPECT_FALSE(qTestLoadBinary(std::vector<unsigned char>(vBinary.begin(), vBinary.end() - long(uCut)), o)) << uCut;
    }
}

TEST(qCZ4RootSettingGo, RegistersItsCreditsAndTellsTheTopmostRootStateAfterThem)
{
    qSEngineCallLog oLog;
    struct
    {
        char const* m_szWhat;
        bool m_bInGame;
        unsigned int m_uRoots;   // pushed, a plain state between each two
    } const aCases[] = {
        {"outside a game", false, 1},
        {"no root state on the stack", true, 0},
        {"one root state", true, 1},
        {"two root states: the topmost", true, 2},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        qCRecordingGame oGame(oLog, "G");
        std::vector<qCZ4RootGs*> vpRoots;
        for (unsigned int u = 0; u < c.m_uRoots; ++u)
        {
            if (u)
                oGame.GrabStack().Push(*qNewRecordingState(nullptr, "between"));
            vpRoots.push_back(qCTRegisterClass<qCZ4TestRootGs>::MetaClass()->CreateObjectPtrT<qCZ4TestRootGs>());
            oGame.GrabStack().Push(*vpRoots.back());
        }
        // A root state that is not on the stack is never told.
        qCZ4RootGs* const pAside = qCTRegisterClass<qCZ4TestRootGs>::MetaClass()->CreateObjectPtrT<qCZ4TestRootGs>();
        qCZ4RootGs const* const pTold = c.m_bInGame && !vpRoots.empty() ? vpRoots.back() : nullptr;

        qCZ4RootSettingGo o;
        o.SetGame(c.m_bInGame ? &oGame : nullptr);
        qCZ4NotingCreditsLine oLine;
        oLine.m_pWatched = pTold;
        o.m_oCredits.m_vpLines.AddParam(&oLine);
        o.OnGameRegister();
        o.OnPostGameRegister();
        EXPECT_TRUE(o.m_oCredits.m_bRegistered);
        for (qCZ4RootGs const* p : vpRoots)
            EXPECT_EQ(_qZ4HeldCredits(*p), p == pTold ? &o.m_oCredits : nullptr);
        EXPECT_EQ(_qZ4HeldCredits(*pAside), nullptr);
        if (pTold)
        {
            // Another object's unregistration leaves the registered one in place.
            qCZ4RootSettingGo oOther;
            oOther.SetGame(&oGame);
            oOther.OnGameUnregister();
            EXPECT_EQ(_qZ4HeldCredits(*pTold), &o.m_oCredits);
        }
        o.OnGameUnregister();
        EXPECT_FALSE(o.m_oCredits.m_bRegistered);
        for (qCZ4RootGs const* p : vpRoots)
            EXPECT_EQ(_qZ4HeldCredits(*p), nullptr);
        // The credits register before the root state is told and unregister after it lets go.
        std::vector<std::string> const vsExpected = {"register, root silent", "unregister, root silent"};
        EXPECT_EQ(oLine.m_vsLog, vsExpected);
        o.m_oCredits.m_vpLines.Clear();
        pAside->GetMetaClass()->DestroyObject(pAside);
    }
}
