// Game-zone settings: one data-only object per zone giving its title, its
// picture and the descriptors the front end matches by short name against
// the profile (challenges, postcards, diamond helmets, fast-travel points).
// A registered zone settings object enters the progression menu's table
// under its zone id.
#pragma once

#include "Common/AnimaticGame/qCBasicAnimaticMesh.h"
#include "Common/Containers/qVector.h"
#include "Common/Math/qInt2.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameState.h"
#include "Common/Localization/qLocalSentence.h"
#include "Common/Render/qTexture.h"
#include "Common/Resource/qResource.h"
#include "Common/Serialization/qSerializable.h"
#include "bridge/qZ4Common.h"

class qCZ4ChalengeDesc : public qISerializable
{
    qDECLARE_CLASS(qCZ4ChalengeDesc, qISerializable, 258296686)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr unsigned int c_uGrades = 3;    // bronze, silver, gold

    // The base, the title, the module short names; from minor 2 the
    // description, the counts to unlock and the helmet rewards.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister();                  // both sentences, default request
    void OnPostGameRegister();
    void OnGameUnregister();

    qCLocalSentence m_lsTitle;
    qCLocalSentence m_lsDescription;
    qCTString<char> m_asModuleShortNames[c_uGrades];
    uint32_t m_aiCountToUnlock[c_uGrades] = {0, 0, 0};
    uint32_t m_aiHelmetReward[c_uGrades] = {0, 0, 0};
};

class qCZ4PostCardDesc : public qISerializable
{
    qDECLARE_CLASS(qCZ4PostCardDesc, qISerializable, 258296689)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr unsigned int c_uCurrentMinor = 4;

    // The base, the module short name, the owned mesh (minor >= 1), the
    // not-owned mesh (>= 2), the preview picture (>= 4).
    bool Serialize(qISerializer& a_roSerializer) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override;   // the module, else the label
    void OnGameRegister();                  // both meshes
    void OnGameUnregister();

    qCTResourceRef<qCTexture> m_oPreviewPic;
    qCTString<char> m_sModuleShortName;
    qCBasicAnimaticMeshSettings m_oOwnedMesh;       // shown once the postcard is found
    qCBasicAnimaticMeshSettings m_oNotOwnedMesh;
};

class qCZ4DiamondHelmetDesc : public qISerializable
{
    qDECLARE_CLASS(qCZ4DiamondHelmetDesc, qISerializable, 258296692)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    bool Serialize(qISerializer& a_roSerializer) override;      // the base, the title, the helmet
    void BuildShortName(qCTString<char>& a_rsOut) const override { a_rsOut = m_sDiamondHelmetShortName; }
    void OnGameRegister() { m_lsTitle.OnGameRegister(qCRscRequest::Default); }
    void OnPostGameRegister() { m_lsTitle.OnPostGameRegister(); }
    void OnGameUnregister() { m_lsTitle.OnGameUnregister(); }

    qCLocalSentence m_lsTitle;
    qCTString<char> m_sDiamondHelmetShortName;
};

class qCZ4FastTravelDesc : public qISerializable
{
    qDECLARE_CLASS(qCZ4FastTravelDesc, qISerializable, 258296695)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    // The base, the title, the large picture, the spawn point.
    bool Serialize(qISerializer& a_roSerializer) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override { a_rsOut = m_sSpawnPointShortName; }
    void OnGameRegister();                  // the title; the picture with the UI request unless empty
    void OnPostGameRegister() { m_lsTitle.OnPostGameRegister(); }
    void OnGameUnregister();

    qCLocalSentence m_lsTitle;
    qCTResourceRef<qCTexture> m_rLargePic;
    qCTString<char> m_sSpawnPointShortName;
};

class qCZ4GameZoneSettingGo : public qIImmaterialGo
{
    qDECLARE_CLASS(qCZ4GameZoneSettingGo, qIImmaterialGo, 258296698)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr unsigned int c_uNoZone = 0xFFFFFFFFu;

    qCZ4GameZoneSettingGo() = default;
    qCZ4GameZoneSettingGo(qCZ4GameZoneSettingGo const&) = delete;
    qCZ4GameZoneSettingGo& operator=(qCZ4GameZoneSettingGo const&) = delete;
    ~qCZ4GameZoneSettingGo() override;      // every descriptor removed, no table slot left on it

    // The object, the zone id, the title, the picture, then the challenge,
    // postcard, diamond-helmet and fast-travel vectors.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;
    void OnPostGameRegister() override;
    void OnGameUnregister() override;

    qCLocalSentence const& GetTitle() const { return m_lsTitle; }
    qCTResourceRef<qCTexture> const& GetTextureRef() const { return m_rPicture; }
    unsigned int FastTravelLength() const { return m_vpFastTravels.GetLength(); }
    qCZ4FastTravelDesc* GetFastTravel(unsigned int a_uIndex) const { return m_vpFastTravels[a_uIndex]; }

    // Editing: a new default descriptor appended (its sentences registered
    // while the object is), or the one at the index removed and destroyed;
    // an index out of range is ignored.
    void _AddChalenge();
    void _AddPostCard();
    void _AddDiamondHelmet();
    void _AddFastTravel();
    void _RemoveChalenge(unsigned int a_uIndex);
    void _RemovePostCard(unsigned int a_uIndex);
    void _RemoveDiamondHelmet(unsigned int a_uIndex);
    void _RemoveFastTravel(unsigned int a_uIndex);

    qCTVector<qCZ4ChalengeDesc*> m_vpChalenges;         // owned
    qCTVector<qCZ4PostCardDesc*> m_vpPostCards;         // owned
    qCTVector<qCZ4DiamondHelmetDesc*> m_vpDiamondHelmets;   // owned
    qCTVector<qCZ4FastTravelDesc*> m_vpFastTravels;     // owned
    uint32_t m_uZoneId = c_uNoZone;                     // a qSZ4GameStages value
    qCLocalSentence m_lsTitle;
    qCTResourceRef<qCTexture> m_rPicture;

private:
    void _ClearDescriptors();
    bool m_bRegistered = false;
};

// The progression menu with its registry of zone settings and figurine list.
#include "bridge/qCZ4ProgressionMenuGs.h"
