// The class factory's rows of the boss: its group, its arena, its sequences, its ground patches and the boss hook.
#include "Corlan2/K/KR5Enemy/CKGrpR5Boss.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/CKR5BossSequence.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/Grid/CKR5BossCell.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/Grid/CKR5BossGrid.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/GroundPatch/CKR5BossGroundPatch.h"
#include "K/KCore/CKCoreFactory.h"

K_REGISTER_CLASS(CKR5BossGrid, CKR5BossGrid::c_uClassType, CKR5BossGrid::c_uClassID, 1);
K_REGISTER_CLASS(CKR5BossCell, CKR5BossCell::c_uClassType, CKR5BossCell::c_uClassID, 1);
K_REGISTER_CLASS(CKR5BossSequence, CKR5BossSequence::c_uClassType, CKR5BossSequence::c_uClassID, 1);
K_REGISTER_CLASS(CKR5BossGroundPatch, CKR5BossGroundPatch::c_uClassType, CKR5BossGroundPatch::c_uClassID, 1);
K_REGISTER_CLASS(CKGrpR5Boss, CKGrpR5Boss::c_uClassType, CKGrpR5Boss::c_uClassID, 1);
K_REGISTER_CLASS(CKHkR5Boss, CKHkR5Boss::c_uClassType, CKHkR5Boss::c_uClassID, 56);
