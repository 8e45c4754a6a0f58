// The root settings object: its stored form and its registration with the
// credits and the root state.
#include "bridge/qCZ4RootSettingGo.h"

#include "Common/Engine/qGame.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qSerializer.h"
#include "bridge/qCZ4RootGs.h"

// Carries the credits and the spawn point name through saving and loading, and lends the object to
// the topmost root state for as long as it is registered. No pointer to that state is kept:
// registration and unregistration each search the game's stack anew. Outside a game, or with no
// root state pushed, only the credits and the base class are served.
qIMPLEMENT_CLASS(qCZ4RootSettingGo);

void qCZ4RootSettingGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb Root Settings"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uCurrentMinor));
}

bool qCZ4RootSettingGo::Serialize(qISerializer& a_roSerializer)
{
    if (!qIImmaterialGo::Serialize(a_roSerializer) ||
        !a_roSerializer.Serialize(static_cast<qISerializable&>(m_oCredits), ""))
        return false;
    // Data of 1.0 gives uMinor 0 and returns true without reading a name; 1.1 data fails the load
    // if the name cannot be read.
    unsigned int const uMinor =
        a_roSerializer.IsSaving() ? c_uCurrentMinor : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    return uMinor < 1 || a_roSerializer.Serialize(m_sSpawnPointName, "");
}

void qCZ4RootSettingGo::OnGameRegister()
{
    qIImmaterialGo::OnGameRegister();
    qCZ4RootGs* const pRoot = _FindRootGs();
    m_oCredits.OnGameRegister();
    if (pRoot)
        pRoot->RegisterRootSettingsGo(*this);
}

void qCZ4RootSettingGo::OnPostGameRegister()
{
    qIImmaterialGo::OnPostGameRegister();
    m_oCredits.OnPostGameRegister();
}

void qCZ4RootSettingGo::OnGameUnregister()
{
    if (qCZ4RootGs* const pRoot = _FindRootGs())
        pRoot->UnregisterRootSettingsGo(*this);
    m_oCredits.OnGameUnregister();
    qIImmaterialGo::OnGameUnregister();
}

qCZ4RootGs* qCZ4RootSettingGo::_FindRootGs() const
{
    qIGame* const pGame = GetGame();
    return pGame ? static_cast<qCZ4RootGs*>(
                       pGame->GrabStack().FindTopMostOfKind(*qCTRegisterClass<qCZ4RootGs>::MetaClass()))
                 : nullptr;
}
