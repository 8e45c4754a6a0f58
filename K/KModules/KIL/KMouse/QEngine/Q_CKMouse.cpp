// The mouse adapter.
#include "K/KModules/KIL/KMouse/QEngine/Q_CKMouse.h"

#include <cstring>

// Sets every control value to 0xFF, leaving references and text ids alone.
int Q_CKMouse::InitializeData(CKParams*)
{
    std::memset(m_au8Values, 0xFF, sizeof m_au8Values);
    return 1;
}
