// The entity forms of the timeline context's user lookup.
#include "Common/GameEntity/qEntityCinematicUsers.h"

template qIEntityCpntSettings* qCCinematicContext::FindFirstUserT<qIEntityCpntSettings>() const;
template qIEntityCpnt* qCCinematicContext::FindFirstUserT<qIEntityCpnt>() const;
