// What the game module registers at start-up: four hooks that hold their
// places in the start-up order and do nothing, the reflected easing
// enumeration, the editor look of sample and test classes, and the link
// anchors of the units holding the test and sample kinds.
#pragma once

#include "Common/Kernel/qMath.h"
#include "Common/Reflection/qComposedMetaType.h"
#include "Common/Reflection/qEnumMetaClass.h"
#include "Common/Serialization/qValueSerialization.h"

class qIMetaClass;

template <> inline constexpr unsigned int qTEnumClassId<qSEase::EType> = 263398159;
void qEnumStaticConstructor(qCEnumMetaClass& a_roMetaClass, qSEase::EType*);

// Stored as a signed 32-bit value; a read outside 0..29 fails and keeps the value.
template <>
struct qSTSerialize<qSEase::EType>
{
    static bool Serialize(qISerializer& a_roSerializer, qSEase::EType& a_reValue, char const* a_szName);
};

void _qLoadFbxDynamicModule(bool a_bInit);
void _qRegisterImportersIntoClasses(bool a_bInit);
void _qGameBuildInfos(bool a_bInit);
void _qSetAllSampleTestGoClassIcon(bool a_bInit);

// A class named with "Sample" (first) or "Test" in the default category
// moves to the shared Sample or Test category, with that kind's icon.
void _qSetSampleTestGoClassIcons(qIMetaClass& a_roClass);
int _qForceLoadGameTests();
int _qForceLoadGameSamples();
