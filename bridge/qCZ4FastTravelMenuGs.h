// The fast-travel menu: a game state pushed above play or above the pause
// menu. Only the state so far: its screen comes with the menus.
#pragma once

#include "Common/Engine/qGameState.h"

class qCZ4FastTravelMenuGs : public qIGameState
{
    qDECLARE_CLASS(qCZ4FastTravelMenuGs, qIGameState, 257935483)

public:
    qCZ4FastTravelMenuGs() = default;
};
