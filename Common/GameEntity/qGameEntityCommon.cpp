// Entity settings game objects, settings pointers and the shared entity services.
#include "Common/GameEntity/qGameEntityCommon.h"

#include <cmath>

#include "Common/Basis/qCamera.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Game/qGoCptVirtualStick.h"
#include "Common/GameEntity/qEntitySceneContext.h"
#include "Common/Input/qInputPad.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Render/qWorldLocator.h"
#include "Common/Serialization/qSerializer.h"

// Gives entity settings two homes: a positioned game object that holds them, and a serializable
// pointer that leads to such an object. Both pass the game's register, post-register, unregister
// and check calls on to the member they wrap, so the owner has to be set and registration run
// before the settings are used. The free functions after them find the entity context of a scene,
// work out component matrices, turn stick input into a direction and test floats for being finite.
qIMPLEMENT_CLASS(qCEntitySettingsGo);
qIMPLEMENT_CLASS(qCEntitySettingsGoPtr);

qCHashId const& qGameEntity::FirstFoundId()
{
    static qCHashId const s_oId("(First found)");
    return s_oId;
}

qCHashId const& qGameEntity::ManualNameId()
{
    static qCHashId const s_oId("(Manual Name)");
    return s_oId;
}

// Built on the first call, so class registration can use it whatever order the static objects of
// other source files are set up in.
qCGameObjectMetaClassCategory const& qGameEntity::GameEntityCategory()
{
    static qCGameObjectMetaClassCategory const s_oCategory("Game Entity"_qs, qIcons::GameEntityCategory);
    return s_oCategory;
}

// ------------------------------------------------------ settings game object

void qCEntitySettingsGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Entity Settings"_qs);
    a_roMetaClass.SetIcon(qIcons::Actor);
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameEntity::GameEntityCategory());
    // This default instance exists only to measure the byte offset of m_oEntitySettings, by
    // subtracting the object's address from the member's.
    qCEntitySettingsGo const o;
    qTRegisterAttribute<qCEntitySettings>(
        a_roMetaClass, 208191596, "m_oEntitySettings"_qs,
        static_cast<unsigned long>(reinterpret_cast<char const*>(&o.m_oEntitySettings) - reinterpret_cast<char const*>(&o)));
}

bool qCEntitySettingsGo::Serialize(qISerializer& a_roSerializer)
{
    // The base data comes first in the stream, and if it fails the settings are not touched.
    return qCPosRotGo::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_oEntitySettings, "");
}

void qCEntitySettingsGo::OnGameRegister()
{
    qCPosRotGo::OnGameRegister();
    // The settings must know their owner before their own registration runs.
    m_oEntitySettings.SetGoOwner(this);
    m_oEntitySettings.OnGameRegister();
}

void qCEntitySettingsGo::OnPostGameRegister()
{
    qCPosRotGo::OnPostGameRegister();
    m_oEntitySettings.OnPostGameRegister();
}

void qCEntitySettingsGo::OnGameUnregister()
{
    // Reverse of registration: the settings let go while the base object is still registered.
    m_oEntitySettings.OnGameUnregister();
    qCPosRotGo::OnGameUnregister();
}

void qCEntitySettingsGo::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const
{
    qCPosRotGo::GameCheck(a_eType, a_roReport);
    m_oEntitySettings.GameCheck(a_eType, a_roReport);
}

// ---------------------------------------------------------- settings pointer

void qCEntitySettingsGoPtr::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Entity Settings GoPtr"_qs);
}

qCEntitySettingsGoPtr::qCEntitySettingsGoPtr()
    : m_oGoPtr(this, static_cast<qCEntitySettingsGo*>(nullptr), qSGoPtrContext::Default)
{
}

bool qCEntitySettingsGoPtr::Serialize(qISerializer& a_roSerializer)
{
    return qISerializable::Serialize(a_roSerializer) && m_oGoPtr.Serialize(a_roSerializer, "");
}

void qCEntitySettingsGoPtr::BuildShortName(qCTString<char>& a_rsOut) const { a_rsOut = m_oGoPtr.GetGoNameOnly(); }

// Keeps a plain pointer, used in GameCheck to name the object a warning belongs to.
void qCEntitySettingsGoPtr::SetGoOwner(qCGameObject* a_pOwner) { m_pActualOwner = a_pOwner; }

void qCEntitySettingsGoPtr::OnGameRegister() { m_oGoPtr._TryToResolve(qSGoPtrResolvingChangeReason::Registration); }

bool qCEntitySettingsGoPtr::OnPostGameRegister() { return m_oGoPtr.SceneChanged(); }

void qCEntitySettingsGoPtr::OnGameUnregister() { m_oGoPtr.Unresolve(); }

void qCEntitySettingsGoPtr::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const
{
    // Other check types report nothing. The cast yields null if the owner is unset or is not a
    // qIGameAtom.
    if (a_eType == 0)
        qWarnIfGoPtrEmptyOrNotFound(a_roReport, m_oGoPtr, "Entity settings"_qs, 0, dynamic_cast<qIGameAtom const*>(m_pActualOwner));
}

// The result points into the target game object, so it must not be kept beyond that object's life.
qCEntitySettings const* qCEntitySettingsGoPtr::GetEntitySettings() const
{
    qCEntitySettingsGo const* const p = m_oGoPtr.Get();
    return p ? &p->GetEntitySettings() : nullptr;
}

// ------------------------------------------------------------------ services

qCEntitySceneContext* qGetEntityContext(qCGameScene& a_roScene)
{
    // IsKindOf also accepts derived contexts, and this test is what makes the static_cast valid.
    return static_cast<qCEntitySceneContext*>(a_roScene.FindSceneContext([](qIGameSceneContext& a_ro) {
        return a_ro.GetMetaClass()->IsKindOf(*qCTRegisterClass<qCEntitySceneContext>::ms_pMetaClass);
    }));
}

qCEntitySceneContext const* qGetEntityContext(qCGameScene const& a_roScene)
{
    // The const_cast selects the non-const overload; without it this function would call itself
    // endlessly.
    return qGetEntityContext(const_cast<qCGameScene&>(a_roScene));
}

qCEntitySceneContext* qGetEntityContext(qCEntity const& a_roEntity)
{
    return a_roEntity.m_pScene ? qGetEntityContext(*a_roEntity.m_pScene) : nullptr;
}

// The link wins even when an entity is given. With neither, a_rOut keeps its old value, so the
// caller must fill it beforehand.
void qComputeCpntWorldMatrix(qCWorldLocator const& a_roLocator, bool a_bLinked, qCEntity* a_pEntity, qCMatrix4& a_rOut)
{
    if (a_bLinked)
        a_roLocator.ComputeWorldMatrix(a_rOut);
    else if (a_pEntity)
    {
        qCWorldLocator oEntity;
        oEntity.InitEmpty(a_pEntity->m_oNode);
        oEntity.ComputeWorldMatrix(a_rOut);
    }
}

qCVec2 _ComputeViewRelatedPosition(qCCamera const& a_roCamera, qCInputVirtualStickState const& a_roStick, float a_fDeadZone)
{
    return qCGoCptVirtualStick::ViewRelatedPosition(a_roCamera, a_roStick.GetPosition(), a_fDeadZone);
}

qCVec3 _GetDirFromInputs(qCCamera const& a_roCamera, qCInputVirtualStickState const& a_roStick, float a_fDeadZone)
{
    qCVec2 const v = _ComputeViewRelatedPosition(a_roCamera, a_roStick, a_fDeadZone);
    // The stick's second axis becomes world Z and height stays zero: (0.6, 0.8) gives (0.6, 0,
    // 0.8).
    return qCVec3(v.m_fX, 0.0f, v.m_fY);
}

bool qEntityIsFinite(qCVec3 const& a_v) { return std::isfinite(a_v.m_fX) && std::isfinite(a_v.m_fY) && std::isfinite(a_v.m_fZ); }

bool qEntityLoadedAllFinite(qISerializer const& a_roSerializer, std::initializer_list<float> a_lValues)
{
    // Only loaded values are tested; saving passes even with a NaN in the list.
    if (a_roSerializer.IsSaving())
        return true;
    for (float const f : a_lValues)
        if (!std::isfinite(f))
            return false;
    return true;
}
