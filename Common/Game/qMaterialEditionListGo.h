// The material edition list: a level object holding entries, each naming a
// material file and carrying a definition bound to the loaded material, so
// edits show at once wherever the material draws and can be saved back to
// the file. Takes no part in per-frame updates. Main thread only.
#pragma once

#include "Common/Engine/qGameObject.h"
#include "Common/Game/qMaterialDef.h"

class qCMaterialEditionListEntry : public qISerializable
{
    qDECLARE_CLASS(qCMaterialEditionListEntry, qISerializable, 81777646)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qCMaterialEditionListEntry() = default;
    qCMaterialEditionListEntry(qCMaterialEditionListEntry const&) = delete;
    qCMaterialEditionListEntry& operator=(qCMaterialEditionListEntry const&) = delete;
    ~qCMaterialEditionListEntry() override = default;
    unsigned int GetClassId() const override { return c_uClassId; }
    // The material reference only; a loaded one binds the definition.
    bool Serialize(qISerializer& a_roSerializer) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override;   // the reference's path part

    qCTResourceRef<qCMaterial> const& GetMaterialRef() const { return m_rrMaterial; }
    // An empty reference stops there: the definition keeps its material.
    void SetMaterialRef(qCTResourceRef<qCMaterial> const& a_roRef);
    qISerializable* GetMaterial() const { return const_cast<qCMaterialDef*>(&m_oDefinition); }
    void SetMaterial(qISerializable*) {}
    // Writes the definition's material to the entry's file; answers false
    // in every case, whatever the save's outcome.
    bool Ui_Save();

    qCTResourceRef<qCMaterial> m_rrMaterial;
    qCMaterialDef m_oDefinition;

private:
    void _Bind();
};

class qCMaterialEditionListGo : public qCGameObject
{
    qDECLARE_CLASS(qCMaterialEditionListGo, qCGameObject, 81777426)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qCMaterialEditionListGo();
    qCMaterialEditionListGo(qCMaterialEditionListGo const&) = delete;
    qCMaterialEditionListGo& operator=(qCMaterialEditionListGo const&) = delete;
    ~qCMaterialEditionListGo() override;
    unsigned int GetClassId() const override { return c_uClassId; }
    // The game object, then the owned entries.
    bool Serialize(qISerializer& a_roSerializer) override;

    bool Ui_AddMaterial();                  // a new empty entry appended; true

    qCTVector<qCMaterialEditionListEntry*> m_vpMaterials;   // owned

private:
    void _DestroyEntries();
};
