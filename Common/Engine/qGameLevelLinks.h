// The levels a level needs in memory with it: its siblings and dependencies
// (read by the level streamer) and a third list stored with them. Level
// files carry them as "*a_pLinks".
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Resource/qResourceUniqueId.h"
#include "Common/Serialization/qSerializable.h"

class qCGameLevelDatabase;

class qCGameLevelLinks : public qISerializable
{
    qDECLARE_CLASS(qCGameLevelLinks, qISerializable, 105465219)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCGameLevelLinks() = default;
    qCGameLevelLinks(qCGameLevelLinks const&) = default;
    qCGameLevelLinks& operator=(qCGameLevelLinks const&) = default;
    ~qCGameLevelLinks() override = default;

    // The base, then the three vectors, each unnamed.
    bool Serialize(qISerializer& a_roSerializer) override;
    void Clear();

    qCGameLevelDatabase* m_pDatabase = nullptr;         // editor only; not owned
    qCTVector<qCResourceUniqueId> m_vSiblings;
    qCTVector<qCResourceUniqueId> m_vDependencies;
    qCTVector<qCResourceUniqueId> m_vOthers;            // stored, unused by the streamer
};
