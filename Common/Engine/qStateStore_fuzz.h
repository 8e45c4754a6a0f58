// The state-store side of the engine library's object-file fuzz target: a
// loaded level holding stores or apply objects joins a scene, starts, has its
// states recorded and applied through a state save and every index applied,
// then leaves; apply objects must stay in at most one store's list.
#pragma once

#include <cstdlib>

#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qMonoStateStore.h"
#include "Common/Engine/qMultiStateStore.h"
#include "Common/Engine/qStateSave.h"

inline void ExerciseLoadedStateStores(qCGameLevel& a_roLevel)
{
    qCTVector<qCGameObject*> const& rvpObjects = a_roLevel.GetGameObjects();
    bool bAny = false;
    for (unsigned int u = 0; u < rvpObjects.GetLength(); ++u)
        bAny = bAny || dynamic_cast<qCMultiStateApplyGo*>(rvpObjects[u]) || dynamic_cast<qCMultiStateStoreGo*>(rvpObjects[u])
            || dynamic_cast<qCMonoStateStoreGo*>(rvpObjects[u]);
    if (!bAny)
        return;
    qCGameScene oScene;
    oScene.AddLevel(a_roLevel, true);
    oScene.GameStart();
    oScene.GameStop();
    oScene.GameStart();
    qCStateSave oSave;
    oSave.SetScene(&oScene);
    oSave.SynchroEntriesWithScene();
    oSave.SynchroValuesFromScene(qCTStr<char>());
    oSave.ApplyToScene(qCTStr<char>());
    qCGameReport oReport;
    oSave.GameCheck(oReport);
    for (unsigned int u = 0; u < rvpObjects.GetLength(); ++u)
    {
        if (qCMultiStateStoreGo* const pStore = dynamic_cast<qCMultiStateStoreGo*>(rvpObjects[u]))
        {
            unsigned int uLinked = 0;
            for (qCMultiStateApplyGo* p = pStore->GetApplies().GetFirst(); !pStore->GetApplies().IsEnd(p);
                 p = p->qCTNodeListNode<qCMultiStateApplyGo, 0>::GetNext())
                if (p->GetRegisteredStore() != pStore || ++uLinked > rvpObjects.GetLength())
                    std::abort();
            for (unsigned int i = 0; i < 3; ++i)
                pStore->SetCurrentState(i, true);
        }
        if (qCMultiStateApplyGo* const pApply = dynamic_cast<qCMultiStateApplyGo*>(rvpObjects[u]))
        {
            // Snapshots as read, saved and loaded without synchronizing first.
            qCTVector<qCGameObject*> vpObjects;
            pApply->FillPointers(vpObjects);
            for (unsigned int s = 0; s < pApply->m_vpStates.GetLength(); ++s)
                pApply->m_vpStates[s]->Save(vpObjects), pApply->m_vpStates[s]->Load(vpObjects);
            pApply->SynchronizeStatesWithStore();
        }
        if (qCMonoStateStoreGo* const pMono = dynamic_cast<qCMonoStateStoreGo*>(rvpObjects[u]))
            pMono->GameCheck(qSGameCheck::SaveGame, oReport);
    }
    oScene.GameStop();
    oScene.RemoveLevel(a_roLevel);
}
