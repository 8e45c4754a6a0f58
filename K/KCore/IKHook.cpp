// Hook loading, registration and the mirror entity.
#include "K/KCore/IKHook.h"

#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KBasic/KReference.h"

namespace
{
// Reads a hook's references from level data, registers its scene leaf and keeps a mirror entity
// alive in a host between Start and Stop. The host is one shared pointer, null until Install sets
// it, and Start and Stop look it up on each call, so a hook also runs without one. Start passes on
// the scene leaf that Load read, so it belongs after Load.
constinit IKMirrorEntityHost* s_pMirrorHost = nullptr;
}

void IKMirrorEntityHost::Install(IKMirrorEntityHost* a_pHost)
{
    s_pMirrorHost = a_pHost;
}

IKMirrorEntityHost* IKMirrorEntityHost::Get()
{
    return s_pMirrorHost;
}

int IKHook::RecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType != eSerializationActivePlayer && a_eType != eSerializationSaveSlots &&
        a_eType != eSerializationOptions)
    {
        // Slot 1 is the scene leaf; the hook life in slot 0 is not registered here.
        RecursiveRegisterObject(a_eType, m_apRefs[1]);
    }
    return 1;
}

int IKHook::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (IKLife::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    IKSerializable* pNext = nullptr;
    if (!KReadReference(a_pFile, pNext) || !KReadReferences(a_pFile, m_apRefs, 2))
    {
        return 0;
    }
    auto* pNextHook = KCastOfClass<IKHook>(pNext);
    if (pNext && !pNextHook)
    {
        return 0;  // the data names an object that is not a hook
    }
    // The link changes only after the reads and the cast succeed, whereas m_apRefs is already
    // filled when the cast refuses.
    m_pNext = pNextHook;
    return 1;
}

void IKHook::Start()
{
    SKMirrorEntitySettings const* pSettings = GetMirrorEntitySettings();
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    if (!pSettings || !pHost)
    {
        return;
    }
    SKMirrorEntitySpawnData data;
    data.m_pHook = this;
    data.m_pSceneLeaf = GetSceneLeafObject();
    m_pMirrorEntity = pHost->SpawnMirrorEntity(pSettings, data);
}

void IKHook::Stop()
{
    if (m_pMirrorEntity)
    {
        if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
        {
            pHost->DespawnMirrorEntity(m_pMirrorEntity, true);
        }
        // The host frees the entity: code that tests this pointer must not see it.
        m_pMirrorEntity = nullptr;
    }
}
