// The base of the game's four Flash interfaces: one Flash player, its named
// objects looked up by name id, hot-spot decorations that wobble and pulse,
// particle triggers started and stopped by incoming messages, a class-fixed
// table of hot-spot/node pairs and the pie gauge. The game manager owns and
// drives every interface (a plain serializable, not an updatable). Main
// thread only; the objects the lists point to belong to the level.
#pragma once

#include <cstdint>

#include "K/KBasic/CSmoothedValue.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/IKBaseClass.h"

class CFlashHotSpot;
class CKFlashAnimation;
class CKFlashMessageIn;
class CKFlashText;
class CKFlashUI;
class CNode;
class CParticlesNodeFx;
class CSGMovable;
class IKFlashObject;

class CKR5FlashInterface : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 219;
    static constexpr unsigned c_uIdent = KMakeIdent(12, 219);  // 14028
    static constexpr unsigned short c_u16MessageIn = 0x2300;
    static constexpr float c_fNeverTime = 3.4028235e38f;
    static constexpr uint32_t c_u32DiscLockFlags = 0x12;  // vertex positions and texture coordinates
    static constexpr uint32_t c_u32NodeHidden = 0x4;      // the scene node's hidden bit

    struct SFlashObjectEntry
    {
        uint32_t m_u32NameId = 0;
        IKFlashObject* m_pObject = nullptr;
    };

    struct SHotSpotDecoration
    {
        CFlashHotSpot* m_pHotSpot = nullptr;
        CSGMovable* m_pNode = nullptr;
        CVector3 m_vAmplitude;
        CVector3 m_vFrequency;
        CVector3 m_vPhase;
        float m_fPeakSpeed = 0.0f;
        float m_fTime = 0.0f;
        CSmoothedFloat32Linear m_oSpeed;
        float m_fPeakScale = 0.0f;
        CSmoothedFloat32Linear m_oScale;
        float m_fBaseScale = 1.0f;
    };

    struct SParticleTrigger
    {
        CFlashHotSpot* m_pHotSpot = nullptr;
        CParticlesNodeFx* m_pParticles = nullptr;
        CKFlashMessageIn* m_pStartMessage = nullptr;
        CKFlashMessageIn* m_pStopMessage = nullptr;
        float m_fDuration = 0.0f;
        float m_fEndTime = c_fNeverTime;
    };

    // A fixed pair: the hot spot the node hangs on and the node (a scene
    // node, a particle node or a text box, as each subclass uses it).
    struct SCompAttObj
    {
        CFlashHotSpot* m_pHotSpot = nullptr;
        IKSerializable* m_pNode = nullptr;
    };

    CKR5FlashInterface() = default;
    ~CKR5FlashInterface() override;
    CKR5FlashInterface(CKR5FlashInterface const&) = delete;
    CKR5FlashInterface& operator=(CKR5FlashInterface const&) = delete;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the three lists freed, their counts and the flag word 0
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned MessageProc(unsigned short a_u16Id, void* a_pData) override;  // 0 for 0x2300, else 1
    int RecursiveRegistration(ESerializationType) override { return 1; }
    int Save(IKFile*, ESerializationType) override { return 1; }  // writes nothing
    // Type 0: the base record; 0 at the first short read, nothing sized
    // beyond the bytes left. Other types read nothing.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;

    // Own slots, in order.
    virtual uint32_t GetCompAttObjNb() const { return 0; }
    virtual SCompAttObj* GetCompAttObjArray() const { return nullptr; }
    virtual void RetrieveFUIObjects() {}
    virtual void Start();
    virtual void Restart();
    virtual void Update();
    virtual void Stop();
    virtual void StartInterface();
    virtual void PauseInterface();
    virtual void ResumeInterface();
    virtual void StopInterface();
    virtual void WarnMessageIn(unsigned int) {}
    virtual bool ShowUI(bool a_bShow);  // true when the player's hidden flag changed

    bool IsFlashUIValid() const { return m_pFlashUI != nullptr; }
    // Searched from the last entry: the first match is the one read first.
    IKFlashObject* GetFlashObject(char const* a_szName) const;
    CKFlashText* GetFlashText(char const* a_szName) const;
    CKFlashAnimation* GetFlashAnimation(char const* a_szName) const;
    void PostMessageOut(char const* a_szName) const;  // a name not listed does nothing
    bool InGameUIMustBeHidden() const;
    // The pie gauge: a centre and a rim turned to the filled fraction; no
    // node, no geometry or fewer than 2 vertices does nothing.
    static void UpdateDisc(CNode* a_pNode, float a_fFraction);

    uint32_t m_ui32Flags = 0;
    CKFlashUI* m_pFlashUI = nullptr;
    SFlashObjectEntry* m_aFlashObjects = nullptr;
    uint32_t m_uFlashObjectCount = 0;
    SHotSpotDecoration* m_aHotSpotDecorations = nullptr;
    uint32_t m_uHotSpotDecorationCount = 0;
    SParticleTrigger* m_aParticleTriggers = nullptr;
    uint32_t m_uParticleTriggerCount = 0;
    float m_fTime = 0.0f;

protected:
    // Start's resets, shared with Restart.
    void ResetRuntime();

private:
    bool LoadRecord(IKFile* a_pFile);
    void FreeLists();
};
