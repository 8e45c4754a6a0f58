// What the editor knows of game-object classes: their category (label and
// icon) and their edition (why a class may not be created), both kept as user
// data of the meta-class and inherited by subclasses; and the legacy settings
// reference that old component data still carries.
#pragma once

#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qIteration.h"
#include "Common/Resource/qResourceRef.h"
#include "Common/Serialization/qSerializable.h"

class qCGameObjectMetaClassCategory
{
public:
    static constexpr unsigned int c_uUserDataId = 13245;

    qCGameObjectMetaClassCategory(qCTStr<char> const& a_rsLabel, qCTStr<char> const& a_rsIcon)
        : m_sLabel(a_rsLabel), m_sIcon(a_rsIcon)
    {
    }
    bool operator==(qCGameObjectMetaClassCategory const& a_ro) const
    {
        return m_sLabel.Equals(a_ro.m_sLabel) && m_sIcon.Equals(a_ro.m_sIcon);
    }

    qCTString<char> m_sLabel;
    qCTString<char> m_sIcon;
};

namespace qGameObjectMetaClassCategory
{
qCGameObjectMetaClassCategory const& Default();
qCGameObjectMetaClassCategory const& Sample();
qCGameObjectMetaClassCategory const& Test();
qCGameObjectMetaClassCategory const& Build();
qCGameObjectMetaClassCategory const& Code();
qCGameObjectMetaClassCategory const& Render();
qCGameObjectMetaClassCategory const& Audio();
qCGameObjectMetaClassCategory const& Ui();
qCGameObjectMetaClassCategory const& Physics();
} // namespace qGameObjectMetaClassCategory

// Empty: creatable; otherwise the reason the editor may not create the class.
// The operations on classes are qIGameObject's static ones.
class qCGameObjectEdition
{
public:
    static constexpr unsigned int c_uUserDataId = 13246;

    explicit qCGameObjectEdition(qCTStr<char> const& a_rsText) : m_sText(a_rsText) {}
    bool CanBeCreated(qCTString<char>* a_psReason) const;

    static qCGameObjectEdition const& Default();
    static qCGameObjectEdition const& Internal();          // "Internal" unless launched in mode 0
    static qCGameObjectEdition const& WorkInProgress();

    qCTString<char> m_sText;
};

// Kept to read old component data: reads one resource reference and drops it.
class qCGoSettingsRef : public qISerializable
{
public:
    qCGoSettingsRef() = default;
    explicit qCGoSettingsRef(qISerializable* a_pOwner) : m_pOwner(a_pOwner) {}
    qCGoSettingsRef(qCGoSettingsRef const& a_ro) : qISerializable(), m_oResourceRef(a_ro.m_oResourceRef) {}

    bool Serialize(qISerializer& a_roSerializer) override { return m_oResourceRef.Serialize(a_roSerializer, ""); }

    qISerializable* m_pOwner = nullptr;     // not owned
    qCResourceRef m_oResourceRef;
};
