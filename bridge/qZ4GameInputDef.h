// The game's input definitions by index: their labels, which are the ids the
// input list and the input displays know them by, and their pad keys.
#pragma once

#include "Common/Input/qInputKey.h"
#include "Common/Kernel/qString.h"

struct qSZ4GameInputDef
{
    enum EType : int
    {
        None = -1,
        NavigateUp, NavigateDown, NavigateLeft, NavigateRight, NavigatePageNext, NavigatePagePrev,
        NavigateValidate, NavigateOpen, NavigateCancel, NavigateReset, HeroMoveUp, HeroMoveDown, HeroMoveLeft,
        HeroMoveRight, HeroPunch, HeroKick, HeroGrab, HeroJump, HeroSwitch, AttackSnibbet, NavigateSkipCine,
        NavigateSkipTobbDialog, NavigateFullScreenCine, NavigateUserSelection, CameraUp, CameraDown, CameraLeft,
        CameraRight, Count
    };
    static qCTStr<char> GetLabel(int a_iInput);             // "(None)" for -1 and any index past the table
};
extern qCTStr<char> const c_asZ4GameInputDefLabels[qSZ4GameInputDef::Count];
extern qSInputKey::EType const c_asZ4GameInputDefConsoleCombo[qSZ4GameInputDef::Count];   // one pad key each
extern qCTStr<char> const c_sGameInputNone;                 // "(None)"
