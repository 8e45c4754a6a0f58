// Editor icons of reflected items.
#include "Common/Render/qIconMetaItemUserData.h"

#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Math/qInt2.h"

qCIconMetaItemUserDataApi g_oIconMetaItemUserDataApi;

namespace
{
// Textures keep their pixels (the derived ones are built from them) and install at once.
qCRscRequest const c_oIconRequest(qCRscRequest::c_uInstall | qCTexture::c_uRqKeepPixels);

void _qSetIconMetaItemUserDataApi(bool a_bInit)
{
    // Only the start-up call does anything; the pointer stays set when the function is called
    // again with false.
    if (a_bInit)
        qIMetaItem::SetIconApi(&g_oIconMetaItemUserDataApi);
}

void _qIconMetaItemUserDataNothing(bool)
{
}
} // namespace

static qCGlobalFunction _qSetIconMetaItemUserDataApi_GlobFunc(&_qSetIconMetaItemUserDataApi, 7001);
static qCGlobalFunction _qIconMetaItemUserDataNothing_GlobFunc(&_qIconMetaItemUserDataNothing, 7001);

// The key given to the base is the one under which an item looks up its icon data. Registering
// puts the record into the global list that UnloadAllTextures walks.
qCIconMetaItemUserData::qCIconMetaItemUserData() : qIMetaItemUserData(qIMetaItem::c_uIconTextureMetaItemUserDataId)
{
    m_rTexture.Clear();
    _Register();
}

qCIconMetaItemUserData::~qCIconMetaItemUserData()
{
    _Unregister();
}

void qCIconMetaItemUserData::SetFileName(qCTStr<char> const& a_rsName)
{
    m_sFileName = a_rsName;
    m_rTexture.Unload();
    // GetTexture loads only through an empty reference, so without this the new name would never
    // be looked at.
    m_rTexture.Clear();
}

qCTexture* qCIconMetaItemUserData::GetTexture()
{
    // Empty is not the same as unloaded: after UnloadAllTextures the reference still names its
    // picture, so the load is skipped and the result is null until SetFileName clears it.
    if (m_rTexture.IsEmpty())
    {
        if (!m_rTexture.SetFromFilePath(m_sFileName) || m_rTexture.IsEmpty())
            return nullptr;
        _qLoadResourceByType(m_rTexture, *qCTRegisterClass<qCTexture>::MetaClass(), m_rTexture.m_ptrResource,
                             &c_oIconRequest, nullptr);
    }
    qCTexture* const pTexture = m_rTexture.GetResource();
    // The loader stands in a checker for a missing picture: that is no icon.
    return pTexture && !pTexture->m_bDefaultLoaded ? pTexture : nullptr;
}

bool qCIconMetaItemUserData::_BuildCopy(qCTResourcePtr<qCTexture>& a_rpOut)
{
    qCTexture* const pIcon = GetTexture();
    if (!pIcon || !pIcon->HasSize())
        return false;
    qCTResourcePtr<qCTexture> const p =
        qCTexture::RequestEmpty(qCUInt2(pIcon->GetWidth(), pIcon->GetHeight()), c_oIconRequest);
    if (!p.Get())
        return false;
    // The copy is finished before the caller's pointer is set, so a failure above leaves that
    // pointer as it was.
    pIcon->CopyTo(*p);
    a_rpOut = p;
    return true;
}

qCTexture* qCIconMetaItemUserData::GetDisabledTexture()
{
    // Built once and then kept. Only the pointer is tested, so a texture derived from an earlier
    // file name is still returned after the name changes.
    if (!m_rDisabledTexture.Get() && _BuildCopy(m_rDisabledTexture))
    {
        // The pixels are changed between Lock and Unlock, on the copy and not on the icon.
        m_rDisabledTexture->Lock();
        m_rDisabledTexture->Desaturate();
        m_rDisabledTexture->Unlock();
    }
    return m_rDisabledTexture.Get();
}

void qCIconMetaItemUserData::_BuildColorTexture(qCTResourcePtr<qCTexture>& a_rpOut, qCColor const& a_roColor)
{
    // Returns early when the texture exists already or there is no icon to copy.
    if (a_rpOut.Get() || !_BuildCopy(a_rpOut))
        return;
    a_rpOut->Lock();
    // Replaces red, green and blue but keeps each pixel's alpha, so the icon's outline survives in
    // the flat colour.
    a_rpOut->SetPixelsColor(a_roColor);
    a_rpOut->Unlock();
}

qCTexture* qCIconMetaItemUserData::GetBlackTexture()
{
    _BuildColorTexture(m_rBlackTexture, qColors::Black);
    return m_rBlackTexture.Get();
}

qCTexture* qCIconMetaItemUserData::GetRedTexture()
{
    _BuildColorTexture(m_rRedTexture, qColors::Red);
    return m_rRedTexture.Get();
}

void qCIconMetaItemUserData::UnloadAllTextures()
{
    List* const pList = GetGlobalList();
    if (!pList)
        return;
    for (qCIconMetaItemUserData* p = pList->GetFirst(); !List::IsEnd(p); p = p->GetNext())
    {
        // Unloaded but not cleared, unlike in SetFileName; the derived pointers are reset, so they
        // are built anew once the icon loads again.
        p->m_rTexture.Unload();
        p->m_rDisabledTexture._Set(nullptr);
        p->m_rBlackTexture._Set(nullptr);
        p->m_rRedTexture._Set(nullptr);
    }
}

qIMetaItemUserData* qCIconMetaItemUserDataApi::AddData(qIMetaItem& a_roItem)
{
    qCIconMetaItemUserData* const pData = new qCIconMetaItemUserData();
    a_roItem.AddUserData(*pData);
    return pData;
}

void qCIconMetaItemUserDataApi::SetFileName(qIMetaItemUserData& a_roData, qCTStr<char> const& a_rsName)
{
    // The cast is unchecked: the record must be one that AddData made.
    static_cast<qCIconMetaItemUserData&>(a_roData).SetFileName(a_rsName);
}

qCTStr<char> qCIconMetaItemUserDataApi::GetFileName(qIMetaItemUserData const& a_roData) const
{
    return static_cast<qCIconMetaItemUserData const&>(a_roData).GetFileName();
}
