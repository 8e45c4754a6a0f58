// The level identifier and its stored form.
#include "Common/Resource/qGameLevelIdentifier.h"

#include <cstring>

#include "Common/Kernel/qPlatform.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Serialization/qSerializer.h"

qIMPLEMENT_CLASS(qCGameLevelIdentifier);

void qCGameLevelIdentifier::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Game level links"_qs);
    // Serialize writes the fields of minor version 2 whenever it saves, so this number and the
    // constant there have to be raised together.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
    // Offsets taken on an object: the class is not standard-layout.
    qCGameLevelIdentifier const oSample;
    // Gives the distance in bytes from the start of the sample object to one of its members.
    auto const Offset = [&oSample](void const* a_pMember) {
        return static_cast<unsigned long>(static_cast<char const*>(a_pMember) - reinterpret_cast<char const*>(&oSample));
    };
    qTRegisterAttribute<qCResourceUniqueId>(a_roMetaClass, 105465709, "m_oIdentifier"_qs, Offset(&oSample.m_oIdentifier));
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, 105465710, "m_sLevelFolder"_qs, Offset(&oSample.m_sLevelFolder))
        .SetLabel("Editor folder"_qs);
    // Registered with its accessors and not by offset, so a write through the property passes the
    // check in UiSetLevelShortId.
    qIMetaProperty& roShortId = _qRegisterAccessorProperty<qCGameLevelIdentifier>(
        a_roMetaClass, 132065340, "GetLevelShortId/UiSetLevelShortId"_qs, &qCGameLevelIdentifier::GetLevelShortId,
        &qCGameLevelIdentifier::UiSetLevelShortId);
    roShortId.SetLabel("Pointer short Id"_qs);
    roShortId.SetHelp("Used for pointing objects in this level. Must not contain 'scene', 'sibling', 'level' nor ':'"_qs);
}

void qCGameLevelIdentifier::UiSetLevelShortId(qCTString<char> const& a_rsShortId)
{
    // The length is compared first, so memcmp reads no further than the text. Case counts:
    // "levelA" matches "level", "Level" does not.
    auto const StartsWith = [&a_rsShortId](char const* a_szPrefix) {
        qCTStr<char> const sPrefix(a_szPrefix);
        return a_rsShortId.GetLength() >= sPrefix.GetLength()
            && std::memcmp(a_rsShortId.m_sz, sPrefix.m_sz, sPrefix.GetLength()) == 0;
    };
    // The words are refused only at the start, ':' anywhere: "mylevel" passes, "a:b" does not.
    // 0xFFFFFFFF is the index for not found.
    if (StartsWith("level") || StartsWith("scene") || StartsWith("sibling")
        || a_rsShortId.FindFirstIndex(':') != 0xFFFFFFFFu)
    {
        qPlatform::MessageBoxOk("Invalid short ID", "Message", "");
        return;
    }
    m_sLevelShortId = a_rsShortId;
}

bool qCGameLevelIdentifier::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer) || !m_oIdentifier.Serialize(a_roSerializer, ""))
        return false;
    bool const bSaving = a_roSerializer.IsSaving();
    // A load goes by the minor version in the data: with 1 the folder is read and the short id
    // keeps the value it had. The fields must stay in this order, as older data has it.
    unsigned int const uMinor = bSaving ? 2 : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (uMinor >= 1 && !a_roSerializer.Serialize(m_sLevelFolder, ""))
        return false;
    if (uMinor < 2)
        return true;
    return a_roSerializer.Serialize(m_sLevelShortId, "");
}
