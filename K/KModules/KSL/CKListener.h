// The sound module's listener and output settings: both only keep what the
// level gives them. The listener places nothing (its position is always the
// origin), and the output applies nothing.
#pragma once

#include <cstdint>

#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/CVector3.h"

// Two plain records filled from a level. The listener holds, separately for position and
// orientation, an object pointer and a flag saying whether the camera is followed instead. The
// output owns an array of effect records, freed in its destructor.
class CSGLeaf;
class CSGMovable;
class IKTime;

class CKListener
{
public:
    CKListener() = default;
    CKListener(CKListener const&) = delete;
    CKListener& operator=(CKListener const&) = delete;
    virtual ~CKListener() = default;

    void Initialize() {}
    void Destroy() {}
    void Update(IKTime*) {}
    // Clears the camera flag even for a null leaf; the orientation's source is left alone.
    void AttachToObjectForPosition(CSGLeaf* a_pLeaf)
    {
        m_pPositionObject = a_pLeaf;
        m_bPositionFollowsCamera = false;
    }
    void AttachToObjectForOrientation(CSGLeaf* a_pLeaf)
    {
        m_pOrientationObject = a_pLeaf;
        m_bOrientationFollowsCamera = false;
    }
    void AttachToCameraForPosition(bool a_bOn) { m_bPositionFollowsCamera = a_bOn; }
    void AttachToCameraForOrientation(bool a_bOn) { m_bOrientationFollowsCamera = a_bOn; }
    // Sets both flags at once. Switching either on keeps the object pointers, so readers have to
    // test the flag before the pointer.
    void SetCamera(bool a_bOn) { m_bPositionFollowsCamera = m_bOrientationFollowsCamera = a_bOn; }
    void SetDopplerScale(float a_f) { m_fDopplerScale = a_f; }
    void SetRolloffFactor(float a_f) { m_fRolloffFactor = a_f; }
    CVector3 GetPosition() const { return CVector3(); }  // audibility is tested against the origin
    // Leaves the caller's matrix untouched, so it must hold a usable value beforehand.
    void GetWorldMatrix(CMatrix34&) const {}

    CSGLeaf* m_pPositionObject = nullptr;
    CSGLeaf* m_pOrientationObject = nullptr;
    float m_fDopplerScale = 0.0f;
    float m_fRolloffFactor = 0.0f;
    float m_fThird = 0.0f;  // read and kept
    CVector3 m_vFixedPosition;
    CSGMovable* m_pCamera = nullptr;
    bool m_bPositionFollowsCamera = false;
    bool m_bOrientationFollowsCamera = false;
};

class CKSoundOutput
{
public:
    // Twelve values per effect, read and kept.
    struct SEffect
    {
        uint32_t m_au32Values[12];
    };
    enum EOutputConfig : int
    {
    };

    CKSoundOutput() = default;
    CKSoundOutput(CKSoundOutput const&) = delete;
    CKSoundOutput& operator=(CKSoundOutput const&) = delete;
    ~CKSoundOutput() { FreeEffects(); }

    int Create() { return 512; }
    void SetSoundOutputProperties(EOutputConfig) {}
    void SetSoundOutputEffect(uint32_t) {}
    void SetOuputVolume(float) {}  // not kept
    int GetSoundOutputProperties() const { return 0; }
    SEffect* GetOuputEffect(uint32_t) const { return nullptr; }
    void Destroy() {}
    void DestroyModule() {}
    // Resets pointer and count together, so it can be called again and the destructor may follow
    // it. Run it before assigning a new array, or the old one leaks.
    void FreeEffects()
    {
        delete[] m_pEffects;
        m_pEffects = nullptr;
        m_u32EffectCount = 0;
    }

    // Number of elements in m_pEffects; both change together. The array must come from new[], as
    // FreeEffects uses delete[].
    uint32_t m_u32EffectCount = 0;
    SEffect* m_pEffects = nullptr;
    float m_fVolume = 1.0f;
};
