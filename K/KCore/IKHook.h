// Hooks: the game objects. A hook is a life kept in its group's hook list,
// with a hook life and a scene leaf read as one reference run, and possibly a
// mirror entity in the host's game scene.
#pragma once

#include "K/KBasic/KNode.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/IKLife.h"

class CSGLeaf;
class IKComponent;
class IKLockableEntityCpnt;
class qCSpawnable;
struct SKMirrorEntitySettings;

class IKHook : public IKLife, public CSBaseNode<IKHook*>
{
public:
    static constexpr unsigned c_uKindIdent = eIdentIKHook;  // what a group of hooks tests

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == eIdentIKHook || IKLife::IsKindOfClass(a_uIdent);
    }
    void Destroy() override {}
    int RecursiveRegistration(ESerializationType a_eType) override;  // the scene leaf, outside the save passes
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Type 0: the life, the next-hook reference, then the hook life and scene leaf as one run.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void Start() override;  // spawns the mirror entity when the hook has settings for one
    void Restart() override {}
    void Pause() override {}
    void Resume() override {}
    void Update(IKTime*) override {}
    void Stop() override;   // asks for the mirror's despawn and forgets it
    int GetBaseGroupID() const override { return -1; }

    virtual IKComponent* GetComponent(unsigned) { return nullptr; }
    virtual void KGLObjectAttached(CSGLeaf*) {}
    virtual void KGLObjectDetached(CSGLeaf*) {}
    virtual SKMirrorEntitySettings const* GetMirrorEntitySettings() const { return nullptr; }

    IKHookLife* GetHookLife() const { return dynamic_cast<IKHookLife*>(m_apRefs[0]); }
    // The scene leaf's class is the scene graph's; the template waits for it.
    // Asked of many hooks each frame: the cast is remembered per leaf class.
    template <class TLeaf = CSGLeaf>
    TLeaf* GetSceneLeaf() const
    {
        return KCastOfClass<TLeaf>(m_apRefs[1]);
    }
    IKSerializable* GetSceneLeafObject() const { return m_apRefs[1]; }

    IKSerializable* m_apRefs[2] = {nullptr, nullptr};  // hook life, scene leaf: one reference run
    qCSpawnable* m_pMirrorEntity = nullptr;
    IKLockableEntityCpnt* m_pMirrorLockComponent = nullptr;   // set by the mirror's lockable component
};
