// Shared pieces of the render core, and the reflection of the alignment enumeration.
#include "Common/Render/qRenderCommon.h"

#include "Common/Math/qGfxAlign.h"
#include "Common/Math/qRect.h"
#include "Common/Math/qVec2.h"
#include "Common/Reflection/qEnumMetaClass.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Render/qIconMetaItemUserData.h"

qCTStr<char> const g_uShaderUserPrefix("u_");
qCTStr<char> const c_uDiffuseVxColor("u_DiffuseVxColor");
qCTStr<char> const c_uDiffuseTexture("u_diffuse");

qIMPLEMENT_ENUM(qEGfxAlign::Type, 118751313);

// Gives the enumeration its name and, per value, an id, a qualified name and a label that serves
// both axes. The ids are not consecutive (Right ends in 18, not 16), so they can't be computed
// from the first one.
void qEnumStaticConstructor(qCEnumMetaClass& a_roMetaClass, qEGfxAlign::Type*)
{
    a_roMetaClass.SetName("qEGfxAlign"_qs);
    a_roMetaClass.AddEnumValue(118751314, qEGfxAlign::Left, "qEGfxAlign::Left"_qs, "Left/Top"_qs);
    a_roMetaClass.AddEnumValue(118751315, qEGfxAlign::Center, "qEGfxAlign::Center"_qs, "Center"_qs);
    a_roMetaClass.AddEnumValue(118751318, qEGfxAlign::Right, "qEGfxAlign::Right"_qs, "Right/Bottom"_qs);
}

namespace
{
qCIconMetaItemUserData* _qFindIconData(qIMetaItem const& a_roItem)
{
    // The item type is tested before the downcast to a class, whose search also climbs to the
    // super classes. The cast on return is unchecked, so icon data has to be a
    // qCIconMetaItemUserData; null stays null.
    qIMetaItemUserData* const pData =
        a_roItem.GetItemType() == qIMetaItem::c_uItemMetaClass
            ? static_cast<qIMetaClass const&>(a_roItem).FindIconDataRec()
            : a_roItem.GetIconData();
    return static_cast<qCIconMetaItemUserData*>(pData);
}

qCTexture* _qIconTextureOfType(qCIconMetaItemUserData& a_roData, qEMetaIconType::Type a_eType)
{
    switch (a_eType)
    {
    case qEMetaIconType::Disabled:
        return a_roData.GetDisabledTexture();
    case qEMetaIconType::Black:
        return a_roData.GetBlackTexture();
    case qEMetaIconType::Red:
        return a_roData.GetRedTexture();
    default:
        return a_roData.GetTexture();
    }
}
} // namespace

qCTexture* qGetMetaItemIconTexture(qIMetaItem const& a_roItem, qEMetaIconType::Type a_eType)
{
    // Icons are rarely kept, so an item without icon data is the common case.
    qCIconMetaItemUserData* const pData = _qFindIconData(a_roItem);
    return pData ? _qIconTextureOfType(*pData, a_eType) : nullptr;
}

bool qGetMetaItemIconTexture(qCTResourcePtr<qCTexture>& a_rpOut, qIMetaItem const& a_roItem,
                             qEMetaIconType::Type a_eType)
{
    qCIconMetaItemUserData* const pData = _qFindIconData(a_roItem);
    if (!pData)
        return false;
    // True means that icon data was found, not that there is a picture: the texture of the wanted
    // type may be null and is then set as null.
    a_rpOut._Set(_qIconTextureOfType(*pData, a_eType));
    return true;
}

void qComputeUvs(qCFloatRect const& a_roRect, qCVec2* a_pUvs)
{
    // For a rectangle at (0.25, 0.5) of size (0.5, 0.125) the sums are x + w = 0.75 and y + h =
    // 0.625. A negative size is not refused and gives mirrored corners. The caller provides room
    // for four elements.
    float const x = a_roRect.m_v2TopLeft.m_fX, y = a_roRect.m_v2TopLeft.m_fY;
    float const w = a_roRect.m_v2Size.m_fX, h = a_roRect.m_v2Size.m_fY;
    a_pUvs[0] = qCVec2(x, y + h);
    a_pUvs[1] = qCVec2(x + w, y + h);
    a_pUvs[2] = qCVec2(x + w, y);
    a_pUvs[3] = qCVec2(x, y);
}
