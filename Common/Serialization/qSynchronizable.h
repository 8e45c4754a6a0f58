// Synchronisation: an object follows a sync parent of its kind field by field.
// Which fields take part is decided by a mode on the field, on its type (or
// the type's nearest ancestor class) and by the object's default mode; each
// object keeps and saves its own list of field modes. Linking never makes a
// cycle and never reads a field the parent's class does not have.
#pragma once

#include "Common/Containers/qNodeList.h"
#include "Common/Reflection/qComposedMetaType.h"
#include "Common/Reflection/qEnumMetaClass.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qSerializable.h"

struct qSSyncMode
{
    enum EType : unsigned int
    {
        Desync = 0,                         // the field keeps its own value
        Sync = 1,                           // the field takes the sync parent's value
        Disabled = 2,                       // the field never takes part
        Count = 3                           // as a result: no mode set
    };
    static constexpr unsigned int c_uEnumId = 218558843;
    static qCTStr<char> GetLabel(unsigned int a_uMode);   // empty for Count and beyond
};
template <> inline constexpr unsigned int qTEnumClassId<qSSyncMode::EType> = qSSyncMode::c_uEnumId;
void qEnumStaticConstructor(qCEnumMetaClass& a_roMetaClass, qSSyncMode::EType*);

// The key of the user data that holds a meta item's sync mode.
constexpr unsigned int c_uSyncModeUserDataId = 218548872;

// Given once per item, from its static constructor: a second entry is never reached.
void qSetSyncMode(qIMetaItem& a_roItem, unsigned int a_uMode);
unsigned int qGetSyncMode(qIMetaItem const& a_roItem);                 // 3 when none
unsigned int qGetMetaClassSyncMode(qIMetaClass const& a_roClass);      // nearest ancestor with one, or 3
unsigned int qGetMetaFieldSyncMode(qIMetaField const& a_roField);      // field, then its type, or 3

struct qSSyncFieldInfo
{
    qDECLARE_CLASS(qSSyncFieldInfo, qCNullClass, 218558769)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    qIMetaField const* GetField() const { return m_pField; }
    unsigned int GetFieldId() const { return m_pField->GetId(); }
    qSSyncMode::EType GetMode() const { return static_cast<qSSyncMode::EType>(m_uMode); }
    qCTString<char> Ui_GetFieldLabel() const { return qCTString<char>(m_pField->GetLabel()); }

    qIMetaField const* m_pField = nullptr;  // not owned
    unsigned int m_uMode = qSSyncMode::Sync;
};

class qISynchronizable : public qISerializable, public qCTNodeListNode<qISynchronizable, 0>
{
    qDECLARE_CLASS(qISynchronizable, qISerializable, 836570)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    // Leaves its parent and lets its children go, so no list keeps its address.
    ~qISynchronizable() override;

    // Minor 1 added every member; a file of minor 0 reads none of them.
    bool Serialize(qISerializer& a_roSerializer) override;
    // The field that carries the synchronisation of a_roField.
    virtual qIMetaField const& GetSyncActualField(qIMetaField const& a_roField) const { return a_roField; }

    // True builds the field list; false forgets the parent pointer and the list
    // (leave the parent first: ClearSyncParent).
    void SetSyncAllowed(bool a_bAllowed);
    bool IsSyncAllowed() const { return m_bSyncAllowed; }
    // Once per allowing: keeps admitted entries, drops the others, adds admitted fields.
    void RefreshSyncFieldModes();

    // 3 while sync is disallowed, 2 for a field without entry.
    unsigned int GetSyncFieldMode(qIMetaField const& a_roField) const;
    unsigned int GetSyncFieldMode(unsigned int a_uFieldId) const;
    void SetSyncFieldMode(qIMetaField const& a_roField, unsigned int a_uMode);   // existing entries only
    unsigned int GetSyncDefaultMode() const { return m_uSyncDefaultMode; }
    qCTVector<qSSyncFieldInfo> const& GetSyncFieldInfos() const { return m_vSyncFieldInfos; }
    static bool IsSyncFieldAllowed(qIMetaField const& a_roField);
    // The object whose value the field shows: up the chain while the entry says Sync.
    qISynchronizable const* GetSyncFieldSource(unsigned int a_uFieldId) const;

    bool HasSyncAncestor(qISynchronizable const& a_roOther) const;
    qISynchronizable* GetSyncParent() const { return m_pSyncParent; }
    qCTNodeList<qISynchronizable, 0> const& GetSyncChildren() const { return m_oSyncChildren; }
    // Refused (false, nothing changes): the object itself, or a parent that
    // already follows this object. A former parent is left first.
    bool SetSyncParent(qISynchronizable& a_roParent);
    qISynchronizable* ClearSyncParent();                // the former parent
    void ClearAllSyncChildren();

    // Fields the parent's class does not have are left alone.
    void SyncFieldApplyFromParent(qIMetaField const& a_roField);
    void SyncFieldApplyToChildrenRec(qIMetaField const& a_roField) const;
    void SyncFieldApplyAllFromParent();
    void SyncFieldApplyAllToChildrenRec() const;

protected:
    qISynchronizable() = default;
    qISynchronizable(qISynchronizable const&) = delete;
    qISynchronizable& operator=(qISynchronizable const&) = delete;

private:
    qSSyncFieldInfo* _FindInfo(unsigned int a_uFieldId);
    qSSyncFieldInfo const* _FindInfo(unsigned int a_uFieldId) const;
    bool _IsSyncField(qIMetaField const& a_roField) const;   // allowed, with an entry saying Sync

    qISynchronizable* m_pSyncParent = nullptr;
    qCTVector<qSSyncFieldInfo> m_vSyncFieldInfos;       // at most one entry per field
    bool m_bSyncAllowed = false;
    bool m_bSyncModesRefreshed = false;
    unsigned int m_uSyncDefaultMode = qSSyncMode::Sync;
    qCTNodeList<qISynchronizable, 0> m_oSyncChildren;
};
