// The class factory's row of the particles sequencer's hook.
#include "Commun/K/KParticlesSequencer/CKHkParticlesSequencer.h"
#include "K/KCore/CKCoreFactory.h"

K_REGISTER_CLASS(CKHkParticlesSequencer, CKHkParticlesSequencer::c_uClassType, CKHkParticlesSequencer::c_uClassID, 1);
