// The lens-flare settings object: an immaterial level object holding one
// group of flare elements that runtime flare components draw by reference.
// It owns the group; it never draws, updates or registers anything itself.
#pragma once

#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qLensFlare.h"

class qCLensFlareSettingsGo : public qIImmaterialGo
{
    qDECLARE_CLASS(qCLensFlareSettingsGo, qIImmaterialGo, 876547)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Lens flare settings", Render, 1.0
    unsigned int GetClassId() const override { return c_uClassId; }

    qCLensFlareSettingsGo() = default;
    qCLensFlareSettingsGo(qCLensFlareSettingsGo const&) = delete;
    qCLensFlareSettingsGo& operator=(qCLensFlareSettingsGo const&) = delete;

    // The game object, then the group embedded; false on any failure.
    bool Serialize(qISerializer& a_roSerializer) override;

    qCLensFlareSettingsGroup m_oSettingsGroup;
};
