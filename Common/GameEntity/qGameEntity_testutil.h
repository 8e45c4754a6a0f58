// Test kit of the entity system: a scene with an entity scene context that
// registers settings game objects the way a level does; a recorder component
// kind that logs its life, activations, received values and phase updates
// (with times) into one log; and a publisher kind with a settable value.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Common/Engine/qGameLevel.h"
#include "Common/Kernel/qAssertion.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Engine/qGameScene.h"
#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qEntitySceneContext.h"
#include "Common/GameEntity/qGameEntityCommon.h"
#include "Common/Serialization/qSerializer.h"

// Runs entities in a small scene and records what their components do as lines of text, so that a
// test can compare the order of events. A test adds settings objects with recorders or publishers
// to a qCEntityTestScene, calls RegisterAll, spawns an entity, steps it with Frame and reads the
// lines with qEntityTestTakeLog. The recorders share this one log, so lines that a test does not
// take are still there for the next one. qCEntityReflectionStartUp must have run before a scene is
// made, since the scene creates its objects through meta classes.
inline std::vector<std::string> g_vsEntityTestLog;

// Swaps the log with an empty vector, so the caller gets the lines so far and a second call
// returns only what was logged in between.
inline std::vector<std::string> qEntityTestTakeLog()
{
    std::vector<std::string> v;
    v.swap(g_vsEntityTestLog);
    return v;
}

// Settings of the recorder: which phases it joins and with which priority.
class qCEntityTestRecorderSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityTestRecorderSettings, qIEntityCpntSettings, 920960)
    static void StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetVersion(qMakeClassVersion(1, 0)); }
    unsigned int GetClassId() const override { return c_uClassId; }

    // Defined further down, because creating the recorder needs its complete class.
    qIEntityCpnt* NewCpnt() const override;
    bool Serialize(qISerializer& a_roSerializer) override
    {
        // The order of these calls is the stored order. The chain stops at the first failure, and
        // the fields after it are then not touched.
        return qIEntityCpntSettings::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_iPhases, "")
               && a_roSerializer.Serialize(m_iPriority, "") && a_roSerializer.Serialize(m_oListened, "");
    }

    // For example, 5 (bits 0 and 2) joins the pre and post updates but not the step.
    int m_iPhases = 0;                          // bit 0 pre, bit 1 step, bit 2 post
    int m_iPriority = 0;
    qCEntityCpntValuePicker m_oListened;        // a value it logs when received
};

class qCEntityTestRecorder : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityTestRecorder, qIEntityCpnt, 920961)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    // Keeps a reference to the settings, not a copy, so they must outlive the component.
    explicit qCEntityTestRecorder(qCEntityTestRecorderSettings const& a_ro) : qIEntityCpnt(a_ro), m_roRecSettings(a_ro) {}

    std::string Name() const { return m_sCpntName.GetLength() ? std::string(m_sCpntName.m_sz) : std::string("?"); }
    // The name comes last, as in "on Lock"; a component without a name is logged as "on ?".
    void Log(std::string const& a_s) { g_vsEntityTestLog.push_back(a_s + " " + Name()); }
    void Init(qCEntity& a_ro) override
    {
        // Set-up steps call the base first and log afterwards; Unlink and Destroy log first, while
        // the base part is still in place.
        qIEntityCpnt::Init(a_ro);
        Log("init");
    }
    void Link() override
    {
        qIEntityCpnt::Link();
        // The callback is set before Init, so a value delivered during Init would already reach
        // OnValue and be logged ahead of "link".
        m_oListener.m_oOnChange = qCTCall1<qCEntityValueUnion const&>(this, &qCEntityTestRecorder::OnValue);
        m_oListener.Init(*m_pEntity, m_roRecSettings.m_oListened);
        Log("link");
    }
    void Unlink() override
    {
        Log("unlink");
        // Undoes Link in reverse: the listener goes before the base unlinks.
        m_oListener.Destroy();
        qIEntityCpnt::Unlink();
    }
    void Destroy() override
    {
        Log("destroy");
        qIEntityCpnt::Destroy();
    }
    // The order is fixed: log line, AutoDeactivate for a one-shot, the test's hook, then the
    // phases. The hook therefore runs before this recorder is connected to any update.
    void InternActivate() override
    {
        Log("on");
        if (m_bOneShot)
            AutoDeactivate();
        if (m_fOnActivate)
            m_fOnActivate(*this);
        _Join(true);
    }
    void InternDeactivate() override
    {
        Log("off");
        if (m_fOnDeactivate)
            m_fOnDeactivate(*this);
        _Join(false);
    }
    // Only bools are spelled out, as in "value true Lock"; other types are logged as "value ?".
    void OnValue(qCEntityValueUnion const& a_ro)
    {
        Log(std::string("value ") + (a_ro.m_eType == qCEntityValueUnion::Bool ? (a_ro.m_bValue ? "true" : "false") : "?"));
    }
    // Writes delta@time with four significant digits, so a delta of 1/60 at time 1 gives "step
    // 0.01667@1 Lock". Tests must expect the rounded text. The update hook runs after the line is
    // logged.
    void LogTime(char const* a_sz, qSTime const& a_ro)
    {
        char ac[64];
        std::snprintf(ac, sizeof(ac), "%s %.4g@%.4g", a_sz, static_cast<double>(a_ro.m_fDelta), static_cast<double>(a_ro.m_fTime));
        Log(ac);
        if (m_fOnUpdate)
            m_fOnUpdate(*this);
    }
    void PreUpdate(qSTime const& a_ro) override { LogTime("pre", a_ro); }
    void StepUpdate(qSTime const& a_ro) override { LogTime("step", a_ro); }
    void PostUpdate(qSTime const& a_ro) override { LogTime("post", a_ro); }

    qCEntityTestRecorderSettings const& m_roRecSettings;
    qCEntityCpntValueListener m_oListener;
    bool m_bOneShot = false;
    // The hooks are optional and are tested before use, since calling an empty std::function
    // throws.
    std::function<void(qCEntityTestRecorder&)> m_fOnActivate;
    std::function<void(qCEntityTestRecorder&)> m_fOnDeactivate;
    std::function<void(qCEntityTestRecorder&)> m_fOnUpdate;

private:
    // Active recorders run in the phases their settings name.
    void _Join(bool a_bJoin)
    {
        // Connecting and disconnecting both read the settings at the time of the call. Phases and
        // priority must not change while the recorder is active, or it would disconnect with other
        // values than it connected with.
        int const iPhases = m_roRecSettings.m_iPhases, iPriority = m_roRecSettings.m_iPriority;
        if (iPhases & 1)
            a_bJoin ? ConnectToPreUpdate(iPriority) : DisconnectToPreUpdate(iPriority);
        if (iPhases & 2)
            a_bJoin ? ConnectToStepUpdate(iPriority) : DisconnectToStepUpdate(iPriority);
        if (iPhases & 4)
            a_bJoin ? ConnectToPostUpdate(iPriority) : DisconnectToPostUpdate(iPriority);
    }
};

inline qIEntityCpnt* qCEntityTestRecorderSettings::NewCpnt() const { return new qCEntityTestRecorder(*this); }

// A publisher: value id 1 is its settable value.
class qCEntityTestPublisherSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityTestPublisherSettings, qIEntityCpntSettings, 920962)
    static void StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetVersion(qMakeClassVersion(1, 0)); }
    unsigned int GetClassId() const override { return c_uClassId; }
    qIEntityCpnt* NewCpnt() const override;
};

class qCEntityTestPublisher : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityTestPublisher, qIEntityCpnt, 920963)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    static constexpr int c_iValueId = 1;

    explicit qCEntityTestPublisher(qCEntityTestPublisherSettings const& a_ro) : qIEntityCpnt(a_ro) {}
    tEntityValueSignal* GrabValueSignal(int a_iId) override
    {
        // Id 1 gives the publisher's own signal; other ids are left to the base.
        return a_iId == c_iValueId ? &m_oValueSignal : qIEntityCpnt::GrabValueSignal(a_iId);
    }
    void Publish(qCEntityValueUnion const& a_ro) { m_oValueSignal.Call(a_ro); }

    tEntityValueSignal m_oValueSignal;
};

inline qIEntityCpnt* qCEntityTestPublisherSettings::NewCpnt() const { return new qCEntityTestPublisher(*this); }

// A named recorder settings object for hand-built entity settings.
inline qCEntityTestRecorderSettings* qEntityTestAddRecorder(qCEntitySettings& a_ro, char const* a_szName, bool a_bAuto = false,
                                                           int a_iPhases = 0, int a_iPriority = 0)
{
    // The settings join a_ro's list and are returned so that a test can set more, such as
    // m_oListened. Without a name the component id stays as created.
    qCEntityTestRecorderSettings* const p =
        qCTRegisterClass<qCEntityTestRecorderSettings>::MetaClass()->CreateObjectPtrT<qCEntityTestRecorderSettings>();
    if (a_szName)
        p->m_oCpntId.SetName(qCTStr<char>(a_szName));
    p->m_bAutoActivate = a_bAuto;
    p->m_iPhases = a_iPhases;
    p->m_iPriority = a_iPriority;
    a_ro.m_vpCpntSettings.AddParam(p);
    return p;
}

// A scene with an entity context; settings game objects join it in one level.
class qCEntityTestScene : public qCGameScene
{
public:
    qCEntityTestScene()
    {
        // The context is created and added to the scene before PreGameStart is called on it.
        m_pContext = qCTRegisterClass<qCEntitySceneContext>::MetaClass()->CreateObjectPtrT<qCEntitySceneContext>();
        AddSceneContext(*m_pContext);
        m_pContext->PreGameStart();
    }
    ~qCEntityTestScene() override
    {
        // Tear-down mirrors set-up: the game stops, the levels leave, the context goes last. The
        // levels are members and die before the qCGameScene base, so they are removed while they
        // still exist.
        m_pContext->PostGameStop();
        RemoveLevel(m_oLevel2);
        RemoveLevel(m_oLevel);
        DestroySceneContext(*m_pContext);
    }
    // In the second level when asked: it registers later, by RegisterSecondLevel.
    qCEntitySettingsGo& AddSettingsGo(char const* a_szName, bool a_bSecondLevel = false)
    {
        // The object only joins the level here; its registration comes with RegisterAll or
        // RegisterSecondLevel.
        qCEntitySettingsGo* const p = qCTRegisterClass<qCEntitySettingsGo>::MetaClass()->CreateObjectPtrT<qCEntitySettingsGo>();
        p->SetGoName(qCTStr<char>(a_szName));
        (a_bSecondLevel ? m_oLevel2 : m_oLevel).AddGameObject(*p);
        return *p;
    }
    // In the level's context, or the scene's (which post-registration re-resolves).
    static void AddParent(qCEntitySettingsGo& a_roGo, char const* a_szParent, bool a_bSceneContext = false)
    {
        // The target name is the context prefix followed by the parent's name. The parent need not
        // exist yet when this is called.
        qCEntitySettingsGoPtr* const p = qCTRegisterClass<qCEntitySettingsGoPtr>::MetaClass()->CreateObjectPtrT<qCEntitySettingsGoPtr>();
        std::string const s =
            std::string((a_bSceneContext ? qIGoPtrOwner::ContextSceneColon : qIGoPtrOwner::ContextLevelColon).m_sz) + a_szParent;
        p->m_oGoPtr.SetTargetName(qCTStr<char>(s.c_str()));
        a_roGo.GrabEntitySettings().m_vpParents.AddParam(p);
    }
    // The level's registration and post-registration, as when it streams in.
    void RegisterAll() { AddLevel(m_oLevel, true); }
    void RegisterSecondLevel() { AddLevel(m_oLevel2, true); }
    qCEntity* Spawn(qCEntitySettings& a_roSettings, qCEntitySpawnData const& a_roData)
    {
        // The context creates the entity from the settings, then its spawner receives it together
        // with the spawn data.
        qCEntity* const p = m_pContext->CreateNewEntity(a_roSettings);
        m_pContext->GrabSpawner().AddSpawnableObject(*p, a_roData);
        return p;
    }
    void Frame(float a_fDelta)
    {
        // Only the delta is filled in; the other fields of t keep their initial values.
        qSTime t;
        t.m_fDelta = a_fDelta;
        _GameUpdate(t);
    }

    qCEntitySceneContext* m_pContext;
    qCGameLevel m_oLevel;
    qCGameLevel m_oLevel2;
};

// Classes are built at start-up, as the program builds them.
class qCEntityReflectionStartUp : public testing::Environment
{
public:
    void SetUp() override
    {
        // Sorting comes before invoking. TearDown uses the same range, 3700 to 7000, so that it
        // covers the functions started here; change both together.
        qCGlobalFunction::Sort();
        qCGlobalFunction::InvokeAll(true, 3700, 7000);
    }
    void TearDown() override { qCGlobalFunction::InvokeAll(false, 3700, 7000); }
};

inline unsigned int g_uEntityTestWarnings = 0;
inline bool qEntityTestCountWarning(qCAssertParam const&)
{
    ++g_uEntityTestWarnings;
    return true;
}

// Counts the warnings raised while it lives, instead of reporting them.
struct qSEntityTestWarnings
{
    // The old function is read before the new one is set, so the destructor can put it back. The
    // counter starts at zero with each new object, also a nested one, and can still be read after
    // the object is gone.
    qSEntityTestWarnings() : m_pfOld(qAssertion::GetFailureFunction())
    {
        qAssertion::SetFailureFunction(&qEntityTestCountWarning);
        g_uEntityTestWarnings = 0;
    }
    ~qSEntityTestWarnings() { qAssertion::SetFailureFunction(m_pfOld); }
    qAssertion::tFailurePf m_pfOld;
};

inline qCEntityTestRecorder* qEntityTestCpnt(qCEntity& a_ro, char const* a_szName)
{
    // The id is built from the name, so a_szName must be the one given to qEntityTestAddRecorder.
    return a_ro.FindFirstEntityCpntT<qCEntityTestRecorder>(qCHashId(qCTStr<char>(a_szName), 0), false);
}
