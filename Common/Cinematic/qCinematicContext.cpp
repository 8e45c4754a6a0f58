// The cinematic context's lookups and the animatics set's setter.
#include "Common/Cinematic/qCinematicContext.h"

#include "Common/Cinematic/qCinematic.h"
#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameScene.h"

qCUIDesktop* qCCinematicContext::GetDesktop() const
{
    // Without a scene or a game there is no desktop: the blocs that need one do nothing.
    qIGame* const pGame = m_pScene ? m_pScene->GetGame() : nullptr;
    return pGame ? pGame->GetDesktop() : nullptr;
}

void qCCinematicContext::RemoveUser(qCTypedPtr const& a_roUser)
{
    for (unsigned int u = 0; u < m_voUsers.GetLength(); ++u)
        if (m_voUsers[u].m_pObject == a_roUser.m_pObject && m_voUsers[u].m_pMetaClass == a_roUser.m_pMetaClass)
        {
            m_voUsers.Remove(u);
            return;
        }
}

void* qCCinematicContext::FindFirstUser(qIMetaClass const& a_roClass) const
{
    for (unsigned int u = 0; u < m_voUsers.GetLength(); ++u)
        if (m_voUsers[u].m_pMetaClass && m_voUsers[u].m_pMetaClass->IsKindOf(a_roClass))
            return m_voUsers[u].m_pObject;
    return nullptr;
}

void _qSCineContextSetter::Call(qCCinematic& a_roCinematic) const
{
    qCCinematicContext& roContext = a_roCinematic.m_oContext;
    roContext.m_pScene = m_pScene;
    roContext.m_pLevel = m_pLevel;
    roContext.m_oSiblingCinematics = m_pSiblings ? *m_pSiblings : qCCinematicContext::qSSiblings();
    roContext.m_pEventReceiver = m_pEventReceiver;
}
