// The blow record an enemy asks for with message 0x1304 is the enemies' own.
#pragma once

#include "Corlan2/K/KR5Enemy/SR5EnemyHitProperties.h"  // IWYU pragma: export
