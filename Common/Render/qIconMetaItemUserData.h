// Editor icons of reflected items: the picture's file name kept as user data
// of the item, turned on demand into a texture and into grey, black and red
// textures of the same size.
#pragma once

#include "Common/Kernel/qGlobalList.h"
#include "Common/Reflection/qMetaItem.h"
#include "Common/Render/qTexture.h"
#include "Common/Resource/qResource.h"

class qCColor;

class qCIconMetaItemUserData : public qIMetaItemUserData, public qCTGlobalListNode<qCIconMetaItemUserData, 0>
{
public:
    qCIconMetaItemUserData();
    ~qCIconMetaItemUserData() override;
    qCIconMetaItemUserData(qCIconMetaItemUserData const&) = delete;
    qCIconMetaItemUserData& operator=(qCIconMetaItemUserData const&) = delete;

    // Unloads the reference's texture and empties it; the derived textures stay.
    void SetFileName(qCTStr<char> const& a_rsName);
    qCTString<char> const& GetFileName() const { return m_sFileName; }

    // Null when the picture does not load, and after UnloadAllTextures until
    // the name is set again.
    qCTexture* GetTexture();
    qCTexture* GetDisabledTexture();
    qCTexture* GetBlackTexture();
    qCTexture* GetRedTexture();

    // Every icon's textures, loaded and derived; the names stay.
    static void UnloadAllTextures();

    qCTString<char> m_sFileName;
    qCTResourceRef<qCTexture> m_rTexture;
    qCTResourcePtr<qCTexture> m_rDisabledTexture;
    qCTResourcePtr<qCTexture> m_rBlackTexture;
    qCTResourcePtr<qCTexture> m_rRedTexture;

private:
    // An empty texture of the icon's size holding a copy of the icon; false
    // (the pointer untouched) without a loaded icon.
    bool _BuildCopy(qCTResourcePtr<qCTexture>& a_rpOut);
    void _BuildColorTexture(qCTResourcePtr<qCTexture>& a_rpOut, qCColor const& a_roColor);
};

class qCIconMetaItemUserDataApi : public qIIconMetaItemUserDataApi
{
public:
    // A new record every time, even when the item has one already (the first
    // one stays the one found).
    qIMetaItemUserData* AddData(qIMetaItem& a_roItem) override;
    void SetFileName(qIMetaItemUserData& a_roData, qCTStr<char> const& a_rsName) override;
    qCTStr<char> GetFileName(qIMetaItemUserData const& a_roData) const override;
};

extern qCIconMetaItemUserDataApi g_oIconMetaItemUserDataApi;
