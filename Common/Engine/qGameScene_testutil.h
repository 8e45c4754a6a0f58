// Test help for the scene, the streamer and game saves: object kinds and
// contexts that write every call they receive into one log, and text levels
// with identifiers and links written into a temporary archive "Levels".
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameLevelLinks.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGoGraph.h"
#include "Common/Input/qInputModule.h"
#include "Common/Resource/qGameLevelIdentifier.h"
#include "Common/Resource/qResource_testutil.h"

// Records the lifecycle calls of test objects, contexts and scenes as strings in one shared list,
// so a test can compare the order across all of them as text. SceneTestAdd builds the objects,
// both for levels in memory and for those qCSceneTestArchive saves to disk, while SceneTestKeys
// stands in for the keyboard. The list is one inline variable for the whole program and nothing
// here empties it, so a test clears it before it relies on the contents.
inline std::vector<std::string> g_vsSceneTestLog;

inline void SceneTestLog(char const* a_szWhat, qCTStr<char> const& a_rsName)
{
    // A name without text has a null pointer, which std::string must not be given; it is logged as
    // the label and a space.
    g_vsSceneTestLog.push_back(std::string(a_szWhat) + " " + std::string(a_rsName.m_sz ? a_rsName.m_sz : ""));
}

// An object kind that logs its lifecycle; names starting with 'U' are updatable.
class qCSceneTestGo : public qCGameObject
{
    qDECLARE_CLASS(qCSceneTestGo, qCGameObject, 920681)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    // The line is written before the base call, here and in the other hooks, so anything the base
    // call sets off is logged after it.
    void OnGameRegister() override { SceneTestLog("reg", GetGoName()), qCGameObject::OnGameRegister(); }
    void OnPostGameRegister() override
    {
        SceneTestLog("post", GetGoName());
        qCGameObject::OnPostGameRegister();
        // Asked after the base call. "retarget" appears only if the pointer reports a change, so
        // objects without a target log just "post".
        if (m_oTarget.SceneChanged())
            SceneTestLog("retarget", GetGoName());
    }
    void OnGameUnregister() override { SceneTestLog("unreg", GetGoName()), qCGameObject::OnGameUnregister(); }
    void GameStart() override { SceneTestLog("start", GetGoName()), qCGameObject::GameStart(); }
    void GameStop() override { SceneTestLog("stop", GetGoName()), qCGameObject::GameStop(); }
    void GameReinit() override { SceneTestLog("reinit", GetGoName()), qCGameObject::GameReinit(); }
    // The hook runs last, when the update is already logged, so objects it adds show up after this
    // line. It may clear m_pOnUpdate, which is not read again here.
    void GameUpdate(qSTime const& a_rTime) override
    {
        SceneTestLog("update", GetGoName());
        m_fLastDelta = a_rTime.m_fDelta;
        if (m_pOnUpdate)
            m_pOnUpdate(*this);
    }
    // The length is tested first, so an unnamed object is not updatable and its text is not read.
    // The answer depends on the name at the time of asking.
    bool IsGameUpdatable() const override { return GetGoName().GetLength() && GetGoName().m_sz[0] == 'U'; }
    qCVec3 GetPos() const override { return m_vPos; }
    void OnMessage(qCNativeUnion const&) { SceneTestLog("message", GetGoName()); }

    qCVec3 m_vPos = qCVec3::Null;
    // Stays at -1 until the first update, a value no test frame uses as its delta.
    float m_fLastDelta = -1.0f;
    void (*m_pOnUpdate)(qCSceneTestGo&) = nullptr;
    qCTGoPtr<qCGameObject> m_oTarget{this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Scene};
};


// Answers the class id of objects that hold a level of their own; its own
// class is registered under another id.
class qCSceneTestMultiGo : public qCSceneTestGo
{
    qDECLARE_CLASS(qCSceneTestMultiGo, qCSceneTestGo, 920682)
    static void StaticConstructor(qCMetaClass&) {}
    // Only this answer differs from the base kind; the logging is inherited. It is what makes the
    // scene register the object ahead of others in its level.
    unsigned int GetClassId() const override { return 5720; }
};


class qCSceneTestContext : public qIGameSceneContext
{
public:
    // The name ends each line, such as "prestart A", and so tells several contexts of one scene
    // apart.
    explicit qCSceneTestContext(char const* a_szName) : m_sName(a_szName) {}
    void PreGameStart() override { _Log("prestart"); }
    void PostGameStart() override { _Log("poststart"); }
    void PreGameUpdate(qSTime const&) override { _Log("preupdate"); }
    void PostGameUpdate(qSTime const&) override { _Log("postupdate"); }
    void PreGameStop() override { _Log("prestop"); }
    void PostGameStop() override { _Log("poststop"); }

private:
    void _Log(char const* a_szWhat) { g_vsSceneTestLog.push_back(std::string(a_szWhat) + " " + m_sName); }
    std::string m_sName;
};

// A scene that logs its hooks.
class qCSceneTestScene : public qCGameScene
{
public:
    // Logged before the base call, so "scene start" stands ahead of the context and object lines
    // that call produces.
    void GameStart() override { g_vsSceneTestLog.push_back("scene start"), qCGameScene::GameStart(); }
    void GameStop() override { g_vsSceneTestLog.push_back("scene stop"), qCGameScene::GameStop(); }
    // Only logs; the base version is not called.
    void SaveLoaded() override { g_vsSceneTestLog.push_back("scene saveloaded"); }
};

inline qCSceneTestGo* SceneTestAdd(qCGameLevel& a_roLevel, char const* a_szName, bool a_bMulti = false)
{
    qCSceneTestGo* const p = a_bMulti ? static_cast<qCSceneTestGo*>(q2dGraphCreate<qCSceneTestMultiGo>())
                                      : q2dGraphCreate<qCSceneTestGo>();
    // The name has to be set before the add. In a level that is already in a started scene, the
    // add registers and starts the object at once, which logs the name and uses its first letter
    // to decide whether it is updatable.
    p->SetGoName(qCTStr<char>(a_szName));
    a_roLevel.AddGameObject(*p);
    return p;
}

// Takes the bare level name: "Forest" becomes "Forest.level.ot" in the archive "Levels".
inline qCResourceRef SceneTestRef(std::string const& a_sName)
{
    return qCResourceRef("Levels"_qs, qCTStr<char>((a_sName + ".level.ot").c_str()), nullptr);
}

// Describes one level file. Siblings and dependencies are bare level names like m_sName, without
// the ending.
struct qSSceneTestLevel
{
    std::string m_sName;
    std::string m_sShortId;
    std::vector<std::string> m_vsObjects;
    std::vector<std::string> m_vsSiblings;
    std::vector<std::string> m_vsDependencies;
};

// The levels of a test, written as text level files with identifier and
// links; missing names in the links stay missing on disk.
class qCSceneTestArchive
{
public:
    // The order matters: the folder has to exist before levels are saved into it, and the levels
    // and settings file are on disk before the managers start on the tree.
    explicit qCSceneTestArchive(std::vector<qSSceneTestLevel> const& a_rvLevels)
    {
        m_oTree.AddFolder("Levels");
        for (qSSceneTestLevel const& ro : a_rvLevels)
            Write(ro);
        m_oTree.Write(m_oTree / "EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        g_oArchiveManager.Init(qCTStr<char>(m_oTree.Path()));
        qStartLibrariesOnTree(m_oTree);
    }
    // Shuts down in the reverse order of the start. m_oTree is a member and is destroyed after
    // this body, so it outlives both managers.
    ~qCSceneTestArchive()
    {
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }
    // Public, so a test can also write a level after the archive is up. The ASSERT at the end
    // leaves only this method; the constructor would go on with the next level.
    void Write(qSSceneTestLevel const& a_ro)
    {
        qCGameLevel oLevel;
        qCGameLevelIdentifier oId;
        qCGameLevelLinks oLinks;
        for (std::string const& s : a_ro.m_vsObjects)
            SceneTestAdd(oLevel, s.c_str());
        oId.m_oIdentifier.m_oRef = SceneTestRef(a_ro.m_sName);
        // Every level gets the same value here; the reference and the short id tell them apart.
        oId.m_oIdentifier.m_oId.m_u32Val1 = 1;
        oId.m_sLevelShortId = qCTStr<char>(a_ro.m_sShortId.c_str());
        // Only references are stored, with no check that the named level is among those written.
        for (std::string const& s : a_ro.m_vsSiblings)
            oLinks.m_vSiblings.Add().m_oRef = SceneTestRef(s);
        for (std::string const& s : a_ro.m_vsDependencies)
            oLinks.m_vDependencies.Add().m_oRef = SceneTestRef(s);
        // Has to agree with the name SceneTestRef builds, or the links would not lead to this
        // file.
        std::string const sPath = m_oTree / ("Levels/" + a_ro.m_sName + ".level.ot");
        ASSERT_TRUE(oLevel.SaveToTextFile(qCTStr<char>(sPath.c_str()), false, &oId, &oLinks));
    }
    qCTestResourceTree m_oTree;
};

// Holds a key state as the input module's update would see it, then runs
// the module's key actions for the frame.
inline void SceneTestKeys(std::vector<uint32_t> const& a_vuHeld, qSTime const& a_rTime)
{
    // Only these five keys are handled; any other key in a_vuHeld is ignored.
    for (uint32_t k : {uint32_t(qSInputKey::KEY_Shift), uint32_t(qSInputKey::KEY_Ctrl), uint32_t(qSInputKey::KEY_Alt),
                       uint32_t(qSInputKey::KEY_P), uint32_t(qSInputKey::KEY_F)})
    {
        bool bDown = false;
        for (uint32_t h : a_vuHeld)
            bDown = bDown || h == k;
        // Keys that are not held are updated as well, so leaving a key out of the next call
        // releases it. Listing it again keeps it held, which is no new stroke.
        g_aInputKeyStates[k].Update(a_rTime, bDown);
    }
    // Built from the states just updated and before the actions run; otherwise an action would be
    // checked against the modifiers of the previous frame.
    g_oInputCurrentKeyModifier = qCInputKeyModifierFlags(g_aInputKeyStates[qSInputKey::KEY_Shift].IsHeld(),
                                                         g_aInputKeyStates[qSInputKey::KEY_Ctrl].IsHeld(),
                                                         g_aInputKeyStates[qSInputKey::KEY_Alt].IsHeld());
    for (qCInputKeyAction* p = qCInputModule::GetKeyActions().GetFirst(); !qCInputModule::GetKeyActions().IsEnd(p);
         p = p->GetNext())
        p->Update(a_rTime);
}
