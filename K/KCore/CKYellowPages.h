// The registry of the game engine's singletons: one pointer per module,
// manager and service, set by each object as it comes and cleared as it goes.
// One instance is current (g_pYellowPages); constructing one makes it current.
// Entries whose classes belong to later layers are kept as the base they
// derive from; their getters cast to the class asked for.
#pragma once

#include <type_traits>

#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KCore/IKModule.h"

// Lets code reach the engine's shared objects through setter and getter pairs over raw pointers.
// Most entries are stored under their own type and returned as they are, while those held as a
// base go through dynamic_cast in a template getter. Two of the latter, the collision service and
// the current level, use TCast to remember the last cast, and their setters must reset it. The
// registry neither creates nor deletes what its entries point to, so an entry has to be cleared
// before its object dies. FindNonRecreableInstances serves loading from the same entries.
class CAnimationManager;
class CFileIOManager;
class CKCoreFactory;
class CKCoreManager;
class CKErrorManager;
class CKFlashManager;
class CKGameLoop;
class CKGraphic;
class CKInput;
class CKLevel;
class CKLoadingManager;
class CKServiceLife;
class CKServiceManager;
class CKSoundManager;
class CKSrvAvoidance;
class CKSrvBeacon;
class IKSrvBeaconSets;
class CKSrvCamera;
class CKSrvCinematic;
class CKSrvCollision;
class CKSrvCounter;
class CKSrvDetect;
class CKSrvFx;
class CKSrvMusic;
class CKSrvPathFinding;
class CKSrvProjectiles;
class CKSrvSekensor;
class CKSrvShadow;
class CKSrvTrigger;
class CKTrcManager;
class CLocManager;
class CManager2d;
class CScreen;
class CSGRootNode;
class CSGSectorRoot;
class CTextureManager;
class CTimeManager;
class CVideoManager;
class IKGameManager;
class IKSavingInterfaces;
struct CKParams;

// An empty registry is a valid one: the entries start null, so a getter can return null at any
// time before its setter has run, and callers have to allow for that.
class CKYellowPages
{
public:
    // Takes over from whichever instance was current without remembering it. When the newer one is
    // destroyed while current, no instance is current; the earlier one comes back only through
    // SetInstance.
    CKYellowPages();
    ~CKYellowPages();  // no longer current when it was
    // A copy would hold the same entries without becoming current, and a later setter call on one
    // would not reach the other.
    CKYellowPages(CKYellowPages const&) = delete;
    CKYellowPages& operator=(CKYellowPages const&) = delete;

    // Switches the current instance without touching the entries of either one. Passing null
    // leaves none current, and GetInstance then returns null.
    static void SetInstance(CKYellowPages* a_pPages);
    static CKYellowPages* GetInstance();

    // Objects that exist before any file is read, by the class a file names:
    // a_ppOut points to a_uCount slots, and a single object goes to the first.
    bool FindNonRecreableInstances(unsigned a_uType, unsigned a_uId, unsigned a_uCount,
                                   IKSerializable**& a_ppOut) const;

    // Independent of m_pLoadingManager, although both are held as IKLoadingInterfaces: setting one
    // leaves the other unchanged, and only the manager's getter casts.
    void SetLoadingInterface(IKLoadingInterfaces* a_p) { m_pLoadingInterface = a_p; }
    IKLoadingInterfaces* GetLoadingInterface() const { return m_pLoadingInterface; }
    void SetGraphicModule(IKModule* a_p) { m_pGraphicModule = a_p; }
    // CKGraphic is only declared in this header. Because the getter is a template, the cast is
    // compiled where it is used, and that code must include the full definition of T. The result
    // is null both when the entry is unset and when the object is not a T, so a null does not tell
    // the two apart.
    template <class T = CKGraphic>
    T* GetGraphicModule() const
    {
        return dynamic_cast<T*>(m_pGraphicModule);
    }
    // Stored and returned under its own type, so no cast is made and code that merely passes the
    // pointer on does not need the full class.
    void SetRendererRootNode(CSGRootNode* a_p) { m_pRendererRootNode = a_p; }
    CSGRootNode* GetRendererRootNode() const { return m_pRendererRootNode; }
    // The common sector's root as the level file names it (a CSGSectorRoot).
    void SetCommunSectorRootNode(IKSerializable* a_p) { m_pCommunSectorRootNode = a_p; }
    template <class T = CSGSectorRoot>
    T* GetCommunSectorRootNode() const
    {
        return dynamic_cast<T*>(m_pCommunSectorRootNode);
    }
    void SetInputModule(IKModule* a_p) { m_pInputModule = a_p; }
    // Casts again on each call, unlike the cached getters for the collision service and the level,
    // so a loop does better to keep the result.
    template <class T = CKInput>
    T* GetInputModule() const
    {
        return dynamic_cast<T*>(m_pInputModule);
    }
    void SetSoundModule(IKModule* a_p) { m_pSoundModule = a_p; }
    template <class T = CKSoundManager>
    T* GetSoundModule() const
    {
        return dynamic_cast<T*>(m_pSoundModule);
    }
    void SetCoreFactory(CKCoreFactory* a_p) { m_pCoreFactory = a_p; }
    CKCoreFactory* GetCoreFactory() const { return m_pCoreFactory; }
    // FindNonRecreableInstances uses this entry in two ways: as the object itself for type 0, id
    // 1, and through GetServiceManager for type 1, where a failed cast makes the search fail.
    void SetServiceManager(IKModule* a_p) { m_pServiceManager = a_p; }
    template <class T = CKServiceManager>
    T* GetServiceManager() const
    {
        return dynamic_cast<T*>(m_pServiceManager);
    }
    void SetServiceLife(CKServiceLife* a_p) { m_pServiceLife = a_p; }
    CKServiceLife* GetServiceLife() const { return m_pServiceLife; }
    // Searches for types 2, 4 and 12 are passed to this object and fail while the entry is null.
    void SetCoreManager(CKCoreManager* a_p) { m_pCoreManager = a_p; }
    CKCoreManager* GetCoreManager() const { return m_pCoreManager; }
    void SetFileIOManager(CFileIOManager* a_p) { m_pFileIOManager = a_p; }
    CFileIOManager* GetFileIOManager() const { return m_pFileIOManager; }
    // Type 0 searches with an id outside 1 to 4 are passed to this object and fail while the entry
    // is null.
    void SetGameLoop(CKGameLoop* a_p) { m_pGameLoop = a_p; }
    CKGameLoop* GetGameLoop() const { return m_pGameLoop; }
    void SetManager2d(CManager2d* a_p) { m_pManager2d = a_p; }
    CManager2d* GetManager2d() const { return m_pManager2d; }
    void SetFlashManager(CKFlashManager* a_p) { m_pFlashManager = a_p; }
    CKFlashManager* GetFlashManager() const { return m_pFlashManager; }
    void SetTextureManager(CTextureManager* a_p) { m_pTextureManager = a_p; }
    CTextureManager* GetTextureManager() const { return m_pTextureManager; }
    void SetAnimationManager(CAnimationManager* a_p) { m_pAnimationManager = a_p; }
    CAnimationManager* GetAnimationManager() const { return m_pAnimationManager; }
    void SetTimeManager(CTimeManager* a_p) { m_pTimeManager = a_p; }
    CTimeManager* GetTimeManager() const { return m_pTimeManager; }
    void SetLoadingManager(IKLoadingInterfaces* a_p) { m_pLoadingManager = a_p; }
    template <class T = CKLoadingManager>
    T* GetLoadingManager() const
    {
        return dynamic_cast<T*>(m_pLoadingManager);
    }
    void SetSavingInterface(IKSavingInterfaces* a_p) { m_pSavingInterface = a_p; }
    IKSavingInterfaces* GetSavingInterface() const { return m_pSavingInterface; }
    void SetKParams(CKParams* a_p) { m_pKParams = a_p; }
    CKParams* GetKParams() const { return m_pKParams; }
    // The reset matters when a new service is allocated at the address of a destroyed one: the
    // pointers compare equal, and without the reset TCast could return the result of the old cast.
    void SetServiceCollision(IKService* a_p)
    {
        m_pServiceCollision = a_p;
        m_Collision.Reset();
    }
    template <class T = CKSrvCollision>
    T* GetServiceCollision() const
    {
        // m_Collision holds one result for one class, so only the default T can use it and any
        // other T is cast on each call. The choice is made at compile time, and the branch not
        // taken is not instantiated.
        if constexpr (std::is_same_v<T, CKSrvCollision>)
        {
            return m_Collision.Of(m_pServiceCollision);
        }
        else
        {
            return dynamic_cast<T*>(m_pServiceCollision);
        }
    }
    void SetServiceFx(CKSrvFx* a_p) { m_pServiceFx = a_p; }
    CKSrvFx* GetServiceFx() const { return m_pServiceFx; }
    void SetServiceProjectiles(CKSrvProjectiles* a_p) { m_pServiceProjectiles = a_p; }
    CKSrvProjectiles* GetServiceProjectiles() const { return m_pServiceProjectiles; }
    void SetServicePathFinding(CKSrvPathFinding* a_p) { m_pServicePathFinding = a_p; }
    CKSrvPathFinding* GetServicePathFinding() const { return m_pServicePathFinding; }
    void SetServiceCamera(CKSrvCamera* a_p) { m_pServiceCamera = a_p; }
    CKSrvCamera* GetServiceCamera() const { return m_pServiceCamera; }
    void SetServiceAvoidance(CKSrvAvoidance* a_p) { m_pServiceAvoidance = a_p; }
    CKSrvAvoidance* GetServiceAvoidance() const { return m_pServiceAvoidance; }
    void SetServiceBeacon(CKSrvBeacon* a_p) { m_pServiceBeacon = a_p; }
    CKSrvBeacon* GetServiceBeacon() const { return m_pServiceBeacon; }
    // The same service as the core calls it (the core does not link the service).
    void SetBeaconSets(IKSrvBeaconSets* a_p) { m_pBeaconSets = a_p; }
    IKSrvBeaconSets* GetBeaconSets() const { return m_pBeaconSets; }
    void SetTrcManager(CKTrcManager* a_p) { m_pTrcManager = a_p; }
    CKTrcManager* GetTrcManager() const { return m_pTrcManager; }
    void SetServiceCinematic(CKSrvCinematic* a_p) { m_pServiceCinematic = a_p; }
    CKSrvCinematic* GetServiceCinematic() const { return m_pServiceCinematic; }
    void SetServiceSekensor(CKSrvSekensor* a_p) { m_pServiceSekensor = a_p; }
    CKSrvSekensor* GetServiceSekensor() const { return m_pServiceSekensor; }
    void SetServiceShadow(CKSrvShadow* a_p) { m_pServiceShadow = a_p; }
    CKSrvShadow* GetServiceShadow() const { return m_pServiceShadow; }
    void SetKGameManager(IKGameManager* a_p) { m_pKGameManager = a_p; }
    IKGameManager* GetKGameManager() const { return m_pKGameManager; }
    // Follows the same rule as SetServiceCollision: entry and cache change together, so a level
    // built at a previous level's address is cast anew.
    void SetCurrentLevel(IKUpdatable* a_p)
    {
        m_pCurrentLevel = a_p;
        m_Level.Reset();
    }
    template <class T = CKLevel>
    T* GetCurrentLevel() const
    {
        // Asking for CKLevel uses the cache; asking for another class leaves the cache untouched,
        // so mixing the two does not force new casts.
        if constexpr (std::is_same_v<T, CKLevel>)
        {
            return m_Level.Of(m_pCurrentLevel);
        }
        else
        {
            return dynamic_cast<T*>(m_pCurrentLevel);
        }
    }
    void SetLocManager(IKSerializable* a_p) { m_pLocManager = a_p; }
    template <class T = CLocManager>
    T* GetLocManager() const
    {
        return dynamic_cast<T*>(m_pLocManager);
    }
    void SetServiceCounter(CKSrvCounter* a_p) { m_pServiceCounter = a_p; }
    CKSrvCounter* GetServiceCounter() const { return m_pServiceCounter; }
    void SetServiceTrigger(CKSrvTrigger* a_p) { m_pServiceTrigger = a_p; }
    CKSrvTrigger* GetServiceTrigger() const { return m_pServiceTrigger; }
    void SetServiceDetect(CKSrvDetect* a_p) { m_pServiceDetect = a_p; }
    CKSrvDetect* GetServiceDetect() const { return m_pServiceDetect; }
    void SetServiceMusic(CKSrvMusic* a_p) { m_pServiceMusic = a_p; }
    CKSrvMusic* GetServiceMusic() const { return m_pServiceMusic; }
    void SetVideoManager(CVideoManager* a_p) { m_pVideoManager = a_p; }
    CVideoManager* GetVideoManager() const { return m_pVideoManager; }
    void SetErrorManager(CKErrorManager* a_p) { m_pErrorManager = a_p; }
    CKErrorManager* GetErrorManager() const { return m_pErrorManager; }
    void SetScreen(CScreen* a_p) { m_pScreen = a_p; }  // by the screen itself, as it comes and goes
    CScreen* GetScreen() const { return m_pScreen; }

    IKLoadingInterfaces* m_pLoadingInterface = nullptr;
    IKModule* m_pGraphicModule = nullptr;
    void* m_pUnnamedEntry = nullptr;  // kept for the layout; nothing sets it
    CSGRootNode* m_pRendererRootNode = nullptr;
    IKSerializable* m_pCommunSectorRootNode = nullptr;
    IKModule* m_pInputModule = nullptr;
    IKModule* m_pSoundModule = nullptr;
    CKCoreFactory* m_pCoreFactory = nullptr;
    IKModule* m_pServiceManager = nullptr;
    CKServiceLife* m_pServiceLife = nullptr;
    CKCoreManager* m_pCoreManager = nullptr;
    CFileIOManager* m_pFileIOManager = nullptr;
    CKGameLoop* m_pGameLoop = nullptr;
    CManager2d* m_pManager2d = nullptr;
    CKFlashManager* m_pFlashManager = nullptr;
    CTextureManager* m_pTextureManager = nullptr;
    CAnimationManager* m_pAnimationManager = nullptr;
    CTimeManager* m_pTimeManager = nullptr;
    IKLoadingInterfaces* m_pLoadingManager = nullptr;
    IKSavingInterfaces* m_pSavingInterface = nullptr;
    CKParams* m_pKParams = nullptr;
    // Change it only through SetServiceCollision, since a direct write leaves m_Collision unreset.
    IKService* m_pServiceCollision = nullptr;
    CKSrvFx* m_pServiceFx = nullptr;
    CKSrvProjectiles* m_pServiceProjectiles = nullptr;
    CKSrvPathFinding* m_pServicePathFinding = nullptr;
    CKSrvCamera* m_pServiceCamera = nullptr;
    CKSrvAvoidance* m_pServiceAvoidance = nullptr;
    CKSrvBeacon* m_pServiceBeacon = nullptr;
    IKSrvBeaconSets* m_pBeaconSets = nullptr;
    CKTrcManager* m_pTrcManager = nullptr;
    CKSrvCinematic* m_pServiceCinematic = nullptr;
    CKSrvSekensor* m_pServiceSekensor = nullptr;
    CKSrvShadow* m_pServiceShadow = nullptr;
    IKGameManager* m_pKGameManager = nullptr;
    // Change it only through SetCurrentLevel, since a direct write leaves m_Level unreset.
    IKUpdatable* m_pCurrentLevel = nullptr;
    IKSerializable* m_pLocManager = nullptr;
    CKSrvCounter* m_pServiceCounter = nullptr;
    CKSrvTrigger* m_pServiceTrigger = nullptr;
    CKSrvDetect* m_pServiceDetect = nullptr;
    CKSrvMusic* m_pServiceMusic = nullptr;
    CVideoManager* m_pVideoManager = nullptr;
    CKErrorManager* m_pErrorManager = nullptr;
    CScreen* m_pScreen = nullptr;

private:
    // The cast of an entry kept as its base to the class it is looked up as,
    // made again only when the entry changes: the collision service and the
    // level are looked up several times an enemy each frame. Its setter
    // resets it, so an entry set anew is cast anew.
    template <class T>
    class TCast
    {
    public:
        // The base is a template parameter because the two cached entries have different ones,
        // IKService and IKUpdatable. It must be polymorphic for dynamic_cast to work.
        template <class TBase>
        T* Of(TBase* a_p) const
        {
            // For a pointer A, the first call casts and stores A with the result, a second call
            // with A returns that result without a cast, and a call with B casts again. A failed
            // cast is remembered as null in the same way and is not retried for the same pointer.
            // A null a_p matches a reset cache and gives null.
            if (a_p != m_pFrom)
            {
                m_pFrom = a_p;
                m_pTyped = dynamic_cast<T*>(a_p);
            }
            return m_pTyped;
        }
        void Reset()
        {
            // Both fields must be cleared together: a null m_pFrom beside a leftover m_pTyped
            // would answer a null lookup with the old object.
            m_pFrom = nullptr;
            m_pTyped = nullptr;
        }

    private:
        // Only compared, never dereferenced, so it may outlive the object it names. Being mutable,
        // it lets the const getters fill the cache, which means that a lookup can write and that
        // lookups from several threads need ordering from outside.
        mutable void const* m_pFrom = nullptr;
        mutable T* m_pTyped = nullptr;
    };
    TCast<CKSrvCollision> m_Collision;
    TCast<CKLevel> m_Level;
};

// constinit guarantees that the null is in place before any dynamic initialisation, so a registry
// constructed during start-up is not overwritten by a later initialiser.
extern constinit CKYellowPages* g_pYellowPages;
