// The input layer's error texts, and the error manager's finding them.
#include "K/KModules/KIL/Error/CKILError.h"

#include <gtest/gtest.h>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/KTestClasses.h"

namespace
{
// Checks the code-to-text lookup directly, then through the error manager. The table of cases
// takes both ends of the range, the two undocumented slots, the first code past the end, and 0 and
// -1, which lie below the range.
TEST(CKILError, TextsByCode)
{
    CKILError error;
    struct SCase
    {
        int m_iCode;
        char const* m_pText;
    };
    SCase const aCases[] = {
        {0x30000, "L'initialisation des libraries pour la gestion des pads a echouee"},
        {0x30004, "L'erreur n'est pas documentee par le module KIL"},
        {0x30005, "Le nombre d'etat de retour du filtre a seuil est supperieur au nombre maximum autorise (par defaut:4)"},
        {0x30017, "La creation des vibrations du pad par directinput a echouee"},
        {0x3001B, "L'erreur n'est pas documentee par le module KIL"},
        {0x30022, "Donnees de loa souris non recuperees"},
        {0x30028, "Probleme lors de la sauvegarde de la configuration utilisateur"},
        {0x30029, "L'erreur n'est pas documentee par le module KIL"},
        {0, "L'erreur n'est pas documentee par le module KIL"},
        {-1, "L'erreur n'est pas documentee par le module KIL"},
    };
    for (SCase const& c : aCases)
    {
        // The code is printed in hex so that a failure reads like the table above.
        EXPECT_STREQ(error.GetErrorMessage(c.m_iCode), c.m_pText) << std::hex << c.m_iCode;
    }
    EXPECT_TRUE(error.IsKindOfClass(206));
    EXPECT_TRUE(error.IsKindOfClass(2046));
    EXPECT_EQ(error.KUInitialize(), 1);
}

TEST(CKILError, TheErrorManagerCreatesIt)
{
    CKTestWorld world;
    CKErrorManager manager;
    // The manager is given no error object here, so the text below can be found only if it gets
    // one itself.
    ASSERT_EQ(manager.Initialize(), 1);
    EXPECT_STREQ(manager.GetErrorMessage(0x30022), "Donnees de loa souris non recuperees");
}
}  // namespace
