// The boss group's check of the hook list its record names.
#include "Corlan2/K/KR5Enemy/CKGrpR5Boss.h"

int CKGrpR5Boss::PostLoad(ESerializationType a_eType)
{
    if (IKGroup<CKHkR5Boss>::PostLoad(a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The base refused a looping list, so this walk ends.
    for (IKHook* pHook = m_pFirstHook; pHook; pHook = pHook->m_pNext)
    {
        if (!pHook->IsKindOfClass(c_uBossIdent))
        {
            return 0;
        }
    }
    return 1;
}
