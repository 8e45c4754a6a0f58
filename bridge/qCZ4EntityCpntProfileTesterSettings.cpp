/*
 * Registers the tester's settings, creates the component from them and serializes the category
 * with one index per kind of item. Serialize handles two layouts, which differ by a leading string
 * and a trailing category.
 */
#include "bridge/qCZ4EntityCpntProfileTesterSettings.h"

#include "Common/Kernel/qString.h"
#include "Common/Reflection/qMetaClass.h"
#include "bridge/qCZ4EntityCpntProfileTester.h"

qIMPLEMENT_CLASS(qCZ4EntityCpntProfileTesterSettings);

void qCZ4EntityCpntProfileTesterSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb Profile tester"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uMinor));
}

qIEntityCpnt* qCZ4EntityCpntProfileTesterSettings::NewCpnt() const { return new qCZ4EntityCpntProfileTester(*this); }

bool qCZ4EntityCpntProfileTesterSettings::Serialize(qISerializer& a_roSerializer)
{
    unsigned int const uMinor = _GetMinor(a_roSerializer, c_uClassId, c_uMinor);
    if (!qIEntityCpntSettings::Serialize(a_roSerializer))
        return false;
    // Only loading has an old string to consume; it must be read here, before the indexes, to keep
    // the fields after it aligned.
    if (uMinor == 0 && !a_roSerializer.IsSaving())
    {
        qCTString<char> sDropped;
        if (!a_roSerializer.Serialize(sDropped, ""))
            return false;
    }
    // The order of this chain is the stored format. The category comes last because it was added
    // in minor 1; the chain stops at the first failure.
    return a_roSerializer.Serialize(m_uObjectIndex, "") && a_roSerializer.Serialize(m_uTechniqueIndex, "")
           && a_roSerializer.Serialize(m_uUpgradeIndex, "") && a_roSerializer.Serialize(m_uFigurineIndex, "")
           && a_roSerializer.Serialize(m_uPostCardStage, "") && a_roSerializer.Serialize(m_uPostCardIndex, "")
           && _SerializeSince(a_roSerializer, uMinor, 1, m_uCategory);
}
