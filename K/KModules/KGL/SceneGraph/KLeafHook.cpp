// A hook's scene leaf, set and cleared here where the leaf's class is known;
// the hook hears of each change through its own callbacks.
#include "K/KCore/IKHook.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"

bool KAttachLeafToHook(CSGLeaf* a_pLeaf, IKHook* a_pHook)
{
    a_pHook->m_apRefs[1] = a_pLeaf;
    a_pHook->KGLObjectAttached(a_pLeaf);
    return true;
}

bool KChangeLeafOnHook(CSGLeaf* a_pLeaf, IKHook* a_pHook)
{
    if (a_pHook->GetSceneLeaf())
    {
        KDetachLeafToHook(a_pHook);
    }
    return KAttachLeafToHook(a_pLeaf, a_pHook);
}

void KDetachLeafToHook(IKHook* a_pHook)
{
    CSGLeaf* pOld = a_pHook->GetSceneLeaf();
    a_pHook->m_apRefs[1] = nullptr;
    a_pHook->KGLObjectDetached(pOld);
}

IKSerializable* GetSerializableFromSGLeaf(CSGLeaf* a_pLeaf)
{
    return a_pLeaf;
}
