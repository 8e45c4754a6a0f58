// The graphics module's error texts.
#include "K/KModules/KGL/CKGLError.h"

#include <iterator>

#include "K/KCore/CKCoreFactory.h"

// Turns a graphics module error code into a French text. A text's position in the table is its
// code less 0x10000, so a new text belongs at the end: one put in the middle would shift the codes
// of those after it. The answers are string literals, so the caller gets a text for any code and
// must not free it.
K_REGISTER_CLASS(CKGLError, CKGLError::c_uClassType, CKGLError::c_uClassID, 1);

namespace
{
// By code - 0x10000.
char const* const c_aszKGLErrorTexts[] = {
    "L'attachement du plugin a echoue.",
    // clang-format off
    "L'initialisation de la bibliotheque de scene a echouee. Verifier que vous avez une version recente de DirectX. Et essayer aussi de fermer toutes les applications actuellement ouverte (3DSMAX, MAYA, etc...) et de relancer l'application.",
    "La creation du raster a echouee",
    "La destruction du raster a echouee",
    "Le stream n'a pu etre ouvert",
    "La geometrie n'a pu etre creee",
    "La geometrie n'a pu etre sauvegardee",
    "La geometrie n'a pu etre chargee",
    "Une geometrie ne peut etre creee sans vertice",
    "Une geometrie ne peut etre creee sans indices de triangulation",
    "La geometrie ne dispose pas de coordonnees de textures alors que le nombre de sets de texture est different de 0",
    // clang-format on
    "La geometrie dispose de coordonnees de textures alors que le nombre de sets de texture est 0",
    "Le skin n'a pu etre cree",
    "La creation d'un skin necessite un CHierarchyNode (a_pHierarchyNode) non NULL",
    "La creation d'un skin necessite un tableau de poids (a_pVertexWeights) non NULL",
    "La creation d'un skin necessite un tableau d'association bones/ vertex (a_ui32VertexIndices) non NULL",
    "La hierarchie n'a pu etre creer",
    "Une hierarchie ne peut pas avoir 0 bones",
    "Une hierarchie doit avoir un bone Root",
    "La hierachie de bones ne contient pas le bon nombre de bones",
    "Le numero du bone est invalide",
    "La texture n'a pas pu etre lu",
    "Le dictionaire de texture n'a pu etre creer",
    "Le dictionaire de texture n'a pu etre lu",
    "Le dictionaire de texture n'a pu etre sauvegarde",
    "Un Ground ne peut etre cree sans vertex",
    "Un Ground ne peut etre cree sans triangle",
    "OwnerType du BoundingVolume non valide",
};
// Also catches a comma lost between two texts: the compiler would join them into one and the count
// would fall to 27.
static_assert(std::size(c_aszKGLErrorTexts) == 0x1C, "codes 0x10000 to 0x1001B");
}  // namespace

char const* CKGLError::GetErrorMessage(int a_iCode)
{
    // The unsigned subtraction folds both bounds into one test: 0x10001 gives index 1, while
    // 0xFFFF wraps to 0xFFFFFFFF and gets the fallback text.
    unsigned uIndex = static_cast<unsigned>(a_iCode) - 0x10000u;
    return uIndex < std::size(c_aszKGLErrorTexts) ? c_aszKGLErrorTexts[uIndex]
                                                  : "L'erreur n'est pas documentee par le module KGL";
}
