// The current yellow pages.
#include "K/KCore/CKYellowPages.h"

#include "K/KCore/CKCoreManager.h"
#include "K/KCore/CKGameLoop.h"
#include "K/KCore/CKServiceManager.h"
#include "K/KCore/IKVirtualSticks.h"

// Resolves the type and id pairs that a loaded file names into objects that already exist, and
// holds the pointer to the current registry. FindNonRecreableInstances answers some pairs from its
// own entries and hands the others to the game loop, core manager, collision service or graphic
// module. The virtual stick source is kept here as well, as a single replaceable pointer.
constinit CKYellowPages* g_pYellowPages = nullptr;

CKYellowPages::CKYellowPages()
{
    g_pYellowPages = this;
}

CKYellowPages::~CKYellowPages()
{
    // Another instance may have become current since, and its pointer must survive this
    // destructor.
    if (g_pYellowPages == this)
    {
        g_pYellowPages = nullptr;
    }
}

void CKYellowPages::SetInstance(CKYellowPages* a_pPages)
{
    g_pYellowPages = a_pPages;
}

CKYellowPages* CKYellowPages::GetInstance()
{
    return g_pYellowPages;
}

namespace
{
bool GiveYellowPages(IKSerializable* a_pObject, IKSerializable**& a_ppOut)
{
    // With a null a_ppOut the call is a pure existence test; the result depends on a_pObject
    // alone.
    if (a_ppOut)
    {
        a_ppOut[0] = a_pObject;
    }
    return a_pObject != nullptr;
}
}  // namespace

bool CKYellowPages::FindNonRecreableInstances(unsigned a_uType, unsigned a_uId, unsigned a_uCount,
                                              IKSerializable**& a_ppOut) const
{
    switch (a_uType)
    {
    case 0:
        switch (a_uId)
        {
        case 1: return GiveYellowPages(m_pServiceManager, a_ppOut);
        case 2: return GiveYellowPages(m_pGraphicModule, a_ppOut);
        case 3: return GiveYellowPages(m_pSoundModule, a_ppOut);
        case 4: return GiveYellowPages(m_pInputModule, a_ppOut);
        default: return m_pGameLoop && m_pGameLoop->FindNonRecreableInstances(a_uType, a_uId, a_uCount, a_ppOut);
        }
    case 1:
    {
        CKServiceManager* pServices = GetServiceManager();
        return pServices && GiveYellowPages(pServices->FindService(a_uId), a_ppOut);
    }
    case 2:
    case 4:
    case 12:
        return m_pCoreManager && m_pCoreManager->FindNonRecreableInstances(a_uType, a_uId, a_uCount, a_ppOut);
    case 11:
        // Id 6 alone goes to the collision service; other ids of type 11 share the graphic
        // module's branch with types 10 and 13.
        if (a_uId == 6)
        {
            // The projectile pool's volumes: the collision service made them.
            return m_pServiceCollision &&
                   m_pServiceCollision->FindNonRecreableInstances(a_uType, a_uId, a_uCount, a_ppOut);
        }
        [[fallthrough]];
    case 10:
    case 13:
        return m_pGraphicModule && m_pGraphicModule->FindNonRecreableInstances(a_uType, a_uId, a_uCount, a_ppOut);
    default:
        // An unhandled type succeeds only if no objects were asked for.
        return a_uCount == 0;
    }
}

namespace
{
constinit IKVirtualSticks* s_pVirtualSticks = nullptr;
}

void IKVirtualSticks::Install(IKVirtualSticks* a_pSticks)
{
    s_pVirtualSticks = a_pSticks;
}

IKVirtualSticks* IKVirtualSticks::Get()
{
    return s_pVirtualSticks;
}

CVector2 KGetVirtualStickPosition(unsigned a_uStick)
{
    IKVirtualSticks const* pSticks = IKVirtualSticks::Get();
    // Without an installed source callers get a default vector, so they need no null test.
    return pSticks ? pSticks->GetStickPosition(a_uStick) : CVector2{};
}
