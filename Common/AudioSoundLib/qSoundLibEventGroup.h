// Serializable names of event groups whose sample data level objects load
// and free: one group, or a list of groups of one project. The library group
// is found by its full path ("top/sub/leaf") in the project.
#pragma once

#include "Common/AudioSoundLib/qSoundLibEventProject.h"
#include "Common/Serialization/qSerializable.h"

class qCSoundLibEventGroup : public qISerializable
{
    qDECLARE_CLASS(qCSoundLibEventGroup, qISerializable, 8880)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

public:
    qCSoundLibEventGroup() = default;
    qCSoundLibEventGroup(qCSoundLibEventGroup const&) = delete;
    qCSoundLibEventGroup& operator=(qCSoundLibEventGroup const&) = delete;
    ~qCSoundLibEventGroup() override;

    bool Serialize(qISerializer& a_roSerializer) override;     // u32 version (1), project, name

    void Initialize();
    void Terminate();
    bool LoadData();                    // false without library group or when the library refuses
    bool UnloadData();                  // the library's answer; false when nothing was loaded
    bool GameCheck() const { return true; }
    void ProjectLoaded(qCRscEvent& a_roEvent);                  // a reload (3) finds the group again
    void ProjectUnloaded(qCRscEvent&) { m_pGroup = nullptr; }

    PfEventGroup* m_pGroup = nullptr;
    bool m_bInitialized = false;
    bool m_bDataRequested = false;
    bool m_bDataLoaded = false;
    qCTResourceRef<qCSoundLibEventProject> m_oProject;
    qCTString<char> m_sName;

private:
    void _FindGroup();
};

class qCSoundLibEventGroupsList;

class qCSoundLibEventGroupsListGroup
{
public:
    qDECLARE_CLASS(qCSoundLibEventGroupsListGroup, qCNullClass, 8887)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);   // u32 version (0), name

    qCTString<char> m_sName;
    qCSoundLibEventGroupsList* m_pOwner = nullptr;              // not stored
};

class qCSoundLibEventGroupsList : public qISerializable
{
    qDECLARE_CLASS(qCSoundLibEventGroupsList, qISerializable, 8884)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

public:
    // Names up to this count are gathered in place; more in a growable array.
    static constexpr unsigned int c_uNamesInPlace = 32;

    qCSoundLibEventGroupsList() = default;
    qCSoundLibEventGroupsList(qCSoundLibEventGroupsList const& a_roOther) { *this = a_roOther; }
    qCSoundLibEventGroupsList& operator=(qCSoundLibEventGroupsList const& a_roOther);   // names and project only
    ~qCSoundLibEventGroupsList() override;

    bool Serialize(qISerializer& a_roSerializer) override;     // u32 version (1), project, groups

    void Initialize();
    void Terminate();
    bool LoadData();                    // always true
    void UnloadData();
    bool GameCheck() const { return true; }
    void ProjectLoaded(qCRscEvent&) {}
    void ProjectUnloaded(qCRscEvent&) {}

    bool m_bInitialized = false;
    bool m_bDataRequested = false;
    bool m_bDataLoaded = false;
    qCTResourceRef<qCSoundLibEventProject> m_oProject;
    qCTVector<qCSoundLibEventGroupsListGroup> m_vGroups;

private:
    // Calls the function with the non-empty names; false when there is none.
    template <class F>
    bool _WithNames(F const& a_rfCall) const;
};
