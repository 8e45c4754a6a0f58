// The renderer (13, 1): the game engine's per-frame scene walker. It owns the
// screen, the scene library's world, the 21 accumulators and the managers
// that take part in the frame; each frame it lets its listed objects
// pre-update, walks the tree from the root node under the update-and-extract
// lock, lets the listed objects extract, flushes the dirty-frame list and
// empties the accumulators pass by pass without drawing. Main thread.
#pragma once

#include <cstdint>

#include "K/KBasic/CColor.h"
#include "K/KCore/CKParams.h"
#include "K/KCore/IKBaseClass.h"
#include "K/KModules/KGL/Main/IAccumulator.h"

class CBackgroundManager;
class CCloneManager;
class CKFlashManager;
class CLightManager;
class CManager2d;
class CScreen;
class CSGRootNode;
class CSpawnManager;
class CVideoManager;
class qCMutex;
struct LpWorld;
struct LwCamera;

class CRenderer;
extern CRenderer* g_pRenderer;  // the last renderer made, while it lives

class CRenderer : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 13;
    static constexpr unsigned c_uClassID = 1;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    static constexpr uint32_t c_u32RenderStateCount = 14;
    static constexpr uint32_t c_u32RenderStateStackSize = 20;
    // Dirty roots flushed in one frame; the rest stay listed for the next.
    static constexpr uint32_t c_u32DirtyFlushLimit = 10000;

    enum EFlag : uint32_t
    {
        eFlagFog = 0x1,             // fog on in the current pass
        eFlag3DSuspended = 0x2,     // the root is not walked
        eFlag2DSuspended = 0x4,
        eFlagStopped = 0x8,         // set with the two above by the game loop's Stop
    };

    // A node of the renderable list, from the shared free list of 16-byte slots.
    struct SRendableNode
    {
        IRendableObject* m_pObject;
        SRendableNode* m_pNext;
    };

    // The accumulator index of each column (a geometry's blend and alpha-test
    // choice) for rows 3D, 2D and background.
    static uint32_t const m_saaui32AccumulatorConversion[3][8];
    static uint32_t const g_ui32RenderStateTypeTab[c_u32RenderStateCount];
    static qCMutex m_kUpdateAndExtractMutex;  // held while the root is walked

    CRenderer();
    ~CRenderer() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the root forgotten, the renderable list emptied
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Type 0: root, fog colour, fog start, flags, N and N renderable objects
    // (references of their kinds, N bounded by the bytes left). Every type
    // publishes the root.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;  // the video manager first again
    virtual void DestroyRenderer();  // everything made, skipping what never was

    int InitializeRenderer(CKDisplayParams* a_pParams);  // 1; 0 when the screen fails
    void Render(IKTime* a_pTime);
    void UpdateSceneGraph();  // world matrices of every marked subtree
    void AddRendeableObject(IRendableObject* a_pObject);  // at the head unless already listed
    void RemoveRendableObject(IRendableObject* a_pObject);
    void AddManagerIntoRenderableList();  // light, 2D, clone, background, spawn, video: video first
    bool IsRendableListed(IRendableObject const* a_pObject) const;
    bool PushRenderStates();  // false, nothing saved, when the stack is full
    bool PopRenderStates();   // false when it is empty
    void PreUpdateSceneGraph();
    void PostUpdateSceneGraph();

    CScreen* m_pScreen = nullptr;
    CSGRootNode* m_pRootNode = nullptr;
    LpWorld* m_pWorld = nullptr;
    IAccumulator* m_apAccumulators[c_u32AccumulatorCount] = {};
    CCloneManager* m_pCloneManager = nullptr;
    CManager2d* m_pManager2d = nullptr;
    CColor m_FogColor;
    float m_fFogStart = 0.8f;  // percent of the far clip distance
    uint32_t m_ui32Flags = 0;
    CBackgroundManager* m_pBackgroundManager = nullptr;
    CLightManager* m_pLightManager = nullptr;
    CKFlashManager* m_pFlashManager = nullptr;
    CVideoManager* m_pVideoManager = nullptr;
    CSpawnManager* m_pSpawnManager = nullptr;
    SRendableNode* m_pRendableList = nullptr;
    uint32_t m_ui32RenderStateDepth = 0;
    uint32_t m_ui32RenderStateCapacity = c_u32RenderStateStackSize;
    uint32_t m_aaui32RenderStates[c_u32RenderStateStackSize][c_u32RenderStateCount] = {};
    float m_fDistanceSortingFactor = 0.0f;  // 1 / far clip squared, each frame

private:
    void ClearAccumulators(uint32_t a_u32First, uint32_t a_u32Last);
    void ExtractPass(LwCamera* a_pCamera, uint32_t a_u32First, uint32_t a_u32Last);
};
