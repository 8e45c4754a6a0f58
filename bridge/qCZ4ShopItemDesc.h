// The catalogue: what the player can buy or own, one list object per item
// kind placed in a level, each a fixed array of item descriptions (texts,
// pictures, price, dependence). The menus find the lists through the tables
// their registration fills.
#pragma once

#include "Common/AnimaticGame/qCBasicAnimaticMesh.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Kernel/qArray.h"
#include "Common/Kernel/qAssertion.h"
#include "Common/Localization/qLocalSentence.h"
#include "Common/Render/qTexture.h"
#include "Common/Resource/qResource.h"
#include "Common/Serialization/qSerializable.h"
#include "bridge/qZ4Common.h"

// A stored texture reference and the texture it loads while registered
// (null until then, and for an empty reference).
struct qSZ4ItemPicture
{
    qCTResourceRef<qCTexture> m_rTexture;
    qCTResourcePtr<qCTexture> m_pTexture;

    bool Serialize(qISerializer& a_roSerializer, char const* a_szName) { return m_rTexture.Serialize(a_roSerializer, a_szName); }
    void Load();     // with the user-interface request, when the reference is not empty
    void Unload() { m_pTexture = qCTResourcePtr<qCTexture>(); }
};

// What the menus ask of an item of any kind.
class qIZ4ShopItemDesc
{
public:
    static constexpr unsigned int c_uNoDependence = 0xFFFFFFFFu;

    virtual qCLocalSentence const& GetTitle() const = 0;
    virtual qCLocalSentence const& GetDescription() const = 0;
    virtual qCLocalSentence const& GetDescriptionInfo() const = 0;
    virtual qCLocalSentence const& GetUpgradeTitle() const = 0;
    virtual qCLocalSentence const& GetUpgradeDescription() const = 0;
    virtual qCLocalSentence const& GetUpgradeDescriptionInfo() const = 0;
    virtual qSZ4ItemPicture const& GetSmallTexture() const = 0;
    virtual qSZ4ItemPicture const& GetLargeTexture() const = 0;
    virtual unsigned int GetPrice() const = 0;
    virtual bool CanBeBought() const = 0;
    // The item of the same kind to own first; at or past the kind's count, none.
    virtual unsigned int GetDependence() const = 0;

    // Set when its text-table reference is not empty.
    static bool IsSentenceSet(qCLocalSentence const& a_roSentence) { return !a_roSentence.GetText().IsEmpty(); }

protected:
    ~qIZ4ShopItemDesc() = default;
};

class qCZ4ObjectItemDesc : public qISerializable, public qIZ4ShopItemDesc
{
    qDECLARE_CLASS(qCZ4ObjectItemDesc, qISerializable, 261570026)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    static constexpr unsigned int c_uCurrentMinor = 0;
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister();
    void OnPostGameRegister();
    void OnGameUnregister();

    qCLocalSentence const& GetTitle() const override { return m_lsTitle; }
    qCLocalSentence const& GetDescription() const override { return m_lsDesc; }
    qCLocalSentence const& GetDescriptionInfo() const override { return m_lsDesc; }
    qCLocalSentence const& GetUpgradeTitle() const override { return m_lsTitle; }
    qCLocalSentence const& GetUpgradeDescription() const override { return m_lsDesc; }
    qCLocalSentence const& GetUpgradeDescriptionInfo() const override { return m_lsDesc; }
    qSZ4ItemPicture const& GetSmallTexture() const override { return m_rSmallPic; }
    qSZ4ItemPicture const& GetLargeTexture() const override { return m_rLargePic; }
    unsigned int GetPrice() const override { return m_uPrice; }
    bool CanBeBought() const override { return true; }
    unsigned int GetDependence() const override { return c_uNoDependence; }

    qCLocalSentence m_lsTitle;
    qCLocalSentence m_lsDesc;
    qSZ4ItemPicture m_rSmallPic;
    qSZ4ItemPicture m_rLargePic;
    unsigned int m_uPrice = 0;
};

class qCZ4TechnicItemDesc : public qISerializable, public qIZ4ShopItemDesc
{
    qDECLARE_CLASS(qCZ4TechnicItemDesc, qISerializable, 261569561)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    static constexpr unsigned int c_uCurrentMinor = 8;
    static constexpr unsigned int c_uNone = qSZ4TechniqueItems::Count;
    unsigned int GetClassId() const override { return c_uClassId; }
    // Older data keeps the defaults of what it lacks; minors 4 to 6 and 7
    // hold words of their own that are read and dropped.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister();
    void OnPostGameRegister();
    void OnGameUnregister();

    qCLocalSentence const& GetTitle() const override { return m_lsTitle; }
    qCLocalSentence const& GetDescription() const override { return m_lsDesc; }
    qCLocalSentence const& GetDescriptionInfo() const override { return m_lsDescInfo; }
    qCLocalSentence const& GetUpgradeTitle() const override { return m_lsUpgradeTitle; }
    qCLocalSentence const& GetUpgradeDescription() const override { return m_lsUpgradeDesc; }
    qCLocalSentence const& GetUpgradeDescriptionInfo() const override { return m_lsUpgradeDescInfo; }
    qSZ4ItemPicture const& GetSmallTexture() const override { return m_rSmallPic; }
    qSZ4ItemPicture const& GetLargeTexture() const override { return m_rLargePic; }
    unsigned int GetPrice() const override { return m_uPrice; }
    bool CanBeBought() const override { return m_bCanBeBought; }
    unsigned int GetDependence() const override { return m_eTechnicItemDependence; }

    qCLocalSentence m_lsTitle;
    qCLocalSentence m_lsDesc;
    qCLocalSentence m_lsDescInfo;
    qSZ4ItemPicture m_rSmallPic;
    qSZ4ItemPicture m_rLargePic;
    unsigned int m_uPrice = 0;
    // Level data always supplies these three; they start as "no".
    bool m_bCanBeBought = false;
    bool m_bHasUpgrade = false;
    qCLocalSentence m_lsUpgradeTitle;
    qCLocalSentence m_lsUpgradeDesc;
    qCLocalSentence m_lsUpgradeDescInfo;
    unsigned int m_eLinkedTechnicItem = c_uNone;
    unsigned int m_eTechnicItemDependence = c_uNone;
    int m_aiComboInputs[4] = {-1, -1, -1, -1};   // game-input ids, -1 for none
};

class qCZ4UpgradeItemDesc : public qISerializable, public qIZ4ShopItemDesc
{
    qDECLARE_CLASS(qCZ4UpgradeItemDesc, qISerializable, 261569822)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    static constexpr unsigned int c_uCurrentMinor = 2;
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister();
    void OnPostGameRegister();
    void OnGameUnregister();

    qCLocalSentence const& GetTitle() const override { return m_lsTitle; }
    qCLocalSentence const& GetDescription() const override { return m_lsDesc; }
    qCLocalSentence const& GetDescriptionInfo() const override { return m_lsDescInfo; }
    qCLocalSentence const& GetUpgradeTitle() const override { return m_lsTitle; }
    qCLocalSentence const& GetUpgradeDescription() const override { return m_lsDesc; }
    qCLocalSentence const& GetUpgradeDescriptionInfo() const override { return m_lsDescInfo; }
    qSZ4ItemPicture const& GetSmallTexture() const override { return m_rSmallPic; }
    qSZ4ItemPicture const& GetLargeTexture() const override { return m_rLargePic; }
    unsigned int GetPrice() const override { return m_uPrice; }
    bool CanBeBought() const override { return true; }
    unsigned int GetDependence() const override { return static_cast<unsigned int>(m_eUpgradeItemDependence); }

    qCLocalSentence m_lsTitle;
    qCLocalSentence m_lsDesc;
    qCLocalSentence m_lsDescInfo;
    qSZ4ItemPicture m_rSmallPic;
    qSZ4ItemPicture m_rLargePic;
    unsigned int m_uPrice = 0;
    qSZ4UpgradeItems::EType m_eUpgradeItemDependence = qSZ4UpgradeItems::Count;
};

// A figurine: the shop fields, then (minor >= 1) the model as shown owned
// and not owned.
class qCZ4FigurineItemDesc : public qISerializable, public qIZ4ShopItemDesc
{
    qDECLARE_CLASS(qCZ4FigurineItemDesc, qISerializable, 261583671)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    static constexpr unsigned int c_uCurrentMinor = 1;
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister();                  // sentences, pictures, then both meshes
    void OnPostGameRegister();
    void OnGameUnregister();

    qCLocalSentence const& GetTitle() const override { return m_lsTitle; }
    qCLocalSentence const& GetDescription() const override { return m_lsDesc; }
    qCLocalSentence const& GetDescriptionInfo() const override { return m_lsDesc; }
    qCLocalSentence const& GetUpgradeTitle() const override { return m_lsTitle; }
    qCLocalSentence const& GetUpgradeDescription() const override { return m_lsDesc; }
    qCLocalSentence const& GetUpgradeDescriptionInfo() const override { return m_lsDesc; }
    qSZ4ItemPicture const& GetSmallTexture() const override { return m_rSmallPic; }
    qSZ4ItemPicture const& GetLargeTexture() const override { return m_rLargePic; }
    unsigned int GetPrice() const override { return m_uPrice; }
    bool CanBeBought() const override { return true; }
    unsigned int GetDependence() const override { return c_uNoDependence; }

    qCLocalSentence m_lsTitle;
    qCLocalSentence m_lsDesc;
    qSZ4ItemPicture m_rSmallPic;
    qSZ4ItemPicture m_rLargePic;
    unsigned int m_uPrice = 0;
    qCBasicAnimaticMeshSettings m_oOwnedMesh;
    qCBasicAnimaticMeshSettings m_oNotOwnedMesh;
};

// A figurine's two models alone, for the list no menu reads.
class qCZ4FigurineDesc : public qISerializable
{
    qDECLARE_CLASS(qCZ4FigurineDesc, qISerializable, 259063362)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    static constexpr unsigned int c_uCurrentMinor = 0;
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;     // the base, owned, not owned
    void OnGameRegister();
    void OnGameUnregister();

    qCBasicAnimaticMeshSettings m_oOwnedMesh;
    qCBasicAnimaticMeshSettings m_oNotOwnedMesh;
};

// A list of one kind's items, indexed by the kind's enumeration.
class qIZ4ShopItemDescListGo
{
public:
    virtual qIZ4ShopItemDesc const& GetItemDesc(unsigned int a_uIndex) const = 0;   // below the list's size

protected:
    ~qIZ4ShopItemDescListGo() = default;
};

// The list objects share everything but their item kind: the game-object
// part then the fixed array, where a shorter stored array leaves the rest at
// their defaults and a longer one has its surplus read and dropped.
template <class TItem, unsigned int t_uCount, qSZ4CategoryItems::EType t_eCategory>
class qCTZ4ItemDescListGo : public qIImmaterialGo, public qIZ4ShopItemDescListGo
{
public:
    static constexpr unsigned int c_uItemCount = t_uCount;
    static constexpr qSZ4CategoryItems::EType c_eCategory = t_eCategory;

    // An index past the list is a fatal error, never a read past the array.
    TItem const& GetItemDesc(unsigned int a_uIndex) const override
    {
        if (a_uIndex >= t_uCount)
            qAssertion::_Fatal("a_uIndex", "t_uLength", __LINE__);
        return m_aoItemDescs.m_at[a_uIndex];
    }
    TItem& GrabItemDesc(unsigned int a_uIndex) { return const_cast<TItem&>(GetItemDesc(a_uIndex)); }

    qCTArrayBase<TItem, t_uCount> m_aoItemDescs;

protected:
    bool _SerializeItems(qISerializer& a_roSerializer);
    void _RegisterItems();
    void _PostRegisterItems();
    void _UnregisterItems();
};

class qCZ4ObjectItemDescListGo : public qCTZ4ItemDescListGo<qCZ4ObjectItemDesc, qSZ4ObjectItems::Count, qSZ4CategoryItems::Object>
{
    qDECLARE_CLASS(qCZ4ObjectItemDescListGo, qIImmaterialGo, 261570022)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    static constexpr unsigned int c_uCurrentMinor = 0;
    ~qCZ4ObjectItemDescListGo() override;
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;
    void OnPostGameRegister() override;
    void OnGameUnregister() override;
};

class qCZ4TechnicItemDescListGo
    : public qCTZ4ItemDescListGo<qCZ4TechnicItemDesc, qSZ4TechniqueItems::Count, qSZ4CategoryItems::Technic>
{
    qDECLARE_CLASS(qCZ4TechnicItemDescListGo, qIImmaterialGo, 261569607)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    static constexpr unsigned int c_uCurrentMinor = 0;
    ~qCZ4TechnicItemDescListGo() override;
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;
    void OnPostGameRegister() override;
    void OnGameUnregister() override;
};

class qCZ4UpgradeItemDescListGo
    : public qCTZ4ItemDescListGo<qCZ4UpgradeItemDesc, qSZ4UpgradeItems::Count, qSZ4CategoryItems::Upgrade>
{
    qDECLARE_CLASS(qCZ4UpgradeItemDescListGo, qIImmaterialGo, 261569859)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    static constexpr unsigned int c_uCurrentMinor = 0;
    ~qCZ4UpgradeItemDescListGo() override;
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;
    void OnPostGameRegister() override;
    void OnGameUnregister() override;
};

// Also holds the pedestal the figurines stand on, stored after the array
// from minor 1.
class qCZ4FigurineItemDescListGo
    : public qCTZ4ItemDescListGo<qCZ4FigurineItemDesc, qSZ4FigurineItems::Count, qSZ4CategoryItems::Figurine>
{
    qDECLARE_CLASS(qCZ4FigurineItemDescListGo, qIImmaterialGo, 261583677)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    static constexpr unsigned int c_uCurrentMinor = 1;
    ~qCZ4FigurineItemDescListGo() override;
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;         // the tables, the pedestal, then the items
    void OnPostGameRegister() override;
    void OnGameUnregister() override;       // the items, the pedestal, then the tables

    qCBasicAnimaticMeshSettings m_oPedestalMesh;
};

// The figurines' models with their pedestal: registers its meshes like the
// other lists, but enters no table and no menu reads it.
class qCZ4FigurineDescListGo : public qIImmaterialGo
{
    qDECLARE_CLASS(qCZ4FigurineDescListGo, qIImmaterialGo, 259063364)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    static constexpr unsigned int c_uCurrentMinor = 0;
    static constexpr unsigned int c_uItemCount = qSZ4FigurineItems::Count;
    unsigned int GetClassId() const override { return c_uClassId; }
    // The game-object part, the pedestal, then the fixed array.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;         // the pedestal, then each entry's meshes
    void OnGameUnregister() override;       // the entries' meshes, then the pedestal

    qCBasicAnimaticMeshSettings m_oPedestalMesh;
    qCTArrayBase<qCZ4FigurineDesc, qSZ4FigurineItems::Count> m_aoFigurineDescs;
};
