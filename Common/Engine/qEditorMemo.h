// Editor memos: the editor's own view state kept with its data (tree-view
// flags, camera placements). The game never uses them; they only load and
// save without loss so the editor's files stay readable.
#pragma once

#include "Common/Math/qVec3.h"
#include "Common/Serialization/qSerializable.h"
#include "Common/Serialization/qValueSerialization.h"

class qCEditorMemoTreeViewStatus : public qISerializable
{
    qDECLARE_CLASS(qCEditorMemoTreeViewStatus, qISerializable, 56978649)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // version 1.1

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    // The two maps, unnamed; minor 0 data held one map of numbers, read and dropped.
    bool Serialize(qISerializer& a_roSerializer) override;

    qCTMapStorage<qCTString<char>, bool> m_oFirst;
    qCTMapStorage<qCTString<char>, bool> m_oSecond;
};

class qCEditorMemoCamera : public qISerializable
{
    qDECLARE_CLASS(qCEditorMemoCamera, qISerializable, 32347560)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // version 1.1

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    // Two vectors, then six more from minor 1 on; older data keeps the last six.
    bool Serialize(qISerializer& a_roSerializer) override;

    qCVec3 m_avPlacements[8];
};
