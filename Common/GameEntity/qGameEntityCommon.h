// What the entity classes share: the entity settings game object that places
// entity settings in levels, the by-name pointer through which settings name
// their parents, the scene's entity context, the stick-to-camera direction,
// and the editor category and constant texts of the entity files.
#pragma once

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Engine/qGoPtr.h"
#include "Common/Game/qPositionedGo.h"
#include "Common/GameEntity/qEntity.h"
#include "Common/Math/qVec2.h"

#include <initializer_list>

class qISerializer;

class qCCamera;
class qCEntitySceneContext;
class qCGameScene;
class qCInputVirtualStickState;
class qCMatrix4;
class qCWorldLocator;

namespace qGameEntity
{
inline constexpr qCTStr<char> c_sEntityCpntNoneString = "(None)"_qs;
inline constexpr qCTStr<char> c_sEventAttack = "ATTACK"_qs;
inline constexpr qCTStr<char> c_sEventAttackHit = "ATTACK_HIT"_qs;
qCHashId const& FirstFoundId();                             // "(First found)"
qCHashId const& ManualNameId();                             // "(Manual Name)"
qCGameObjectMetaClassCategory const& GameEntityCategory(); // "Game Entity"
} // namespace qGameEntity

class qCEntitySettingsGo : public qCPosRotGo
{
    qDECLARE_CLASS(qCEntitySettingsGo, qCPosRotGo, 207501650)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntitySettingsGo() = default;

    bool Serialize(qISerializer& a_roSerializer) override;     // the position part, then the settings
    void OnGameRegister() override;
    void OnPostGameRegister() override;
    void OnGameUnregister() override;
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const override;
    void GetWorldOBox(qCOBox3&) const override {}               // no extent of its own

    qCEntitySettings const& GetEntitySettings() const { return m_oEntitySettings; }
    qCEntitySettings& GrabEntitySettings() { return m_oEntitySettings; }

    qCEntitySettings m_oEntitySettings;
};

class qCEntitySettingsGoPtr : public qISerializable, public qCGoPtrOwnerRelay
{
    qDECLARE_CLASS(qCEntitySettingsGoPtr, qISerializable, 231683788)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntitySettingsGoPtr();
    qCEntitySettingsGoPtr(qCEntitySettingsGoPtr const&) = delete;
    qCEntitySettingsGoPtr& operator=(qCEntitySettingsGoPtr const&) = delete;

    bool Serialize(qISerializer& a_roSerializer) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override;  // the target's name only
    void SetGoOwner(qCGameObject* a_pOwner);
    virtual void OnGameRegister();
    virtual bool OnPostGameRegister();                              // true when the target changed
    virtual void OnGameUnregister();
    virtual void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const;
    virtual bool IsResolved() const { return m_oGoPtr.IsResolved(); }
    virtual bool IsNotEmpty() const { return m_oGoPtr.IsNotEmpty(); }
    // Of a resolved target only; null otherwise.
    qCEntitySettings const* GetEntitySettings() const;

    qCTGoPtr<qCEntitySettingsGo> m_oGoPtr;
};

qCEntitySceneContext* qGetEntityContext(qCGameScene& a_roScene);
qCEntitySceneContext const* qGetEntityContext(qCGameScene const& a_roScene);
// The context of the entity's scene; null when it has none.
qCEntitySceneContext* qGetEntityContext(qCEntity const& a_roEntity);
// A component's place: its locator's world matrix once linked, else its
// entity's node's alone; a_rOut is left as it is without either.
void qComputeCpntWorldMatrix(qCWorldLocator const& a_roLocator, bool a_bLinked, qCEntity* a_pEntity, qCMatrix4& a_rOut);
// The stick read in the camera's flat frame; (0, 0) inside the dead zone, not normalised.
qCVec2 _ComputeViewRelatedPosition(qCCamera const& a_roCamera, qCInputVirtualStickState const& a_roStick, float a_fDeadZone);
qCVec3 _GetDirFromInputs(qCCamera const& a_roCamera, qCInputVirtualStickState const& a_roStick, float a_fDeadZone);
// For a settings load: false when one of the values read is not a number or
// infinite (the binary form carries them; a speed or a distance of that kind
// would stay in what it moves for good). Always true while saving.
bool qEntityLoadedAllFinite(qISerializer const& a_roSerializer, std::initializer_list<float> a_lValues);
// Each of the three components a number and not infinite.
bool qEntityIsFinite(qCVec3 const& a_v);
