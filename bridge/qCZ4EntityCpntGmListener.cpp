/*
 * Switches a picked component on or off when a message name from the bridge equals one of two
 * names in the settings. Init adds the handler to the bridge's call and Destroy removes it, while
 * Link and Unlink set and drop the target in between. The listener's own activation plays no part.
 */
#include "bridge/qCZ4EntityCpntGmListener.h"

#include "Common/Engine/qGameAtom.h"
#include "Common/GameEntity/qEntity.h"
#include "Common/Kernel/qCall.h"
#include "Common/Reflection/qMetaClass.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4EntityCpntGmListenerSettings.h"

qIMPLEMENT_CLASS(qCZ4EntityCpntGmListener);

void qCZ4EntityCpntGmListener::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    qRefuseReflectedConstruction(a_roMetaClass);
}

// It needs no game-engine object: it serves no kind (ident 0 is no class's).
qCZ4EntityCpntGmListener::qCZ4EntityCpntGmListener(qCZ4EntityCpntGmListenerSettings const& a_roSettings)
    : qCZ4EntityCpnt(a_roSettings, 0), m_roListenerSettings(a_roSettings)
{
}

void qCZ4EntityCpntGmListener::Init(qCEntity& a_roEntity)
{
    qCZ4EntityCpnt::Init(a_roEntity);
    qCZ4Bridge::GrabGameManagerMessageCall().Add(this, &qCZ4EntityCpntGmListener::_IncominggCallFromBridge);
    m_bConnected = true;
}

void qCZ4EntityCpntGmListener::Destroy()
{
    qCZ4EntityCpnt::Destroy();
    // Remove is given a call built from the same object and method that Init added. Left in place,
    // it would let the bridge call a freed listener.
    if (m_bConnected)
        qCZ4Bridge::GrabGameManagerMessageCall().Remove(
            qCTCall1<qCTStr<char> const&>(this, &qCZ4EntityCpntGmListener::_IncominggCallFromBridge));
    m_bConnected = false;
}

void qCZ4EntityCpntGmListener::Link()
{
    qCZ4EntityCpnt::Link();
    m_pTarget = m_roListenerSettings.m_oTargetPicker.GetCpnt(*m_pEntity);
}

void qCZ4EntityCpntGmListener::Unlink()
{
    // The handler stays connected until Destroy, so a message may still come after this; with a
    // null target it switches nothing.
    m_pTarget = nullptr;
    qCZ4EntityCpnt::Unlink();
}

void qCZ4EntityCpntGmListener::_IncominggCallFromBridge(qCTStr<char> const& a_rsMessage)
{
    if (a_rsMessage.Equals(m_roListenerSettings.m_sActivationMessage))
        SafeActivateCpnt(m_pTarget);
    if (a_rsMessage.Equals(m_roListenerSettings.m_sDeactivationMessage))
        SafeDeactivateCpnt(m_pTarget);
}
