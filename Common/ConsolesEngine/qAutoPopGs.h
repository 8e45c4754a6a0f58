// Auto-pop states: one full-screen page over a black background, faded in,
// held, faded out, then popped; an exit key or the exit test pops it early.
// The page is a description level or a single texture.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Engine/qGameState.h"
#include "Common/Input/qInputKey.h"
#include "Common/Kernel/qCall.h"
#include "Common/Render/qTexture.h"
#include "Common/Resource/qResourceRef.h"

class qCUIPicture;
class qCUIWindow;

class qIAutoPopGs : public qIGameState
{
    qDECLARE_CLASS(qIAutoPopGs, qIGameState, 138715761)

public:
    using tExitTest = qCTCall1<qSTime const&, bool>;
    qIAutoPopGs();

    void OnEnter(qSTime const& a_rt) override;   // the key that pushed the state is skipped
    void PreUpdate(qSTime const& a_rt) override;  // exit test, then exit keys: asks to pop

    qCTVector<qSInputKey::EType> m_veExitKeys;   // Escape, Space, Return, left button, pad 0-3, start
    tExitTest m_oExitTest;

protected:
    // The black background on the game's desktop; null without a desktop.
    qCUIPicture* _CreateBackground();
    void _DestroyBackground();
    // One phase a focused frame: fade in, display, fade out, pop.
    void _UpdatePhases(qSTime const& a_rt, float a_fFadeIn, float a_fDisplay, float a_fFadeOut);
    void _StartPage(qCUIWindow* a_pPage);

    qCUIPicture* m_pBackground = nullptr;
    qCUIWindow* m_pPage = nullptr;              // a child of the background
    float m_fFadeInTime = 0.0f, m_fDisplayTime = 0.0f, m_fFadeOutTime = 0.0f;

private:
    bool m_bSkipInput = false;
};

// Which description to show and for how long.
class qCAutoPopDescInfo
{
public:
    // Each duration equal to the lowest float takes its default.
    void Set(qCResourceRef const& a_roDesc, float a_fDisplay, float a_fFadeIn, float a_fFadeOut);

    qCResourceRef m_oDesc;
    float m_fDisplayDuration = 2.0f;
    float m_fFadeInDuration = 1.0f;
    float m_fFadeOutDuration = 1.0f;
};

class qCAutoPopDescGs : public qIAutoPopGs
{
    qDECLARE_CLASS(qCAutoPopDescGs, qIAutoPopGs, 152619436)

public:
    void SetDesc(qCResourceRef const& a_roDesc) { m_oInfo.m_oDesc = a_roDesc; }
    void SetDisplayDuration(float a_f) { m_oInfo.m_fDisplayDuration = a_f; }
    void SetFadeInDuration(float a_f) { m_oInfo.m_fFadeInDuration = a_f; }
    void SetFadeOutDuration(float a_f) { m_oInfo.m_fFadeOutDuration = a_f; }
    qCUIWindow* GetPage() const { return m_pPage; }

    void OnEnter(qSTime const& a_rt) override;
    void OnExit(qSTime const& a_rt) override;
    void PreUpdate(qSTime const& a_rt) override;

    qCAutoPopDescInfo m_oInfo;
};

class qCAutoPopPictureGs : public qIAutoPopGs
{
    qDECLARE_CLASS(qCAutoPopPictureGs, qIAutoPopGs, 152619491)

public:
    void SetPicture(qCResourceRef const& a_roPicture) { m_rrPicture = a_roPicture; }
    void SetPictureRatio(float a_f) { m_fPictureRatio = a_f; }
    void SetFadeInDuration(float a_f) { m_fFadeInDuration = a_f; }
    void SetDisplayDuration(float a_f) { m_fDisplayDuration = a_f; }
    void SetFadeOutDuration(float a_f) { m_fFadeOutDuration = a_f; }
    qCUIWindow* GetPage() const { return m_pPage; }

    void OnEnter(qSTime const& a_rt) override;
    void OnExit(qSTime const& a_rt) override;
    void PreUpdate(qSTime const& a_rt) override;

private:
    float m_fPictureRatio = -3.4028235e38f;     // unset
    float m_fFadeInDuration = 1.0f, m_fDisplayDuration = 1.0f, m_fFadeOutDuration = 1.0f;
    qCResourceRef m_rrPicture{qCTRegisterClass<qCTexture>::MetaClass()};
    qCTResourcePtr<qCTexture> m_pTexture;
    bool m_bNoPicture = false;
};
