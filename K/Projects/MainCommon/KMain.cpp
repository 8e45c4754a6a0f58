// The first-call path. Runs inside the first registration record during
// static initialisation, so it reads only constant-initialised globals.
#include "K/Projects/MainCommon/KMain.h"

#include "K/KCore/CFileIOManager.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKCoreManager.h"
#include "K/KCore/CKYellowPages.h"

// Makes, publishes and destroys the core objects behind a single flag. Common_PreMain runs
// InitModules when the flag is clear; PostMain undoes that and clears it, so the pair can be
// repeated. g_Params is constant-initialised and outlives the yellow pages, which are handed its
// address.
constinit CKParams g_Params;

namespace
{
constinit bool s_bFirstCall = false;
constinit CKYellowPages* s_pYellowPages = nullptr;
constinit CKCoreFactory* s_pCoreFactory = nullptr;
constinit CKCoreManager* s_pCoreManager = nullptr;
constinit CFileIOManager* s_pFileIOManager = nullptr;
}  // namespace

void Common_PreMain()
{
    if (!s_bFirstCall)
    {
        // Set before the modules are made, so a nested call during InitModules returns at once.
        s_bFirstCall = true;
        MakeFirstAllocation();
        InitModules();
    }
}

void PreMain()
{
    Common_PreMain();
}

int MakeFirstAllocation()
{
    return 0;
}

void DestroyFirstAllocation()
{
}

void InitModules()
{
    s_pYellowPages = new CKYellowPages;
    s_pYellowPages->SetKParams(&g_Params);
    s_pCoreFactory = new CKCoreFactory;
    s_pYellowPages->SetCoreFactory(s_pCoreFactory);
    CRegisterClass::RegisterAll(s_pCoreFactory);
    s_pCoreManager = new CKCoreManager;
    s_pYellowPages->SetCoreManager(s_pCoreManager);
    s_pFileIOManager = new CFileIOManager;
    s_pYellowPages->SetFileIOManager(s_pFileIOManager);
}

void DestroyModules()
{
    // Modules go in reverse order of creation and the pages last. Pointers are nulled after
    // deletion, so a second call deletes nothing; delete accepts null.
    CKYellowPages* pPages = s_pYellowPages;
    delete s_pFileIOManager;
    s_pFileIOManager = nullptr;
    delete s_pCoreManager;
    s_pCoreManager = nullptr;
    delete s_pCoreFactory;
    s_pCoreFactory = nullptr;
    if (pPages)
    {
        pPages->SetFileIOManager(nullptr);
        pPages->SetCoreManager(nullptr);
        pPages->SetCoreFactory(nullptr);
        pPages->SetKParams(nullptr);
    }
    delete pPages;
    s_pYellowPages = nullptr;
    CKYellowPages::SetInstance(nullptr);
}

void PostMain()
{
    DestroyModules();
    DestroyFirstAllocation();
    s_bFirstCall = false;
}

CKParams* Common_GetKParam()
{
    return &g_Params;
}
