// Test kit of the logic components: a probe component kind that logs the
// values it hears (connected at Link, so it hears the starting pass too), a
// one-entity world on the entity test scene, and helpers that name picked
// components. Everything logs into the entity test log.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/Engine/qRandomGameCall.h"
#include "Common/GameEntity/qGameEntity_testutil.h"

// "<component>.<value>" for the ids the logic components publish.
inline std::string qEntityLogicValueName(int a_iId)
{
    // The expected lines of the component tables contain these words, so renaming one changes what
    // those tables must say. An id not listed prints as its number, which keeps an unexpected
    // value recognisable in the log.
    switch (a_iId)
    {
    case 265454378: return "on";
    case 265454396: return "off";
    case 272303535: return "result";
    case 272303536: return "not";
    case 265455237: return "mixed";
    case 265454170: return "progress";
    case 265454179: return "loops";
    default: return std::to_string(a_iId);
    }
}

inline std::string qEntityLogicFormat(qCEntityValueUnion const& a_ro)
{
    // Only numbers go through this buffer. With %.4g a float takes at most 10 characters, as in
    // -1.234e+38, so a vector needs about 36. Four significant digits also hide small rounding
    // noise: 0.333333 logs as 0.3333.
    char ac[96];
    switch (a_ro.m_eType)
    {
    case qCEntityValueUnion::Float: std::snprintf(ac, sizeof(ac), "%.4g", static_cast<double>(a_ro.m_fValue)); break;
    case qCEntityValueUnion::Int: std::snprintf(ac, sizeof(ac), "%d", a_ro.m_iValue); break;
    case qCEntityValueUnion::Bool: return a_ro.m_bValue ? "true" : "false";
    case qCEntityValueUnion::Vec3:
        std::snprintf(ac, sizeof(ac), "(%.4g, %.4g, %.4g)", static_cast<double>(a_ro.m_v3Value.m_fX),
                      static_cast<double>(a_ro.m_v3Value.m_fY), static_cast<double>(a_ro.m_v3Value.m_fZ));
        break;
    // Returned directly and not through the buffer, so a long string is not cut. The quotes make
    // an empty string visible in the log.
    case qCEntityValueUnion::String: return std::string("'") + a_ro.m_sValue.m_sz + "'";
    case qCEntityValueUnion::Ptr: return "ptr";
    default: return "?";
    }
    return ac;
}

// Listens to the values its pickers name and logs "<cpnt>.<value>=<v>".
class qCEntityLogicProbeSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityLogicProbeSettings, qIEntityCpntSettings, 929810)
    static void StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetVersion(qMakeClassVersion(1, 0)); }
    unsigned int GetClassId() const override { return c_uClassId; }

    qIEntityCpnt* NewCpnt() const override;
    bool Serialize(qISerializer& a_roSerializer) override
    {
        // The base part is stored first, and the && stops before the values are touched if it
        // fails.
        return qIEntityCpntSettings::Serialize(a_roSerializer)
               && qSTSerialize<qCTVector<qCEntityCpntValuePicker>>::Serialize(a_roSerializer, m_vValues, "");
    }
    // Has to be called before the entity is spawned, because the probe reads this list when it
    // links. Naming the same value twice gives two taps and so two log lines per change.
    void Listen(char const* a_szCpnt, int a_iId)
    {
        qCEntityCpntValuePicker& ro = m_vValues.Add();
        ro.m_oCpntId.SetName(qCTStr<char>(a_szCpnt));
        ro.m_iValueId = a_iId;
    }

    qCTVector<qCEntityCpntValuePicker> m_vValues;
};

class qCEntityLogicProbe : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityLogicProbe, qIEntityCpnt, 929811)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    // One listener with its label. The callback receives just the new value, so the name of its
    // source has to be kept beside the listener.
    struct Tap
    {
        std::string m_sLabel;
        qCEntityCpntValueListener m_oListener;
        void On(qCEntityValueUnion const& a_ro) { g_vsEntityTestLog.push_back(m_sLabel + "=" + qEntityLogicFormat(a_ro)); }
    };

    // Keeps a reference to the settings instead of a copy, so they must outlive the probe.
    explicit qCEntityLogicProbe(qCEntityLogicProbeSettings const& a_ro) : qIEntityCpnt(a_ro), m_roProbe(a_ro) {}
    void Link() override
    {
        qIEntityCpnt::Link();
        for (unsigned int u = 0; u < m_roProbe.m_vValues.GetLength(); ++u)
        {
            qCEntityCpntValuePicker const& ro = m_roProbe.m_vValues[u];
            // Each tap has its own heap block because the callback below stores its address. When
            // the vector grows it moves the pointers and leaves the taps where they are.
            m_vTaps.push_back(std::make_unique<Tap>());
            Tap& roTap = *m_vTaps.back();
            roTap.m_sLabel = std::string(ro.m_oCpntId.m_sName.m_sz) + "." + qEntityLogicValueName(ro.m_iValueId);
            // The callback is set before Init connects the listener, so a value reported while
            // connecting is logged too.
            roTap.m_oListener.m_oOnChange = qCTCall1<qCEntityValueUnion const&>(&roTap, &Tap::On);
            roTap.m_oListener.Init(*m_pEntity, ro);
        }
    }
    void Unlink() override
    {
        // Undoes Link in reverse: the listeners go first, while the base class is still linked,
        // and the base is unlinked last.
        m_vTaps.clear();
        qIEntityCpnt::Unlink();
    }

    qCEntityLogicProbeSettings const& m_roProbe;
    std::vector<std::unique_ptr<Tap>> m_vTaps;
};

// Defined down here because creating the probe needs its complete class, which is declared after
// the settings.
inline qIEntityCpnt* qCEntityLogicProbeSettings::NewCpnt() const { return new qCEntityLogicProbe(*this); }

qIMPLEMENT_CLASS(qCEntityLogicProbeSettings);
qIMPLEMENT_CLASS(qCEntityLogicProbe);

template <class T>
T* qEntityLogicAdd(qCEntitySettings& a_ro, char const* a_szName)
{
    T* const p = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
    // A null name leaves the id as the constructor set it, for tests that need an unnamed
    // component. The returned pointer is for filling in further fields; callers do not free it.
    if (a_szName)
        p->m_oCpntId.SetName(qCTStr<char>(a_szName));
    a_ro.m_vpCpntSettings.AddParam(p);
    return p;
}

inline void qEntityLogicPick(qCEntityCpntPicker& a_ro, char const* a_szName) { a_ro.m_oCpntName.SetName(qCTStr<char>(a_szName)); }

// Appends to whatever the list already holds. An empty name still adds a picker, which is how a
// gap in a list is written.
inline void qEntityLogicPick(qCTVector<qCEntityCpntPicker>& a_rv, std::vector<char const*> const& a_vNames)
{
    for (char const* sz : a_vNames)
        qEntityLogicPick(a_rv.Add(), sz);
}

inline void qEntityLogicPick(qCEntityCpntValuePicker& a_ro, char const* a_szCpnt, int a_iId)
{
    a_ro.m_oCpntId.SetName(qCTStr<char>(a_szCpnt));
    a_ro.m_iValueId = a_iId;
}

// One settings object "E" in the entity test scene; Start registers it and
// spawns one entity. Named events of the entity are logged as "event <name>".
class qCEntityLogicWorld
{
public:
    // The log is global, so it is emptied here to keep lines from an earlier test, or from setting
    // up the scene, out of this one.
    qCEntityLogicWorld() : m_roGo(m_oScene.AddSettingsGo("E")) { g_vsEntityTestLog.clear(); }

    qCEntitySettings& Settings() { return m_roGo.GrabEntitySettings(); }
    template <class T>
    T* Add(char const* a_szName) { return qEntityLogicAdd<T>(Settings(), a_szName); }
    qCEntityTestRecorderSettings* Rec(char const* a_szName, bool a_bAuto = false)
    {
        return qEntityTestAddRecorder(Settings(), a_szName, a_bAuto);
    }
    // Created on first use and then shared, so all values listened to hang on one probe. Its place
    // among the components is therefore set by the first call to Listen or Probe.
    qCEntityLogicProbeSettings* Probe()
    {
        if (!m_pProbe)
            m_pProbe = Add<qCEntityLogicProbeSettings>("Probe");
        return m_pProbe;
    }
    void Listen(char const* a_szCpnt, int a_iId) { Probe()->Listen(a_szCpnt, a_iId); }
    // Settings must be complete and registered before the spawn. The event handler can be attached
    // only once the entity exists, so named events raised during the spawn are not logged. Cpnt,
    // RecCpnt, On and Off need this call first, since m_pEntity is null until then.
    qCEntity& Start()
    {
        m_oScene.RegisterAll();
        m_pEntity = m_oScene.Spawn(Settings(), m_oSpawnData);
        m_pEntity->m_oNamedEventSignal.Add(this, &qCEntityLogicWorld::_OnEvent);
        return *m_pEntity;
    }
    qIEntityCpnt* Cpnt(char const* a_szName)
    {
        return m_pEntity->FindFirstEntityCpntT<qIEntityCpnt>(qCHashId(qCTStr<char>(a_szName), 0), false);
    }
    template <class T>
    T* CpntT(char const* a_szName)
    {
        return m_pEntity->FindFirstEntityCpntT<T>(qCHashId(qCTStr<char>(a_szName), 0), false);
    }
    qCEntityTestRecorder* RecCpnt(char const* a_szName) { return qEntityTestCpnt(*m_pEntity, a_szName); }
    void On(char const* a_szName) { qIEntityCpnt::SafeActivate(Cpnt(a_szName)); }
    void Off(char const* a_szName) { qIEntityCpnt::SafeDeactivate(Cpnt(a_szName)); }
    void Frame(float a_fDelta) { m_oScene.Frame(a_fDelta); }
    // The log without the recorders' life lines (init, link, unlink, destroy).
    static std::vector<std::string> Take()
    {
        std::vector<std::string> v;
        // rfind with position 0 tests for a prefix, so a line that merely contains one of these
        // words further on is kept.
        for (std::string const& s : qEntityTestTakeLog())
            if (s.rfind("init ", 0) != 0 && s.rfind("link ", 0) != 0 && s.rfind("unlink ", 0) != 0 && s.rfind("destroy ", 0) != 0)
                v.push_back(s);
        return v;
    }

    // Must stay declared above m_roGo: members are initialised in this order, and the constructor
    // takes that reference from the scene.
    qCEntityTestScene m_oScene;
    qCEntitySettingsGo& m_roGo;
    qCEntitySpawnData m_oSpawnData;
    qCEntity* m_pEntity = nullptr;
    qCEntityLogicProbeSettings* m_pProbe = nullptr;

private:
    void _OnEvent(qCGameNamedEvent const& a_ro) { g_vsEntityTestLog.push_back(std::string("event ") + a_ro.m_oName.m_sName.m_sz); }
};

// One row of a component's table: the world built, the entity spawned, the
// actions run; the log holds the spawn's lines, then "|", then the actions'.
struct qSEntityLogicCase
{
    char const* m_szName;
    std::function<void(qCEntityLogicWorld&)> m_fBuild;
    std::function<void(qCEntityLogicWorld&)> m_fAct;
    std::vector<std::string> m_vExpected;
};

inline void qEntityLogicRun(qSEntityLogicCase const& a_ro)
{
    qCEntityLogicWorld oWorld;
    // The build step is required, as calling an empty std::function throws; the action step may be
    // left out.
    a_ro.m_fBuild(oWorld);
    oWorld.Start();
    g_vsEntityTestLog.push_back("|");
    if (a_ro.m_fAct)
        a_ro.m_fAct(oWorld);
    // Compared while the world is still alive, so lines logged as it is torn down do not count.
    // The "|" is present even when nothing else happened, so a silent case expects just that.
    EXPECT_EQ(oWorld.Take(), a_ro.m_vExpected) << a_ro.m_szName;
}

// Scripts the game's rand seam while it lives: the values in turn, the last
// one again once they run out.
struct qSEntityLogicScriptedRand
{
    // The old function is saved before the body replaces it, and the destructor puts it back.
    // Values and position are shared statics, so use one of these at a time: a nested one would
    // overwrite the outer script.
    explicit qSEntityLogicScriptedRand(std::vector<int> a_v) : m_pfOld(g_pfGameCallRand)
    {
        Values() = std::move(a_v);
        Next() = 0;
        g_pfGameCallRand = &Draw;
    }
    ~qSEntityLogicScriptedRand() { g_pfGameCallRand = m_pfOld; }
    // Static because the seam is a plain function pointer and Draw has no object to read from.
    static std::vector<int>& Values()
    {
        static std::vector<int> s_v;
        return s_v;
    }
    static std::size_t& Next()
    {
        static std::size_t s_u = 0;
        return s_u;
    }
    static int Draw()
    {
        std::vector<int> const& v = Values();
        // With {3, 7} the draws are 3, 7, 7, 7 and so on, since the position stops at the size and
        // the last value is then repeated. An empty script gives 0.
        return v.empty() ? 0 : v[Next() < v.size() ? Next()++ : v.size() - 1];
    }
    int (*m_pfOld)();
};
