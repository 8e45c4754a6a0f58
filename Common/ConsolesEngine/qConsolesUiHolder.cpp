// The front-end holder's scene time for game buttons.
#include "Common/ConsolesEngine/qConsolesUiHolder.h"

#include "Common/Engine/qGameScene.h"
#include "Common/Game/qUIGameButton.h"

namespace
{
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
    if (qC2dWindowDescGo* const pGo = GetDescGo())
        qUIGameButtonSetSceneTime(pGo->m_oRootElement, nullptr);
    qC2dWindowDescHolder::GameUiDestroying();
}
