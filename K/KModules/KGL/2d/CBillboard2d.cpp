// The billboard node: the node part around the billboard part.
#include "K/KModules/KGL/2d/CBillboard2d.h"

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"

// Joins a 2D node and a billboard part into one object. The node part supplies the position,
// anchors, angle, scale and enabled state, and the billboard part uses them to draw itself and to
// work out its box. Registration, saving and loading make the object part of the stored scene.
K_REGISTER_CLASS(CBillboard2d, 13, CBillboard2d::c_uClassID, 1);

void CBillboard2d::Destroy()
{
    IKBillboard2d::Destroy();
    IKNode2d::Destroy();
}

int CBillboard2d::RecursiveRegistration(ESerializationType a_eType)
{
    // These three passes store no billboards, so they report success without registering anything.
    if (a_eType == eSerializationActivePlayer || a_eType == eSerializationSaveSlots ||
        a_eType == eSerializationOptions)
    {
        return 1;
    }
    if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    return 1;
}

int CBillboard2d::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    return IKBillboard2d::Save(a_pFile, a_eType);
}

int CBillboard2d::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // The node part lies first in the file; if it fails, the billboard part is not read.
    return IKNode2d::Load(a_pFile, a_eType) == 1 && IKBillboard2d::Load(a_pFile, a_eType) == 1 ? 1 : 0;
}

void CBillboard2d::GetBoundingBox(CBox2D& a_rBox) const
{
    IKBillboard2d::GetBoundingBox(a_rBox, m_vPos, m_u8HAnchor, m_u8VAnchor);
}

void CBillboard2d::Render(IKTime* a_pTime)
{
    RenderBillboard(a_pTime);
}

bool CBillboard2d::RenderBillboard(IKTime* a_pTime)
{
    return IsEnabled() && IKBillboard2d::Render(m_vPos, m_fAngle, m_u8HAnchor, m_u8VAnchor, a_pTime, m_vScale);
}
