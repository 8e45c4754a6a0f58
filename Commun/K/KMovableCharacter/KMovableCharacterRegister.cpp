// The class factory's row of the movable character (its third number is the
// factory's revision 5, which registration keeps and ignores).
#include "Commun/K/KMovableCharacter/CKHkMovableCharacter.h"
#include "K/KCore/CKCoreFactory.h"

K_REGISTER_CLASS(CKHkMovableCharacter, CKHkMovableCharacter::c_uClassType, CKHkMovableCharacter::c_uClassID,
                 CKHkMovableCharacter::c_uFactoryRevision);
