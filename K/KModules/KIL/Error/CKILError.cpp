// The input layer's error texts.
#include "K/KModules/KIL/Error/CKILError.h"

#include <iterator>

#include "K/KCore/CKCoreFactory.h"

// Turns an input-layer error code into its French text by using the code's offset from 0x30000 as
// an index into a table. Codes outside the table, and the two slots that have no text of their
// own, share one fallback string, so a lookup does not yield null. The lookup reads no member of
// the object. The registration makes the class known to the core factory by its type and ID.
K_REGISTER_CLASS(CKILError, CKILError::c_uClassType, CKILError::c_uClassID, 1);

namespace
{
// Fills the gaps at 0x30004 and 0x3001B and answers for codes out of range. The slots must stay in
// the table: without them each later text would move to a lower code.
char const c_szKILUndocumented[] = "L'erreur n'est pas documentee par le module KIL";

// By code - 0x30000.
char const* const c_aszKILErrorTexts[] = {
    "L'initialisation des libraries pour la gestion des pads a echouee",
    "La commande a mappe est en dehors des possibilites du pad",
    "La commande a mappe est en dehors des possibilites de la souris",
    "La commande a mappe est en dehors des possibilites du clavier",
    c_szKILUndocumented,
    "Le nombre d'etat de retour du filtre a seuil est supperieur au nombre maximum autorise (par defaut:4)",
    "La creation du device8 par DirectInput a echouee",
    "La creation du clavier par DirectInput a echouee",
    "Le formattage des donnees pour le clavier par DirectInput a echouee",
    "L'initialisation du niveau de cooperation du clavier entre les applications par DirectInput a echouee",
    "L'initialisation du clavier par DirectInput a echouee",
    "L'initialisation des proprietes du clavier par DirectInput a echouee",
    "La creation de la souris par DirectInput a echouee",
    "Le formattage des donnees pour la souris par DirectInput a echouee",
    "L'initialisation du niveau de cooperation de la souris entre les applications par DirectInput a echouee",
    "L'initialisation de la souris par DirectInput a echouee",
    "L'initialisation des proprietes de la souris par DirectInput a echouee",
    "La creation du pad par DirectInput a echouee",
    "Le formattage des donnees pour le pad par DirectInput a echouee",
    "L'initialisation du niveau de cooperation du pad entre les applications par DirectInput a echouee",
    "L'enumeration des possibilites du pad a echouee",
    "L'initialisation du pad par DirectInput a echouee",
    "L'initialisation des proprietes du pad par DirectInput a echouee",
    "La creation des vibrations du pad par directinput a echouee",
    "L'ouverture des port des pads de la PS2 a echouee",
    "Le pad est deconnecte",
    "Le pad n'est pas stable",
    c_szKILUndocumented,
    "Aucuns claviers trouves",
    "Clavier non cree",
    "Donnees du clavier non recuperees",
    "Donnees du clavier non lues",
    "Aucunes souris trouves",
    "Souris non cree",
    "Donnees de loa souris non recuperees",
    "Donnees de la souris non lues",
    "Aucuns pads trouves",
    "Pad non cree",
    "Donnees du pad non recuperees",
    "Donnees du pad non lues",
    "Probleme lors de la sauvegarde de la configuration utilisateur",
};
// A text's position is its code, and 0x29 is 41 entries. A line added or dropped stops the build
// here; two swapped lines do not.
static_assert(std::size(c_aszKILErrorTexts) == 0x29, "one text per code 0x30000-0x30028");
}  // namespace

// The returned pointer is to static text, so the caller must not free it.
char const* CKILError::GetErrorMessage(int a_iCode)
{
    // Unsigned arithmetic wraps codes below 0x30000 to huge values, so one comparison covers both
    // ends: 0x30022 gives index 34, while 0 gives 0xFFFD0000 and takes the fallback.
    unsigned const uIndex = static_cast<unsigned>(a_iCode) - 0x30000u;
    return uIndex < std::size(c_aszKILErrorTexts) ? c_aszKILErrorTexts[uIndex] : c_szKILUndocumented;
}
