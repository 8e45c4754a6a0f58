// The keyboard adapter.
#include "K/KModules/KIL/KKeyboard/QEngine/Q_CKKeyboard.h"

#include <cstring>

// Marks every key's text id as 0xFFFFFFFF, leaving the other tables alone.
int Q_CKKeyboard::InitializeData(CKParams*)
{
    std::memset(m_au32TextIds, 0xFF, sizeof m_au32TextIds);
    return 1;
}
