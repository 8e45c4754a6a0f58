// Test helpers of the death effect: the writer of its level record (its Save
// keeps the hook's basic record only, so the record exists only here), shared
// by its tests and its malformed-input row, and an outlet that records every
// call and answers as the test sets it. Tests only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Commun/K/KHero/KTestHero.h"
#include "Corlan2/K/KR5DeathFX/CKHkR5DeathFx.h"
#include "Corlan2/K/KR5DeathFX/CKR5DeathFxOutlet.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"

namespace kdeathfx
{
// The hook's basic record (its life flags and sector, no node nor next
// hook), then the 19 fields in record order; the two references are given
// as written, so that a test can name objects of other kinds.
inline bool WriteDeathFxRecord(IKFile* a_pFile, CKHkR5DeathFx& a_rFx, IKSerializable* a_pCamera,
                               IKSerializable* a_pWakeFx, uint32_t a_u32LifeFlags = 0, int32_t a_i32Sector = 0)
{
    using khero::PutValue;
    // Writes x, y and z one by one and stops at the first that fails, so the record holds the
    // three components back to back whatever the layout of CVector3.
    auto const PutVector = [&](CVector3 const& a_v) {
        return PutValue(a_pFile, a_v.x) && PutValue(a_pFile, a_v.y) && PutValue(a_pFile, a_v.z);
    };
    // The operands stand in record order and && runs them left to right, so swapping two of them
    // changes the bytes. The first failed write skips the rest and gives false, with a partial
    // record left in the file. afUnused is written too, which keeps the fall camera's fields at
    // their place behind it.
    return khero::WriteHookBasics(a_pFile, nullptr, nullptr, a_i32Sector, nullptr, a_u32LifeFlags) && a_rFx.FinalFlashFx.Save(a_pFile, eSerializationLevel) &&
           a_rFx.ArcFlashFx.Save(a_pFile, eSerializationLevel) &&
           a_rFx.ElectricArcFx.Save(a_pFile, eSerializationLevel) && PutValue(a_pFile, a_rFx.fArcInterval) &&
           PutValue(a_pFile, a_rFx.fFadeEndTime) && PutValue(a_pFile, a_rFx.fTimeScale) &&
           PutValue(a_pFile, a_rFx.fDuration) && PutValue(a_pFile, a_rFx.fFadeStartTime) &&
           PutValue(a_pFile, a_rFx.ui8WeatherPreset) &&
           KWriteReference(a_pFile, a_pCamera) &&
           PutValue(a_pFile, a_rFx.fGroundCameraSwitchTime) && PutValue(a_pFile, a_rFx.ui8GroundCameraSwitchKind) &&
           PutVector(a_rFx.vGroundCameraOffset) && PutValue(a_pFile, a_rFx.afUnused) &&
           PutValue(a_pFile, a_rFx.fFallCameraSwitchTime) && PutValue(a_pFile, a_rFx.ui8FallCameraSwitchKind) &&
           PutVector(a_rFx.vFallCameraOffset) && PutVector(a_rFx.vCameraTargetOffset) &&
           KWriteReference(a_pFile, a_pWakeFx);
}

// Records what the death effect asks of the world, one line a call, and
// answers from its fields.
class CKTestDeathOutlet : public CKR5DeathFxOutlet
{
public:
    bool HasHeroGroup() override { return m_bHeroGroup; }
    CVector3 LeaderGround() override { return m_vGround; }
    CVector3 LeaderHead() override { return m_vHead; }
    // Null for every test, so the effect runs here without a scene leaf.
    CSGLeaf* LeaderLeaf() override { return nullptr; }
    bool LeaderFellToDeath() override { return m_bFell; }

    // Keeps the data pointer only. Nothing is handed back, unlike TakeEffect, so a started effect
    // has no node to free or release later.
    void StartEffect(IKFxData* a_pData, IKSerializable*) override { m_Started.push_back(a_pData); }
    IKFx* TakeEffect(IKFxData* a_pData, IKSerializable*) override
    {
        // Recorded before the free-node check, so m_Taken counts requests, refused ones included.
        // With m_uFreeNodes at 1, two calls give one node, then null, and m_Taken holds 2.
        m_Taken.push_back(a_pData);
        if (m_uFreeNodes == 0)
        {
            return nullptr;
        }
        --m_uFreeNodes;
        // The node is just an address inside m_aNodes and must not be dereferenced. The index
        // wraps at 16, so the seventeenth node taken has the address of the first, and a test that
        // tells nodes apart has to take 16 at most.
        return reinterpret_cast<IKFx*>(&m_aNodes[m_uNextNode++ % 16]);
    }
    bool IsEffectFree(IKFx* a_pFx) override
    {
        // A node reads as free once the test has pushed it to m_Freed, and stays so until the test
        // removes it there. Null counts as free.
        for (IKFx const* pFree : m_Freed)
        {
            if (pFree == a_pFx)
            {
                return true;
            }
        }
        return a_pFx == nullptr;
    }
    void SetArc(IKFx* a_pArc, CVector3 const& a_vFrom, CVector3 const& a_vTo, IKSerializable*) override
    {
        // Only the latest arc is kept; each call overwrites the one before.
        m_pLastArc = a_pArc;
        m_vArcFrom = a_vFrom;
        m_vArcTo = a_vTo;
    }
    void UnLockEffect(IKFx* a_pFx, IKSerializable*) override { m_UnLocked.push_back(a_pFx); }
    void ReleaseEffect(IKFx* a_pFx, IKSerializable*) override { m_Released.push_back(a_pFx); }

    bool GetView(SR5DeathView& a_rView) override
    {
        a_rView = m_View;
        return true;
    }
    // Compares with the camera the test has set. SwitchToCamera does not change m_pCurrentCamera,
    // so a test sets it by hand to play the end of a switch.
    bool IsCurrentCamera(IKCamera const* a_pCamera) override { return a_pCamera == m_pCurrentCamera; }
    void PlaceCamera(IKCamera*, CVector3 const& a_vPosition, CVector3 const* a_pTarget) override
    {
        m_vCameraPosition = a_vPosition;
        // Without a target m_vCameraTarget keeps its earlier value, so m_bTargetSet has to be
        // looked at first.
        m_bTargetSet = a_pTarget != nullptr;
        if (a_pTarget)
        {
            m_vCameraTarget = *a_pTarget;
        }
    }
    void SwitchToCamera(IKCamera* a_pCamera, float a_fTime, uint8_t a_u8Kind) override
    {
        m_pNextCamera = a_pCamera;
        m_fSwitchTime = a_fTime;
        m_u8SwitchKind = a_u8Kind;
    }
    void SetCameraFlag(uint32_t a_u32Flag, bool a_bOn) override
    {
        // Changes only the bits of a_u32Flag: from 0x3, switching 0x1 off leaves 0x2.
        m_u32CameraFlags = a_bOn ? (m_u32CameraFlags | a_u32Flag) : (m_u32CameraFlags & ~a_u32Flag);
    }

    bool ColorizeScreen(CColor const& a_Start, uint32_t a_u32Mode, CColor const& a_End, float a_fDuration) override
    {
        // std::to_string writes a float with six decimals, so a duration of 0.5 is logged as "over
        // 0.500000" and an expected line must be spelled the same way.
        m_Log.push_back("colorize " + Hex(a_Start) + " mode " + std::to_string(a_u32Mode) + " to " + Hex(a_End) +
                        " over " + std::to_string(a_fDuration));
        m_bColorizing = true;
        return true;
    }
    bool IsScreenColorizing() override { return m_bColorizing; }
    void ClearScreenColorization() override
    {
        // A clear with no colorization running leaves no line, so the log shows only the clears
        // that had an effect.
        if (m_bColorizing)
        {
            m_bColorizing = false;
            m_Log.push_back("colorize cleared");
        }
    }

    void ChangePreset(uint8_t a_u8Preset, float a_fTime, IKSerializable const*) override
    {
        m_Log.push_back("preset " + std::to_string(a_u8Preset) + " in " + std::to_string(a_fTime));
    }
    void StopPreset(uint8_t a_u8Preset, float a_fTime, IKSerializable const*) override
    {
        m_Log.push_back("preset " + std::to_string(a_u8Preset) + " out " + std::to_string(a_fTime));
    }
    void SetTimeScale(float a_fScale) override { m_fTimeScale = a_fScale; }

    static std::string Hex(CColor const& a_C)
    {
        // Alpha comes first: a 255, r 1, g 2, b 3 gives "FF010203". Byte-sized components need
        // eight digits and the terminator, 9 of the 12 characters.
        char sz[12];
        std::snprintf(sz, sizeof sz, "%02X%02X%02X%02X", a_C.a, a_C.r, a_C.g, a_C.b);
        return sz;
    }

    bool m_bHeroGroup = true;
    bool m_bFell = false;
    CVector3 m_vGround;
    CVector3 m_vHead;
    SR5DeathView m_View;
    IKCamera const* m_pCurrentCamera = nullptr;
    // Nodes TakeEffect can still hand out. It goes down with each one and no call here raises it
    // again; 0 makes every request fail.
    unsigned m_uFreeNodes = 1000;
    unsigned m_uNextNode = 0;
    uint64_t m_aNodes[16] = {};  // stand-ins the hook only passes back
    std::vector<IKFxData*> m_Started;
    std::vector<IKFxData*> m_Taken;
    std::vector<IKFx*> m_Freed;  // nodes that report their end
    std::vector<IKFx*> m_UnLocked;
    std::vector<IKFx*> m_Released;
    IKFx* m_pLastArc = nullptr;
    CVector3 m_vArcFrom, m_vArcTo;
    CVector3 m_vCameraPosition, m_vCameraTarget;
    bool m_bTargetSet = false;
    IKCamera* m_pNextCamera = nullptr;
    float m_fSwitchTime = 0.0f;
    uint8_t m_u8SwitchKind = 0;
    uint32_t m_u32CameraFlags = 0;
    // Set by ColorizeScreen whatever its duration, as no time passes here. A test sets it to false
    // to play a colorization that has run out.
    bool m_bColorizing = false;
    float m_fTimeScale = 1.0f;
    // Colorization and preset calls share this list, so their order relative to each other can be
    // checked. The other calls leave their trace in the fields above.
    std::vector<std::string> m_Log;
};
}  // namespace kdeathfx
