// The sound module's error texts.
#include "K/KModules/KSL/Error/CKSLError.h"

#include "K/KCore/CKCoreFactory.h"

// Gives the error text for a code, with one general text for all codes but 0x40000.
K_REGISTER_CLASS(CKSLError, CKSLError::c_uClassType, CKSLError::c_uClassID, 1);

char const* CKSLError::GetErrorMessage(int a_iCode)
{
    // The second literal is split because a hex escape swallows following hex digits, here the
    // "e".
    return a_iCode == 0x40000 ? "Le dictionnaire de sons ne peut pas \xEAtre sauvegard\xE9"
                              : "L'erreur n'est pas document\xE9" "e par le module KSL";
}
