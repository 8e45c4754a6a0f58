// The "2D Button" element of a UI description: a picture with a hover picture,
// an optional localized title, their colours and texture rectangles. It builds
// a picture button; when the element has a name, the button's clicks become
// element events for whatever call the layout tree bound to it.
#pragma once

#include "Common/Localization/qLocalSentence.h"
#include "Common/Math/qRect.h"
#include "Common/Render/qFont.h"
#include "Common/Render/qTexture.h"
#include "Common/Ui/q2dElementDesc.h"

class qCUIEvent;
struct qCRscEvent;

class qC2dButtonDesc : public qC2dElementDesc
{
    qDECLARE_CLASS(qC2dButtonDesc, qC2dElementDesc, 126437327)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    static constexpr float c_fDefaultTextZoom = 0.9f;

    qC2dButtonDesc();
    ~qC2dButtonDesc() override;
    unsigned int GetClassId() const override { return c_uClassId; }
    // Minor 5. Text, font; from 1 fallback text and both text colours; from 2
    // the zoom; pictures; from 4 their colours; from 5 their UVs. After a
    // load the font and pictures are requested.
    bool Serialize(qISerializer& a_roSerializer) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override;
    float GetDefaultAspectRatio() const override;          // the loaded picture's, else 1
    qCUIWindow* Create2dElement(qCUIWindow& a_roParent) override;
    void UpdateWindowsRect(qCIntRect const& a_roRoot) override;   // with an own font: the title's scale
    // The editor preview: the picture (asked for first when needed) tinted
    // over the rectangle, the title centred on it; nothing until it is loaded.
    void DebugDrawSelf(qCIntRect const& a_roRoot, qCIntRect const& a_roParent, qCImRenderer const& a_roRenderer,
                       qCDebugDrawInfo const& a_roInfo) const override;
    void OnGameRegister() override;
    void OnGameUnregister() override;
    void Ui_OnModified() override;                         // then the resources requested

    qCResourceRef const& Ui_GetFont() const { return m_rrFont; }
    qCResourceRef const& Ui_GetPic() const { return m_rrPic; }
    qCResourceRef const& Ui_GetPicHover() const { return m_rrPicHover; }
    void Ui_SetFont(qCResourceRef const& a_roRef);
    void Ui_SetPic(qCResourceRef const& a_roRef);
    void Ui_SetPicHover(qCResourceRef const& a_roRef);

    qCTStr<char> _GetText() const;                         // the sentence when set, else the fallback text
    qCFont const* _GetFont() const;                        // the own font when loaded, else the default one
    qCTResourcePtr<qCFont> _GetFontPtr() const;
    void _OnButtonPressed(qCUIEvent& a_roEvent);           // the built button's press call
    void _OnLanguageReloaded(qCRscEvent& a_roEvent);       // kind 3 retitles the built button

    qCResourceRef m_rrFont{qCTRegisterClass<qCFont>::MetaClass()};
    qCTResourcePtr<qCFont> m_pFont;                        // run time
    qCLocalSentence m_oText;
    qCTString<char> m_sTempText;
    qCColor m_oTextColor = qColors::Black;
    qCColor m_oTextColorHover = qColors::White;
    float m_fTextZoom = c_fDefaultTextZoom;
    qCColor m_oPictureColor = qColors::White;
    qCColor m_oPictureColorHover = qColors::White;
    qCResourceRef m_rrPic{qCTRegisterClass<qCTexture>::MetaClass()};
    qCResourceRef m_rrPicHover{qCTRegisterClass<qCTexture>::MetaClass()};
    mutable qCTResourcePtr<qCTexture> m_pPic;              // run time; the preview asks for it too
    qCTResourcePtr<qCTexture> m_pPicHover;                 // run time
    qCFloatRect m_oPictureUvs{0.0f, 0.0f, 1.0f, 1.0f};
    qCFloatRect m_oPictureUvsHover{0.0f, 0.0f, 1.0f, 1.0f};

private:
    void _RequestResources();                              // those not loaded and not empty
    qCLocalText* m_pSubscribedText = nullptr;              // whose events we listen to
};
