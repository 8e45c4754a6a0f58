// The text node: the node part around the text part, and its host reports.
#include "K/KModules/KGL/2d/CText2d.h"

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKMirrorEntityHost.h"

// Joins the node part, which holds position, angle, anchors and the enabled flag, to the text
// part, which takes them as arguments and does the layout and drawing.
K_REGISTER_CLASS(CText2d, 13, CText2d::c_uClassID, 1);

void CText2d::Destroy()
{
    IKNode2d::Destroy();
    IKText2d::Destroy();
}

int CText2d::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    return IKText2d::Save(a_pFile, a_eType);
}

int CText2d::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // The node part comes first in the stream; if it fails, the text part is not read.
    return IKNode2d::Load(a_pFile, a_eType) == 1 && IKText2d::Load(a_pFile, a_eType) == 1 ? 1 : 0;
}

void CText2d::RecursiveNodeReach(unsigned char a_u8Code, void* a_pData)
{
    IKText2d::RecursiveNodeReach(IsEnabled(), a_u8Code, a_pData);
}

void CText2d::Enable()
{
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->OnText2dEnable(*this);
    }
    IKNode2d::Enable();
    // Variable changes skip a hidden text, so its words are rebuilt on showing.
    RefreshText();
}

void CText2d::Disable()
{
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->OnText2dDisable(*this);
    }
    IKNode2d::Disable();
}

void CText2d::GetBoundingBox(CBox2D& a_rBox) const
{
    // Anchors 1, 1 centre the box: size 0.4 by 0.2 at (0.5, 0.5) spans (0.3, 0.4) to (0.7, 0.6).
    IKText2d::GetBoundingBox(a_rBox, m_vPos, m_u8HAnchor, m_u8VAnchor);
}

void CText2d::Render(IKTime* a_pTime)
{
    RenderText(a_pTime);
}

bool CText2d::RenderText(IKTime* a_pTime)
{
    return IsEnabled() && IKText2d::Render(m_vPos, m_fAngle, m_u8HAnchor, m_u8VAnchor, a_pTime);
}
