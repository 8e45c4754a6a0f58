// The timeline context's user lookups for entity component settings and
// entity components, the two forms the entity blocs call: made once, in
// this library, since the context below knows nothing of entities.
#pragma once

#include "Common/Cinematic/qCinematicContext.h"
#include "Common/GameEntity/qEntityCpnt.h"

extern template qIEntityCpntSettings* qCCinematicContext::FindFirstUserT<qIEntityCpntSettings>() const;
extern template qIEntityCpnt* qCCinematicContext::FindFirstUserT<qIEntityCpnt>() const;
