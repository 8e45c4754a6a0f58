// The shopping area: a spinning, breathing marker in a level from which the
// player may leave for the souvenirs menu. A leader within its radius marks
// the area visited in the game data (with a message box on the first visit
// of a game) and is offered the marker as the usable object; using it asks
// the game manager for the visit.
#pragma once

#include <cstdint>

#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "Corlan2/K/KR5GameManager/CKR5GameObjects.h"

class CKGameSpawnPoint;
class CKR5ShoppingArea;

class CKHkShoppingArea : public IKHkMeca, public IKR5ShoppingSpot
{
public:
    static constexpr unsigned c_uClassID = 9;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 578
    static constexpr unsigned short c_usUse = 0x93F;
    static constexpr unsigned short c_usContextAction = 0x2603;
    static constexpr unsigned c_uFirstVisitBox = 107;  // an OK box, default button 0

    // A hook's kinds and its own: it does not answer as a mechanism, though
    // it runs on the mechanism's base.
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHook::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    // 0x93F: the visit asked of the game manager; 0x2603: the game's
    // contextual action, the value untouched. Both 0.
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    // The mechanism's record; type 0 then the area's. 0 when the file ends
    // first, a float is not finite or a reference names another kind.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void Update(IKTime* a_pTime) override;
    void SectorNowValid() override;  // listed, and shown

    CKGameSpawnPoint* GetShoppingSpawnPoint() const override { return m_pSpawnPoint; }
    // The breathing scale of the horizontal axes at time t; 1 without a period.
    float PulseScale(float a_fTime) const;

    float m_fRadius = 0.0f;
    CKR5ShoppingArea* m_pShoppingArea = nullptr;  // not owned
    CKGameSpawnPoint* m_pSpawnPoint = nullptr;    // not owned
    float m_fSpinSpeed = 0.0f;                    // radians per second
    float m_fPulsePeriod = 0.0f;                  // seconds
    float m_fPulseAmplitude = 0.0f;
};
