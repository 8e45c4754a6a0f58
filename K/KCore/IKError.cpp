// Error objects and the error manager.
#include "K/KCore/IKError.h"

#include <cstdlib>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"

// Turns an error code into a French text in two steps: the upper 16 bits of the code pick an error
// object from a table, and that object picks the text. CKErrorManager owns the table and its
// objects; Initialize builds them through the class factory, so a class missing from the factory
// at that moment leaves its entry null. A lookup before Initialize or after Destroy still answers
// a fallback text.
K_REGISTER_CLASS(CKCoreError, CKCoreError::c_uClassType, CKCoreError::c_uClassID, 1);

char const* CKCoreError::GetErrorMessage(int a_iCode)
{
    switch (a_iCode)
    {
    case 0x20000: return "Le fichier demande n'a pu etre ouvert.";
    case 0x20001:
        return "La sauvegarde de cet objet a change et on a plus besoin de lire les anciennes donnees. il faut donc "
               "faire un seek dans le fichier.";
    case 0x20002:
        return "La lecture de l'objet n'a pas ete faite avec succes (surement a cause de changement de version). Les "
               "donnees de l'objet sont donc remis a leur valeur par defaut.";
    default: return "L'erreur n'est pas documentee par le module KCore";
    }
}

CKErrorManager::~CKErrorManager()
{
    Destroy();
}

int CKErrorManager::Initialize()
{
    Destroy();
    CKCoreFactory* pFactory = g_pYellowPages ? g_pYellowPages->GetCoreFactory() : nullptr;
    m_u32MaxModule = pFactory ? pFactory->KGetTypeMaxID(14) : 0;
    // The id is itself the index, hence one entry more than the highest id: a highest id of 2
    // gives entries 0 to 2.
    m_ppErrors = static_cast<IKError**>(std::calloc(m_u32MaxModule + 1, sizeof(IKError*)));
    if (!m_ppErrors)
    {
        m_u32MaxModule = 0;
        return 0;
    }
    for (uint32_t i = 0; i <= m_u32MaxModule; ++i)
    {
        IKBaseClass* pObject = InternKCreateClassTI(14, i);
        m_ppErrors[i] = dynamic_cast<IKError*>(pObject);
        if (pObject && !m_ppErrors[i])
        {
            KDeleteClass(pObject);  // registered under type 14 but no error object
        }
    }
    return 1;
}

void CKErrorManager::Destroy()
{
    if (!m_ppErrors)
    {
        return;
    }
    for (uint32_t i = 0; i <= m_u32MaxModule; ++i)
    {
        delete m_ppErrors[i];
    }
    std::free(m_ppErrors);
    m_ppErrors = nullptr;
    m_u32MaxModule = 0;
}

char const* CKErrorManager::GetErrorMessage(int a_iCode) const
{
    if (a_iCode == 0)
    {
        return "L'erreur n'est pas documente.";
    }
    // 0x20001 gives module 2, the entry of CKCoreError. The unsigned cast makes a negative code a
    // module of 0x8000 or more instead of a negative index.
    uint32_t u32Module = static_cast<uint32_t>(a_iCode) >> 16;
    if (!m_ppErrors || u32Module > m_u32MaxModule || !m_ppErrors[u32Module])
    {
        return "L'erreur n'est pas referencee.";
    }
    return m_ppErrors[u32Module]->GetErrorMessage(a_iCode);
}
