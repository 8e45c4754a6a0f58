// The player record's registration.
#include "Commun/K/KGameManager/CKPlayer.h"

#include "K/KCore/CKCoreFactory.h"

K_REGISTER_CLASS(CKPlayer, CKPlayer::c_uClassType, CKPlayer::c_uClassID, 1);
