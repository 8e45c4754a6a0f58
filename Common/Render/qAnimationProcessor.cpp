// The animation processor interface's registration.
#include "Common/Render/qAnimationProcessor.h"

qIMPLEMENT_CLASS(qIAnimationProcessor);
