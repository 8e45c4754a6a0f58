// The two commonest leaves of a 2D layout: a text label (a localized line or a
// raw text, in a named text style or its own) and a textured picture. Both
// build their own window kind and adjust it on every layout. Stored values
// are kept as read; only what reaches drawing is made safe.
#pragma once

#include "Common/Localization/qLocalSentence.h"
#include "Common/Math/qRect.h"
#include "Common/Render/qTexture.h"
#include "Common/Ui/q2dElementDesc.h"
#include "Common/Ui/q2dElementStyle.h"

class qC2dLabelDesc : public qC2dElementDesc
{
    qDECLARE_CLASS(qC2dLabelDesc, qC2dElementDesc, 126637338)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qC2dLabelDesc() = default;
    ~qC2dLabelDesc() override;
    unsigned int GetClassId() const override { return c_uClassId; }
    // Minor 4: sentence, text, the style as a nested object, the style name.
    // Minor 3 and older stored the style's values inline.
    bool Serialize(qISerializer& a_roSerializer) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override;
    float GetDefaultAspectRatio() const override;          // the text's width over its height at zoom 1
    // The text in its rectangle, in the current style, one line the style's
    // share of the root height; nothing without a font.
    void DebugDrawSelf(qCIntRect const& a_roRoot, qCIntRect const& a_roParent, qCImRenderer const& a_roRenderer,
                       qCDebugDrawInfo const& a_roInfo) const override;
    qCUIWindow* Create2dElement(qCUIWindow& a_roParent) override;
    void UpdateWindowsRect(qCIntRect const& a_roRoot) override;
    void OnGameRegister() override;
    void OnGameUnregister() override;

    qCTextStyle const& GetCurrentTextStyle() const;        // the registered one named, else its own
    qCTStr<char> _GetText() const;                         // the sentence when set, else the raw text
    void _OnLanguageReloaded(qCRscEvent& a_roEvent);       // kind 3 retitles the built label

    qCLocalSentence m_oSentence;
    qCTString<char> m_sText;
    qCTextStyle m_oTextStyle;
    qCTString<char> m_sTextStyleName;

private:
    qCLocalText* m_pSubscribedText = nullptr;              // whose events we listen to
};

class qC2dPictureDesc : public qC2dElementDesc
{
    qDECLARE_CLASS(qC2dPictureDesc, qC2dElementDesc, 126637343)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    // Texture; colour from 1.1, mouse 1.2, UVs 1.3, ratio 1.4. After loading
    // the texture is loaded; a file not flagged cooked takes its ratio.
    bool Serialize(qISerializer& a_roSerializer) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override;
    float GetDefaultAspectRatio() const override { return m_fAspectRatio; }
    // The texture's UV part as a tinted quad over the rectangle, the texture
    // loaded first when needed; nothing without a texture.
    void DebugDrawSelf(qCIntRect const& a_roRoot, qCIntRect const& a_roParent, qCImRenderer const& a_roRenderer,
                       qCDebugDrawInfo const& a_roInfo) const override;
    qCUIWindow* Create2dElement(qCUIWindow& a_roParent) override;
    void OnGameRegister() override;
    void OnGameUnregister() override;
    void _RefreshPictureRatio();                           // the texture's ratio when ready, else 1
    void _LoadTexture() const;                             // a refused or empty reference loads nothing
    // The UVs in pixels of the texture; non-finite values count as 0.
    qCIntRect ComputePixelUVs(qCTexture const& a_roTexture) const;

    qCResourceRef m_rrTexture{qCTRegisterClass<qCTexture>::MetaClass()};
    mutable qCTResourcePtr<qCTexture> m_pTexture;         // run time: loaded on first need, even to preview
    qCFloatRect m_rUVs{0.0f, 0.0f, 1.0f, 1.0f};
    qCColor m_cColor = qColors::White;
    bool m_bMouse = false;
    float m_fAspectRatio = 1.0f;
};
