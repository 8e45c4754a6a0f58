/*
 * Registers the postcard settings, creates their component and reads four layouts of stored data.
 * Serialize takes the minor version first, then the base's fields, then the fields that this minor
 * holds.
 */
#include "bridge/qCZ4EntityCpntPostcardSettings.h"

#include "Common/Kernel/qString.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaClass.h"
#include "bridge/qCZ4EntityCpntPostcard.h"

qIMPLEMENT_CLASS(qCZ4EntityCpntPostcardSettings);

void qCZ4EntityCpntPostcardSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb Postcard"_qs);
    a_roMetaClass.SetIcon(qIcons::Z4Game);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uMinor));
}

qIEntityCpnt* qCZ4EntityCpntPostcardSettings::NewCpnt() const { return new qCZ4EntityCpntPostcard(*this); }

bool qCZ4EntityCpntPostcardSettings::Serialize(qISerializer& a_roSerializer)
{
    unsigned int const uMinor = _GetMinor(a_roSerializer, c_uClassId, c_uMinor);
    if (!qIEntityCpntSettings::Serialize(a_roSerializer))
        return false;
    unsigned int uDropped = 0;
    qCTString<char> sDropped;
    // An old layout must be read with the same count and types of fields it was written with, or
    // whatever follows would be misread. Minors 0 to 2 leave m_uStage and m_uPostCard as they were
    // before the call.
    switch (uMinor)
    {
    case 0: return a_roSerializer.Serialize(uDropped, "") && a_roSerializer.Serialize(uDropped, "");
    case 1: return a_roSerializer.Serialize(uDropped, "");
    case 2: return a_roSerializer.Serialize(sDropped, "");
    default: return a_roSerializer.Serialize(m_uStage, "") && a_roSerializer.Serialize(m_uPostCard, "");
    }
}
