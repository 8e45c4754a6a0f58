// The pause menu: the game state the play state pushes when the player
// pauses. Only the state so far (it holds the game beneath it paused by
// being on top); its screens come with the menus.
#pragma once

#include "Common/Engine/qGameState.h"

class qCZ4PauseMenuGs : public qIGameState
{
    qDECLARE_CLASS(qCZ4PauseMenuGs, qIGameState, 257182604)
};
