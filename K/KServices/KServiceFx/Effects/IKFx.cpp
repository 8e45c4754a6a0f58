// The effect bases: reservation, node and 2D-node halves.
#include "K/KServices/KServiceFx/Effects/IKFx.h"

#include "K/KBasic/KReference.h"
#include "K/KModules/KGL/2d/CManager2d.h"
#include "K/KModules/KGL/2d/CScene2d.h"
#include "K/KModules/KGL/2d/IKNode2d.h"
#include "K/KModules/KGL/Main/CRenderer.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"

// Ends an owner's reservation of an effect, and gives effects their visibility and their saved
// node reference. Unlocking and releasing act only for the reserving owner. A leaf-based effect is
// shown or hidden by a flag on its node, a 2D one by joining or leaving the main scene. An
// unlocked effect that still runs is not free yet: state 2 becomes 0, and IsFree wants 1, which a
// later StopFx brings.
void IKFx::UnLockFx(IKSerializable* a_pOwner)
{
    if (IsReservedBy(a_pOwner))
    {
        m_u8State &= uint8_t(~eStateReserved);
        m_pOwner = nullptr;
    }
}

void IKFx::ReleaseFx(IKSerializable* a_pOwner)
{
    if (IsReservedBy(a_pOwner))
    {
        // The reserved bit goes first and the owner last, so StopFx still finds m_pOwner set. A
        // running effect goes from 2 to 0 here and to 1, free, in StopFx.
        m_u8State &= uint8_t(~eStateReserved);
        StopFx();
        m_pOwner = nullptr;
    }
}

// ---- IKNodeFx ---------------------------------------------------------------------------

int IKNodeFx::RecursiveRegistration(ESerializationType a_eType)
{
    return m_pNode ? m_pNode->RecursiveRegistration(a_eType) : 1;
}

int IKNodeFx::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // Other passes read nothing and still succeed, matching Save, which writes nothing for them.
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return KReadTypedReference(a_pFile, m_pNode, CSGLeaf::c_uIdent) ? 1 : 0;
}

int IKNodeFx::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    return a_eType != eSerializationLevel || KWriteReference(a_pFile, m_pNode) ? 1 : 0;
}

void IKNodeFx::Show()
{
    if (m_pNode)
    {
        m_pNode->m_ui32Flags &= ~uint32_t(CSGLeaf::eFlagHidden);
    }
}

void IKNodeFx::Hide()
{
    if (m_pNode)
    {
        m_pNode->m_ui32Flags |= CSGLeaf::eFlagHidden;
    }
}

// ---- IKNode2dFx -------------------------------------------------------------------------

namespace
{
CScene2d* MainScene2d()
{
    // Without a renderer or a 2D manager there is no scene, and Show and Hide do nothing.
    CManager2d* p2d = g_pRenderer ? g_pRenderer->m_pManager2d : nullptr;
    return p2d ? p2d->m_pMainScene : nullptr;
}
}  // namespace

int IKNode2dFx::RecursiveRegistration(ESerializationType a_eType)
{
    return m_pNode ? m_pNode->RecursiveRegistration(a_eType) : 1;
}

int IKNode2dFx::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return KReadTypedReference(a_pFile, m_pNode, IKNode2d::c_uIdent) ? 1 : 0;
}

int IKNode2dFx::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    return a_eType != eSerializationLevel || KWriteReference(a_pFile, m_pNode) ? 1 : 0;
}

void IKNode2dFx::Show()
{
    CScene2d* pScene = MainScene2d();
    // A node already owned by the main scene is not added a second time.
    if (m_pNode && pScene && m_pNode->m_pOwner != pScene)
    {
        pScene->AddNode(m_pNode);
    }
}

void IKNode2dFx::Hide()
{
    if (CScene2d* pScene = MainScene2d())
    {
        pScene->RemoveNode(m_pNode);  // a node of another scene stays there
    }
}
