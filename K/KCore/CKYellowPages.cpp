// The current yellow pages.
#include "K/KCore/CKYellowPages.h"

constinit CKYellowPages* g_pYellowPages = nullptr;

CKYellowPages::CKYellowPages()
{
    g_pYellowPages = this;
}

CKYellowPages::~CKYellowPages()
{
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
