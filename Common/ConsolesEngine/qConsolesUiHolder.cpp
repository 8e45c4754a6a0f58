// The front-end holder: scene time for game buttons, and fade times as timers count them.
#include "Common/ConsolesEngine/qConsolesUiHolder.h"

#include "Common/Engine/qGameScene.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Ui/qUIWindow.h"

#include <cmath>

namespace
{
// Lends a front-end screen's game buttons the time of its scene, and takes it back from their
// descriptions before the screen goes. The helper walks a window and its whole subtree, while the
// description tree gets its own call. Without a scene the time passed is null.
void ConsolesUiSetButtonTime(qCUIWindow& a_roWindow, qSTime const* a_pTime)
{
    if (a_roWindow.GetMetaClass()->IsKindOf(*qCTRegisterClass<qCUIGameButton>::MetaClass()))
        static_cast<qCUIGameButton&>(a_roWindow).m_pSceneTime = a_pTime;
    for (qCUIWindow* p = a_roWindow.GetFirstChild(); p; p = p->GetNextSibling())
        ConsolesUiSetButtonTime(*p, a_pTime);
}
} // namespace

void qCConsolesUiHolder::GameUiCreated(qCUIWindow& a_roWindow)
{
    qC2dWindowDescHolder::GameUiCreated(a_roWindow);
    qSTime const* const pTime = GetScene() ? &GetScene()->GetTime() : nullptr;
    if (qC2dWindowDescGo* const pGo = GetDescGo())
        qUIGameButtonSetSceneTime(pGo->m_oRootElement, pTime);
    ConsolesUiSetButtonTime(a_roWindow, pTime);
}

void qCConsolesUiHolder::GameUiDestroying()
{
    // Runs before the base call, the reverse of GameUiCreated, so the descriptions drop their
    // pointer into the scene before the base does its part.
    if (qC2dWindowDescGo* const pGo = GetDescGo())
        qUIGameButtonSetSceneTime(pGo->m_oRootElement, nullptr);
    qC2dWindowDescHolder::GameUiDestroying();
}

float qConsolesFadeTime(qCUIWindow const& a_roWindow)
{
    float const f = a_roWindow.m_fFadeDuration;
    return std::isfinite(f) && f > 0.0f ? f : 0.0f;
}
