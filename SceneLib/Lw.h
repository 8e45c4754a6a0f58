// The scene library's public interface in one include for its host.
#pragma once

#include "SceneLib/src/LwDevice.h"
#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/src/plcore/LwPlugin.h"
#include "SceneLib/src/plcore/LwResources.h"
#include "SceneLib/src/plcore/LwSList.h"
#include "SceneLib/src/plcore/LwString.h"
#include "SceneLib/src/plcore/LwTypes.h"
