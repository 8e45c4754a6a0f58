// The holder every front-end state shows its screen with: the screen's game
// buttons play their sounds by the time of the scene that holds the level.
#pragma once

#include "Common/Engine/q2dWindowDesc.h"

class qCConsolesUiHolder : public qC2dWindowDescHolder
{
public:
    // The scene's time to the description's game buttons and to the buttons
    // just built from it (they copied the description's null at build).
    void GameUiCreated(qCUIWindow& a_roWindow) override;
    void GameUiDestroying() override;                       // the descriptions forget the time
};

// A screen's fade time as a timer may count it down: one that is negative,
// infinite or not a number counts as none, so that nothing waits for ever.
float qConsolesFadeTime(qCUIWindow const& a_roWindow);
