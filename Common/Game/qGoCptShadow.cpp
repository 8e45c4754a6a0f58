// The blob shadow's registration, caster moves and placement.
#include "Common/Game/qGoCptShadow.h"

#include "Common/Engine/qGame.h"
#include "Common/Engine/qPhysicEngine.h"
#include "Common/Render/q3dGraphNode.h"

// Keeps a geometry node on the ground beneath a caster, casting a ray only when something has
// marked the shadow dirty. Registering takes the agent and sets the mark, SetCasterPos sets it on
// a change, and GameUpdate uses it up. Unregistering and destruction both hand the agent back
// through _ReleaseAgent.
qIMPLEMENT_CLASS(qCGoCptShadow);

void qCGoCptShadow::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Shadow component"_qs);
}

qCGoCptShadow::~qCGoCptShadow()
{
    _ReleaseAgent();
}

bool qCGoCptShadow::Serialize(qISerializer& a_roSerializer)
{
    return qCGoCptGeometry::Serialize(a_roSerializer);
}

void qCGoCptShadow::OnGameRegister()
{
    qCGoCptGeometry::OnGameRegister();
    qIGame const* const pGame = GetGame();
    if (qCPhysicEngine* const pEngine = pGame ? pGame->_GetPhysicEngine() : nullptr)
        m_pRayCastAgent = pEngine->CreateRayCastAgent();
    // The first update must cast even if the caster has not moved, since SetCasterPos ignores an
    // unchanged position.
    m_bDirty = true;
}

void qCGoCptShadow::OnGameUnregister()
{
    _ReleaseAgent();
    qCGoCptGeometry::OnGameUnregister();
}

void qCGoCptShadow::_ReleaseAgent()
{
    if (m_pRayCastAgent)
    {
        if (qCPhysicEngine* const pEngine = m_pRayCastAgent->m_pEngine)
            pEngine->DestroyRayCastAgent(m_pRayCastAgent);
        else
            delete m_pRayCastAgent;                     // its engine went first and left it empty
    }
    // Cleared so that the destructor's call after an unregister finds nothing to release.
    m_pRayCastAgent = nullptr;
}

void qCGoCptShadow::SetCasterPos(qCVec3 const& a_v)
{
    m_vCasterPos = a_v;
    if (a_v.m_fX != m_vLastCasterPos.m_fX || a_v.m_fY != m_vLastCasterPos.m_fY || a_v.m_fZ != m_vLastCasterPos.m_fZ)
    {
        m_bDirty = true;
        m_vLastCasterPos = a_v;
    }
}

void qCGoCptShadow::GameUpdate(qSTime const&)
{
    qCBasic3dGraphNode* const pNode = GetNode();
    // A game without an engine, or an engine without partitioning, gives no
    // agent: there is then no ground to find, and nothing to do.
    if (!IsVisible() || !pNode || !m_bDirty || !m_pRayCastAgent)
        return;
    qCVec3 const vFrom = m_vCasterPos;
    float fT = 0.0f;
    if (m_pRayCastAgent->RayCast(vFrom, vFrom + qCVec3(0.0f, -c_fRayLength, 0.0f), &fT))
    {
        SetVisible(true);
        pNode->SetScale(qCVec3(2.0f * m_fSize, 2.0f * m_fSize, 2.0f * m_fSize));
        // fT is the fraction of the ray travelled: from y = 10 to ground at -15 it is 0.25, giving
        // 10 - 25 + 0.05 = -14.95.
        qCVec3 const vAt(vFrom.m_fX, vFrom.m_fY - c_fRayLength * fT + c_fLift, vFrom.m_fZ);
        if (!(pNode->GetTranslation() == vAt))
            pNode->SetTranslation(vAt);
    }
    else
        SetVisible(false);
    // Reached after a hit or a miss, but not after the early return, so a hidden shadow keeps its
    // mark.
    m_bDirty = false;
}
