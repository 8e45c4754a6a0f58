// The Flash object's file part and its scene-to-screen conversions. Without
// a screen raster (W = H = 0) every conversion answers (0, 0).
#include "K/KModules/KGL/2d/Maestro/FlashObject/IKFlashObject.h"

#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/2d/IKNode2d.h"
#include "K/KModules/KGL/2d/Maestro/Manager/CKFlashUI.h"
#include "SceneLib/tool/2d/Lt2dObject.h"

// Reads the part of the file that Flash objects share and turns scene positions into pixels or
// normalised coordinates. The position getters that take no object ask the virtual GetRt2dObject
// for the scene objects and use the first one's world matrix, so a derived class only has to
// supply its list.
int IKFlashObject::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Cleared first so that a failed name read cannot leave the previous interface in place.
    m_pInterface = nullptr;
    return a_pFile->ReadString(m_szName, sizeof m_szName) != 0 &&
                   KReadTypedReference(a_pFile, m_pInterface, CKFlashUI::c_uIdent) &&
                   KFileReadExact(a_pFile, &m_i32LabelIndex, 4)
               ? 1
               : 0;
}

void IKFlashObject::GetRealPosition(CVector2 const& a_vIn, CVector2& a_rvOut)
{
    float fW, fH;
    K2dScreenSize(fW, fH);
    // Both axes scale by the height, because a scene unit is one screen height. At 800x600, (0.5,
    // 0.25) becomes (300, 450).
    a_rvOut = CVector2{a_vIn.x * fH, fH - a_vIn.y * fH};
}

void IKFlashObject::GetNormalizedRealPosition(CVector2 const& a_vIn, CVector2& a_rvOut)
{
    float fW, fH;
    K2dScreenSize(fW, fH);
    if (fW <= 0.0f || fH <= 0.0f)
    {
        a_rvOut = CVector2{};
        return;
    }
    // Dividing by the aspect ratio maps the full width to 1: at 800x600, x = 1.333 becomes about
    // 1. Y stays upward.
    a_rvOut = CVector2{a_vIn.x / (fW / fH), a_vIn.y};
}

void IKFlashObject::GetNormalizedPosition(Lt2dObject* a_pObject, CVector2& a_rvOut)
{
    LwMatrixTag const* pLtm = a_pObject ? Lt2dObjectGetLTM(a_pObject) : nullptr;
    if (!pLtm)
    {
        a_rvOut = CVector2{};
        return;
    }
    GetNormalizedRealPosition(CVector2{pLtm->pos.x, pLtm->pos.y}, a_rvOut);
}

void IKFlashObject::GetPosition(CVector2& a_rvOut)
{
    CKFlashObjectList objects;
    GetRt2dObject(objects);
    LwMatrixTag const* pLtm = objects.empty() ? nullptr : Lt2dObjectGetLTM(objects.front());
    if (!pLtm)
    {
        a_rvOut = CVector2{};
        return;
    }
    GetRealPosition(CVector2{pLtm->pos.x, pLtm->pos.y}, a_rvOut);
}

void IKFlashObject::GetNormalizedPosition(CVector2& a_rvOut)
{
    CKFlashObjectList objects;
    GetRt2dObject(objects);
    GetNormalizedPosition(objects.empty() ? nullptr : objects.front(), a_rvOut);
}
