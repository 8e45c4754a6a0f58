// The shadow service, service (1, 12): a fixed pool of blob-shadow spots
// loaded with the level. Objects activate a spot for one of their leaves
// and release it when they leave; when the pool is exhausted requests wait
// in two priority lists (filled at their front, only their heads looked at,
// priority 0 first) and take the next spot released. Each displayed spot
// computes its quad from the caster's ground record every frame. Nothing is
// allocated after the load. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "K/KBasic/CColor.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/CVector3.h"
#include "K/KBasic/KNode.h"
#include "K/KCore/IKModule.h"

class CKShadowCpnt;
class CNode;
class CSGLeaf;
class CTexture;
class IKTime;

// What the caster measured under itself; the spot reads it every frame.
struct CKShadowGround
{
    CVector3 m_vPoint;
    CVector3 m_vNormal;
    float m_fHeight = 0.0f;  // above the ground
    uint8_t m_u8InUse = 0;   // set by activation, cleared by deactivation
};
static_assert(offsetof(CKShadowGround, m_vNormal) == 12 && offsetof(CKShadowGround, m_fHeight) == 24 &&
                  offsetof(CKShadowGround, m_u8InUse) == 28,
              "point, normal, height, in-use byte");

// The two corners of a texture cell: (u, v) of the first, then of the second.
struct CTexCoord
{
    float m_afCorner0[2] = {0.0f, 0.0f};
    float m_afCorner1[2] = {0.0f, 0.0f};
};

class IKShadow : public CSBaseNode<IKShadow*>
{
public:
    IKShadow() = default;
    IKShadow(IKShadow const&) = delete;
    IKShadow& operator=(IKShadow const&) = delete;
    virtual ~IKShadow() = default;
    virtual void Destroy() = 0;
    virtual void SetData(CKShadowCpnt* a_pComponent, CSGLeaf* a_pLeaf, CKShadowGround* a_pGround) = 0;
    // 0 when the quad was computed, 1 when the spot is skipped this frame.
    virtual int Update(IKTime* a_pTime, CMatrix34& a_rMatrix, CTexCoord& a_rCoords, CColor& a_rColor) = 0;
    virtual void SetShadowHided(bool a_bHided) = 0;
};

class CKShadowSpot : public IKShadow
{
public:
    void Destroy() override;
    void SetData(CKShadowCpnt* a_pComponent, CSGLeaf* a_pLeaf, CKShadowGround* a_pGround) override;
    int Update(IKTime* a_pTime, CMatrix34& a_rMatrix, CTexCoord& a_rCoords, CColor& a_rColor) override;
    void SetShadowHided(bool a_bHided) override;  // false: the alpha restarts from 0
    // The quad's at axis becomes the normal, its up leaning on the leaf's frame.
    static void SetLocalAtForShadow(CMatrix34& a_rMatrix, CSGLeaf* a_pLeaf, CVector3 const& a_vNormal);

    CKShadowCpnt* m_pComponent = nullptr;
    CSGLeaf* m_pLeaf = nullptr;
    CKShadowGround* m_pGround = nullptr;
    CColor m_TargetColor;
    CColor m_CurrentColor;
    float m_fColorFadeSpeed = 0.0f;
    float m_afCurrentColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    CVector3 m_vLastNormal;
    CVector3 m_vSmoothedNormal;
    float m_fNormalSmoothingSpeed = 0.0f;
    uint8_t m_u8Displayed = 0;
};

struct CKShadowDataSpot : CSBaseNode<CKShadowDataSpot*>
{
    CKShadowSpot* m_pSpot = nullptr;
    CKShadowCpnt* m_pComponent = nullptr;
    CSGLeaf* m_pLeaf = nullptr;
    CKShadowGround* m_pGround = nullptr;
};

struct CKShadowDataWaiting : CSBaseNode<CKShadowDataWaiting*>
{
    CKShadowCpnt* m_pComponent = nullptr;
    CSGLeaf* m_pLeaf = nullptr;
    CKShadowGround* m_pGround = nullptr;
};

class CKSrvShadow : public IKService
{
public:
    static constexpr unsigned c_uClassType = 1;
    static constexpr unsigned c_uClassID = 12;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    static constexpr uint32_t c_u32MaxCount = 4096;  // spots, and waiting entries
    static constexpr uint32_t c_u32AccumulatorNumber = 43;

    CKSrvShadow();  // g_pSrvShadow from now on
    ~CKSrvShadow() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKService::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // everything back to the free lists, then every array and the texture released
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned MessageProc(unsigned short, void*) override { return 1; }
    int RecursiveRegistration(ESerializationType) override { return 1; }
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Level pass: the record, then the pools. 0x20002 leaving nothing new
    // when it is cut short, a reference fails, or a count passes the cap.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;
    void SetDefaultState(bool) override {}
    void Start() override;  // the shadow node's local matrix to identity
    void Restart() override {}
    void Stop() override {}
    void Pause() override {}
    void Resume() override {}
    void Update(IKTime*) override {}
    int InitializeService() override;
    void DestroyService() override;

    void ActiveShadowSpot(CKShadowCpnt* a_pComponent, CSGLeaf* a_pLeaf, CKShadowGround* a_pGround, bool a_bForce,
                          CKShadowDataSpot* a_pData, bool a_bRecurse);
    void DesactiveShadowSpot(CSGLeaf* a_pLeaf, CKShadowCpnt* a_pComponent);
    void HideShadowSpot(CSGLeaf* a_pLeaf, CKShadowCpnt* a_pComponent);
    void ReActiveShadowSpot(CKShadowDataWaiting* a_pEntry, CKShadowDataSpot* a_pData);
    static CKShadowDataSpot* FindLeafInList(CSGLeaf* a_pLeaf, CKShadowDataSpot* a_pFirst);
    static CKShadowDataWaiting* FindLeafInList(CSGLeaf* a_pLeaf, CKShadowDataWaiting* a_pFirst);
    static CKShadowDataSpot* FindAndRemoveLeafInList(CSGLeaf* a_pLeaf, CKShadowDataSpot*& a_rpList);
    static CKShadowDataWaiting* FindAndRemoveLeafInList(CSGLeaf* a_pLeaf, CKShadowDataWaiting*& a_rpList);
    void SetShadowColor(CKShadowCpnt* a_pComponent);
    // A cell past the count reads cell 0, and (0, 0)-(1, 1) without cells.
    float const* GetTextureCoord0(uint8_t a_u8Cell) const;
    float const* GetTextureCoord1(uint8_t a_u8Cell) const;
    uint8_t GetNbShadowsInTextureShadow() const { return m_u8CellCount; }
    static void FillInShadowAccumulator(CSGLeaf* a_pLeaf, bool a_bRecurse);

    // Each displayed spot, priority 0 first, for whoever draws the quads.
    template <class TVisit>
    void ForEachDisplayedSpot(TVisit&& a_Visit)
    {
        for (CKShadowDataSpot* pList : {m_apDisplayed[0], m_apDisplayed[1]})
        {
            for (CKShadowDataSpot* p = pList; p; p = p->m_pNext)
            {
                a_Visit(*p->m_pSpot);
            }
        }
    }
    // The camera's position; false without a camera service.
    static bool GetCameraPosition(CVector3& a_rvPosition);

    uint32_t m_u32SpotCount = 0;
    uint32_t m_u32WaitingCapacity = 0;
    CNode* m_pShadowNode = nullptr;
    IKSerializable* m_pSecondReference = nullptr;
    CTexture* m_pTexture = nullptr;
    float (*m_pafCells)[4] = nullptr;  // per cell: u0, v0, u1, v1
    CKShadowSpot* m_pSpots = nullptr;
    CKShadowDataSpot* m_pSpotData = nullptr;
    CKShadowDataSpot* m_pFreeSpotData = nullptr;
    CKShadowDataSpot* m_apDisplayed[2] = {nullptr, nullptr};
    CKShadowDataWaiting* m_pWaiting = nullptr;
    CKShadowDataWaiting* m_pFreeWaiting = nullptr;
    CKShadowDataWaiting* m_apWaiting[2] = {nullptr, nullptr};
    uint8_t m_u8PostLoaded = 0;
    uint8_t m_u8CellCount = 0;
    uint8_t m_au8Unused[2] = {0, 0};
    float m_fCameraOffset = 0.0f;

private:
    bool IsEligible(CKShadowDataWaiting const* a_pEntry) const;
};

extern CKSrvShadow* g_pSrvShadow;
