// Cooking set-ups described in data: items that filter by SKU and platform,
// a resource item naming a setting for matching files and types, and a
// preload item naming a level. They hold values only; the cooking pass that
// reads them runs outside the game.
#pragma once

#include "Common/Resource/qResourceRef.h"
#include "Common/Serialization/qSerializable.h"

class qICookingConfigItem : public qISerializable
{
    qDECLARE_CLASS(qICookingConfigItem, qISerializable, 153)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCTString<char> m_sSkuFilter;
    bool m_abPlatformsFilter[8] = {};       // one per cooking platform number
};

class qCResourceCookingConfigItem : public qICookingConfigItem
{
    qDECLARE_CLASS(qCResourceCookingConfigItem, qICookingConfigItem, 159)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCTString<char> m_sFileFilter;
    qCTString<char> m_sResourceTypeFilter;
    qCTString<char> m_sName;
    qCTString<char> m_sValue;
};

class qCPreloadCookingConfigItem : public qICookingConfigItem
{
    qDECLARE_CLASS(qCPreloadCookingConfigItem, qICookingConfigItem, 160)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCResourceRef m_rrLevel;
};
