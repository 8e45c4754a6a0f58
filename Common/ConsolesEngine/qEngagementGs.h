// The press-start screen: it waits for every key to be up, then pops at the
// next key, button or click. The press-start label blinks meanwhile.
#pragma once

#include "Common/ConsolesEngine/qConsolesUiHolder.h"
#include "Common/Engine/qGameState.h"
#include "Common/Math/qRect.h"
#include "Common/Resource/qResourceRef.h"

class qCGameScene;
class qCUILabel;
class qCUIPicture;
class qCUIWindow;

// What the press-start screen needs to build its window.
class qCEngagementGsConfig
{
public:
    using tUiHook = void (*)(qCUIWindow&);

    // Scene and window set, a description that is not the default reference,
    // and at least one rectangle value that is not 0.
    bool IsValid() const;

    qCGameScene* m_pScene = nullptr;
    qCUIWindow* m_pParent = nullptr;
    qCResourceRef m_oDesc;
    int m_iLeft = 0, m_iTop = 0, m_iRight = 0, m_iBottom = 0;
    tUiHook m_pfUiCreated = nullptr;
    tUiHook m_pfUiDestroying = nullptr;
};

class qCEngagementGs : public qIGameState
{
    qDECLARE_CLASS(qCEngagementGs, qIGameState, 22183416)

public:
    qCEngagementGs() = default;
    qCEngagementGs(qCEngagementGsConfig const& a_roConfig, bool a_bSkipAtOnce)
        : m_oConfig(a_roConfig), m_bSkipAtOnce(a_bSkipAtOnce)
    {
    }
    void Setup(qCEngagementGsConfig const& a_roConfig, bool a_bSkipAtOnce)
    {
        m_oConfig = a_roConfig;
        m_bSkipAtOnce = a_bSkipAtOnce;
    }

    void OnEnter(qSTime const& a_rt) override;
    void OnExit(qSTime const& a_rt) override;
    void PostUpdate(qSTime const& a_rt) override;

    qCUIWindow* GetWindow() const { return m_oHolder.GetWindow(); }
    qCUILabel* GetPressStartLabel() const { return m_pPressStart; }

    float m_fStartDelay = 0.0f;

private:
    static bool _AnyButtonDown();   // pad directions and sticks do not count

    qCEngagementGsConfig m_oConfig;
    qCConsolesUiHolder m_oHolder;
    qCUILabel* m_pPressStart = nullptr;
    qCUIWindow* m_pChangeProfileFrame = nullptr;
    qCUIWindow* m_pChangeProfileHelperFrame = nullptr;
    qCUIPicture* m_pAvatarPicture = nullptr;
    qCUILabel* m_pPseudoLabel = nullptr;
    float m_fBlinkAngle = 0.0f;
    bool m_bSkipAtOnce = false;
    bool m_bKeysReleased = false;
};
