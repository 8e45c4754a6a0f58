// 2D element blocs: while active, one window (a text label or a picture) on
// desktop 0 of the window manager, placed relative to the desktop by
// reference and pivot alignments and faded in and out. The window exists only
// between entering and exiting; no scene is needed.
#pragma once

#include "Common/Cinematic/qCineBloc.h"
#include "Common/Kernel/qColor.h"
#include "Common/Localization/qLocalText.h"
#include "Common/Math/qGfxAlign.h"
#include "Common/Math/qInt2.h"
#include "Common/Render/qFont.h"
#include "Common/Render/qTexture.h"

class qCUIWindow;

class qICineBloc2dElement : public qICineBloc
{
    qDECLARE_CLASS(qICineBloc2dElement, qICineBloc, 38834579)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    qICineBloc2dElement() = default;
    ~qICineBloc2dElement() override;

    unsigned int GetClassId() const override = 0;
    // Positions, duration, fade (always); minor 0 centred; sizes and alignments (>= 1); must fit (>= 2).
    bool Serialize(qISerializer& a_roSerializer) override;
    // "qCCineBloc2dElement" 1.0 is the base's former name.
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;
    bool CanSetDuration() const override { return true; }
    void SetDuration(float a_fDuration) override { m_fDuration = a_fDuration; }
    float GetDuration() const override { return m_fDuration; }
    void GetUiPoints(qCTVector<qCVec2>& a_rvPoints) const override { GetFadeInOutPoints(a_rvPoints, m_fFadeDuration); }
    void Entering(qSTime const& a_roTime) override;
    void Exiting(qSTime const& a_roTime) override;
    void Update(qSTime const& a_roTime) override;

    virtual qCUIWindow* Create2dElement(qCUIWindow& a_roParent) = 0;   // a child of the parent
    virtual void OnSizeProblems(qCInt2 const&) {}                        // the parent's size

    void SetPosX(float a_f) { m_fPosX = a_f, _ReplaceWnd(true); }
    void SetPosY(float a_f) { m_fPosY = a_f, _ReplaceWnd(true); }
    void SetSizeX(float a_f) { m_fSizeX = a_f, RebuildWindow(); }
    void SetSizeY(float a_f) { m_fSizeY = a_f, RebuildWindow(); }
    void SetHReference(qEGfxAlign::Type a_e) { m_eHReference = a_e, _ReplaceWnd(true); }
    void SetVReference(qEGfxAlign::Type a_e) { m_eVReference = a_e, _ReplaceWnd(true); }
    void SetHPivot(qEGfxAlign::Type a_e) { m_eHPivot = a_e, _ReplaceWnd(true); }
    void SetVPivot(qEGfxAlign::Type a_e) { m_eVPivot = a_e, _ReplaceWnd(true); }
    void SetMustFitParent(bool a_b) { m_bMustFitParent = a_b, _ReplaceWnd(true); }
    void ReplaceWnd() { _ReplaceWnd(true); }
    void RebuildWindow();                        // a new window with the old one's alpha
    qCUIWindow* GetWindow() const { return m_pWindow; }

    // Left/Top 0, Center 0.5, anything else 1.
    static float AlignFactor(qEGfxAlign::Type a_e) { return a_e == 0 ? 0.0f : a_e == 1 ? 0.5f : 1.0f; }
    void _ReplaceWnd(bool a_bFit);
    float ComputeAlpha(float a_fLocalTime) const;

    float m_fPosX = 0.5f, m_fPosY = 0.5f;       // fractions of the desktop's inner size
    float m_fSizeX = 0.0f, m_fSizeY = 0.0f;     // fractions of its full size; 0 keeps the natural one
    float m_fDuration = 2.0f;
    float m_fFadeDuration = 0.5f;
    qEGfxAlign::Type m_eHReference = qEGfxAlign::Left, m_eVReference = qEGfxAlign::Left;
    qEGfxAlign::Type m_eHPivot = qEGfxAlign::Left, m_eVPivot = qEGfxAlign::Left;
    bool m_bMustFitParent = true;

protected:
    void _DestroyWindow();

    qCUIWindow* m_pWindow = nullptr;            // owned; only while active
};

class qCCineBloc2dText : public qICineBloc2dElement
{
    qDECLARE_CLASS(qCCineBloc2dText, qICineBloc2dElement, 38834598)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    unsigned int GetClassId() const override { return c_uClassId; }
    // Literal text, zoom, colour; local text and sentence (>= 1); font (>= 2).
    bool Serialize(qISerializer& a_roSerializer) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override;   // the text id, else the literal text
    void LoadData() override;
    qCUIWindow* Create2dElement(qCUIWindow& a_roParent) override;
    void OnSizeProblems(qCInt2 const& a_roParentSize) override;     // a smaller zoom to fit the width

    // The sentence of the loaded table, else the literal text (also for a
    // table that did not load or a sentence out of its range).
    qCTStr<char> GetShownText() const;

    float m_fTextZoom = 1.0f;
    qCTString<char> m_sText;
    qCColor m_cColor = qColors::White;
    qCTResourceRef<qCFont> m_rrFont;
    qCTResourcePtr<qCFont> m_pFont;
    qCTResourceRef<qCLocalText> m_rrLocalText;
    qCLocalText* m_pLocalText = nullptr;        // the reference's resource
    unsigned int m_uSentence = 0;
};

class qCCineBloc2dPicture : public qICineBloc2dElement
{
    qDECLARE_CLASS(qCCineBloc2dPicture, qICineBloc2dElement, 38835313)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;          // texture reference, zoom
    void BuildShortName(qCTString<char>& a_rsOut) const override;   // the texture's resource name
    void LoadData() override;
    qCUIWindow* Create2dElement(qCUIWindow& a_roParent) override;

    void SetTexRef(qCTResourceRef<qCTexture> const& a_rr) { m_rrTexture = a_rr, RebuildWindow(); }
    qCTResourceRef<qCTexture> const& GetTexRef() const { return m_rrTexture; }
    void SetZoom(float a_f) { m_fZoom = a_f, RebuildWindow(); }
    float GetZoom() const { return m_fZoom; }

    qCTResourceRef<qCTexture> m_rrTexture;
    qCTResourcePtr<qCTexture> m_pTexture;
    float m_fZoom = 1.0f;
};
