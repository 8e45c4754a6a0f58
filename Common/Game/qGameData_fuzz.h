// The game library's object-file fuzz target and its seed writer share this:
// a condition whose owner side resolves its own name to itself and "Other"
// to an object of another kind, so stored delegate calls and tests reach
// methods of both, its own trigger included; and concrete kinds of the
// positioned bases, as levels derive them; and the logic objects; and the
// path, detect and virtual-stick components.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Common/Game/qBasicSequenceGo.h"
#include "Common/Game/qBasicSignalGo.h"
#include "Common/Game/qConditionGo.h"
#include "Common/Game/qCounterGo.h"
#include "Common/Game/qDetectorGo.h"
#include "Common/Game/qGoCptDetect.h"
#include "Common/Game/qGoCptFollowPath.h"
#include "Common/Game/qGoCptVirtualStick.h"
#include "Common/Game/qGoDelegateCall.h"
#include "Common/Game/qLocalTransformGo.h"
#include "Common/Game/qMaterialEditionListGo.h"
#include "Common/Game/qMultiGameObject.h"
#include "Common/Game/qPlatformProfileSelector.h"
#include "Common/Game/qPositionedGo.h"
#include "Common/Game/qScriptValueGo.h"
#include "Common/Game/qSettingsSourceGo.h"
#include "Common/Game/qSpawner.h"
#include "Common/Game/qTimerGo.h"
#include "Common/Game/qToggleGo.h"
#include "Common/Reflection/qMetaMethod.h"

class qCGameDataOtherGo : public qCGameObject
{
    qDECLARE_CLASS(qCGameDataOtherGo, qCGameObject, 920802)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
};

class qCGameDataGo : public qCConditionGo
{
    qDECLARE_CLASS(qCGameDataGo, qCConditionGo, 920801)
    static void StaticConstructor(qCMetaClass& a_roMetaClass)
    {
        qTRegisterMethod(a_roMetaClass, &qCGameDataGo::Sc_IsOpen, 920803, "Sc_IsOpen"_qs);
    }
    unsigned int GetClassId() const override { return c_uClassId; }

    qCGameObject* ResolveGo(qCTStr<char> const& a_rsName, qCTStr<char> const&) const override
    {
        static qCGameDataOtherGo s_oOther;
        if (a_rsName.Equals("Other"_qs))
            return &s_oOther;
        return a_rsName.Equals(GetGoName()) ? const_cast<qCGameDataGo*>(this) : nullptr;
    }
    bool Sc_IsOpen() const { return IsVisible(); }
};

class qCGameDataPosRotGo : public qCDynPosRotGo
{
    qDECLARE_CLASS(qCGameDataPosRotGo, qCDynPosRotGo, 920804)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
};

class qCGameDataMatrixGo : public qCDynMatrixGo
{
    qDECLARE_CLASS(qCGameDataMatrixGo, qCDynMatrixGo, 920805)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
};

class qCGameDataExtentGo : public qCExtentGo
{
    qDECLARE_CLASS(qCGameDataExtentGo, qCExtentGo, 920806)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
};
