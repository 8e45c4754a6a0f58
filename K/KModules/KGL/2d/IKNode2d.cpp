// The 2D node base: its file part, pixel conversions and visibility.
#include "K/KModules/KGL/2d/IKNode2d.h"

#include "K/KBasic/KReference.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/2d/CScene2d.h"
#include "K/KModules/KGL/Main/CRenderer.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "SceneLib/src/LwRaster.h"

// Converts a node's position between screen units and frame-buffer pixels, reads the node's file
// part and tests its bounding box against the screen. The pixel methods ask for the raster size at
// each call, so they follow a change of size, and they flip y because pixel rows count down from
// the top. Changes to the drawing list go through the owning scene.
void K2dScreenSize(float& a_rW, float& a_rH)
{
    a_rW = 0.0f;
    a_rH = 0.0f;
    CScreen const* pScreen = g_pRenderer ? g_pRenderer->m_pScreen : nullptr;
    if (pScreen && pScreen->m_pFrameBufferRaster)
    {
        a_rW = static_cast<float>(LwRasterGetWidth(pScreen->m_pFrameBufferRaster));
        a_rH = static_cast<float>(LwRasterGetHeight(pScreen->m_pFrameBufferRaster));
    }
}

int IKNode2d::RecursiveRegistration(ESerializationType a_eType)
{
    IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr;
    if (a_eType == eSerializationLevel && pSaving)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    return 1;
}

int IKNode2d::Load(IKFile* a_pFile, ESerializationType)
{
    uint8_t au8Head[4];
    if (!KFileReadExact(a_pFile, au8Head, 4) || !KReadTypedReference(a_pFile, m_pOwner, CScene2d::c_uIdent) ||
        !KReadTypedReference(a_pFile, m_pPrevious, c_uIdent) || !KReadTypedReference(a_pFile, m_pNext, c_uIdent) ||
        !KFileReadExact(a_pFile, &m_vPos.x, 4) || !KFileReadExact(a_pFile, &m_vPos.y, 4) ||
        !KFileReadExact(a_pFile, &m_fAngle, 4))
    {
        return 0;
    }
    // The four head bytes wait in a local until every read has succeeded, while references,
    // position and angle go straight into the members.
    m_u8Kind = au8Head[0];
    m_u8Flags = au8Head[1];
    m_u8HAnchor = au8Head[2];
    m_u8VAnchor = au8Head[3];
    return 1;
}

void* IKNode2d::FreeMemory()
{
    m_vPos = CVector2{};
    m_fAngle = 0.0f;
    m_u8Kind = m_u8Flags = m_u8HAnchor = m_u8VAnchor = 0;
    return nullptr;
}

CScene2d* IKNode2d::Detach()
{
    if (m_pOwner)
    {
        m_pOwner->RemoveNode(this);
    }
    return m_pOwner;
}

void IKNode2d::MoveToFront()
{
    if (CScene2d* pOwner = m_pOwner)
    {
        // Removal comes first so that the node is not listed twice; the owner sits in a local
        // because it is needed again afterwards.
        pOwner->RemoveNode(this);
        pOwner->AddNode(this);
    }
}

void IKNode2d::GetPixelPos(float& a_rX, float& a_rY) const
{
    float fW, fH;
    K2dScreenSize(fW, fH);
    // On a 640 by 480 raster, position (0.25, 0.75) becomes pixel (160, 120).
    a_rX = fW * m_vPos.x;
    a_rY = (1.0f - m_vPos.y) * fH;
}

void IKNode2d::SetPixelPos(float a_fX, float a_fY)
{
    float fW, fH;
    K2dScreenSize(fW, fH);
    m_vPos = CVector2{a_fX / fW, 1.0f - a_fY / fH};
}

void IKNode2d::AddToPixelPos(float a_fDx, float a_fDy)
{
    float fW, fH;
    K2dScreenSize(fW, fH);
    m_vPos.x += a_fDx / fW;
    // Downwards is plus in pixels but minus in the node's y: 48 pixels on a height of 480 take off
    // 0.1.
    m_vPos.y -= a_fDy / fH;
}

bool IKNode2d::IsVisible() const
{
    CBox2D box;
    GetBoundingBox(box);
    // Strict comparisons: a corner lying exactly on 0 or 1 does not count as inside.
    auto const inside = [](float a_fX, float a_fY) { return a_fX > 0.0f && a_fX < 1.0f && a_fY > 0.0f && a_fY < 1.0f; };
    return inside(box.m_fMinX, box.m_fMinY) || inside(box.m_fMaxX, box.m_fMinY) ||
           inside(box.m_fMaxX, box.m_fMaxY) || inside(box.m_fMinX, box.m_fMaxY);
}
