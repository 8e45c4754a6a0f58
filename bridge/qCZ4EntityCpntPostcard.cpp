/*
 * Passes a postcard's stage and number to the game scene on activation. Both are read through a
 * reference at that moment, so the settings object must outlive the component.
 */
#include "bridge/qCZ4EntityCpntPostcard.h"

#include "Common/Engine/qGameAtom.h"
#include "Common/Reflection/qMetaClass.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4EntityCpntPostcardSettings.h"
#include "bridge/qCZ4GameScene.h"

qIMPLEMENT_CLASS(qCZ4EntityCpntPostcard);

void qCZ4EntityCpntPostcard::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    qRefuseReflectedConstruction(a_roMetaClass);
}

// It needs no game-engine object: it serves no kind (ident 0 is no class's).
qCZ4EntityCpntPostcard::qCZ4EntityCpntPostcard(qCZ4EntityCpntPostcardSettings const& a_roSettings)
    : qCZ4EntityCpnt(a_roSettings, 0), m_roPostcardSettings(a_roSettings)
{
}

void qCZ4EntityCpntPostcard::InternActivate()
{
    // Without a game scene the activation does nothing, and the find is not kept for later.
    if (qCZ4GameScene* const pScene = qCZ4Bridge::GetGameScene())
        pScene->PlayerFindNewPostCard(static_cast<qSZ4GameStages::EType>(m_roPostcardSettings.m_uStage),
                                      m_roPostcardSettings.m_uPostCard);
}
