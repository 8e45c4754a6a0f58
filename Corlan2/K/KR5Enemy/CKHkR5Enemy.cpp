/*
 * Defines the enemy hook's constructor and destructor out of line, both defaulted.
 */
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"

CKHkR5Enemy::CKHkR5Enemy() = default;
CKHkR5Enemy::~CKHkR5Enemy() = default;
