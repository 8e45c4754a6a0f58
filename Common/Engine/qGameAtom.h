// Game atoms: the smallest things of the game cycle (register, start, update,
// stop, re-initialise, unregister, check), serializable and synchronizable.
// A composite fans the cycle out to its sub-atoms, a leaf knows the atom it
// hangs under; the transformable is the game framework's transform interface.
// Atoms are never copied, by code or by reflection. Main thread only.
#pragma once

#include "Common/Engine/qGameReport.h"
#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qTime.h"
#include "Common/Kernel/qTinyNodeList.h"
#include "Common/Math/qAxis3d.h"
#include "Common/Math/qQuaternion.h"
#include "Common/Reflection/qAccess.h"
#include "Common/Serialization/qSynchronizable.h"

// Makes a class abstract to the editor and refuses its reflected default and
// copy construction (either stops the program): for the classes of the game
// cycle, which only code or their concrete kinds build.
void qRefuseReflectedConstruction(qCMetaClass& a_roMetaClass);

class qIGameAtom : public qISynchronizable, public qCTTinyNode<qIGameAtom, 0>
{
    qDECLARE_CLASS(qIGameAtom, qISynchronizable, 45428)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    ~qIGameAtom() override = default;

    // Data of minor 0 holds no synchronizable part; the flags are never stored.
    bool Serialize(qISerializer& a_roSerializer) override;
    // A stored "qISerializable" where qISynchronizable is expected: that class
    // was inserted since (1.0); otherwise the serializable's rule.
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;

    virtual qIGameAtom* GetAtomParent() const { return nullptr; }
    virtual void OnAtomAttachedToParent(qIGameAtom&) {}
    virtual void OnAtomDetachedFromParent(qIGameAtom&) {}
    virtual void OnGameRegister();                      // registered, then the sync field modes refreshed
    virtual void OnPostGameRegister() {}
    virtual void OnGameUnregister() { m_bGameRegistered = false; }
    virtual void GameCheck(qSGameCheck::EType, qCGameReport&) const {}
    virtual void GameStart() { m_bGameStarted = true; }
    virtual void GameStop() { m_bGameStarted = false; }
    virtual void GameReinit() {}
    virtual void GameUpdate(qSTime const&) {}           // only for atoms that answer updatable
    virtual bool IsGameUpdatable() const { return false; }

    bool IsGameRegistered() const { return m_bGameRegistered; }
    bool IsGameStarted() const { return m_bGameStarted; }

protected:
    qIGameAtom() = default;

private:
    bool m_bGameRegistered = false;
    bool m_bGameStarted = false;
};

// Sub-atoms are listed newest first; registration and start go to the atom
// itself first, unregistration and stop to the sub-atoms first. Adding and
// removing do not call the attach and detach hooks.
class qIGameComposite : public qIGameAtom
{
    qDECLARE_CLASS(qIGameComposite, qIGameAtom, 45427)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    typedef qCTTinyNodeList<qIGameAtom, 0> tSubAtoms;

    void OnGameRegister() override;
    void OnPostGameRegister() override;
    void OnGameUnregister() override;
    void GameStart() override;
    void GameStop() override;
    void GameReinit() override;

    // An atom already in a list is refused: linking it twice would cut that list.
    void AddSubAtom(qIGameAtom& a_roAtom);
    void RemoveSubAtom(qIGameAtom& a_roAtom);           // nothing when it is not a sub-atom
    void RemoveAllSubAtoms();                           // every former node marked not linked
    tSubAtoms const& GetSubAtoms() const { return m_oSubAtoms; }

protected:
    qIGameComposite() = default;

private:
    tSubAtoms m_oSubAtoms;
};

class qIGameLeaf : public qIGameAtom
{
    qDECLARE_CLASS(qIGameLeaf, qIGameAtom, 45438)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qIGameAtom* GetAtomParent() const override { return m_pAtomParent; }
    void OnAtomAttachedToParent(qIGameAtom& a_roParent) override { m_pAtomParent = &a_roParent; }
    void OnAtomDetachedFromParent(qIGameAtom&) override { m_pAtomParent = nullptr; }

protected:
    explicit qIGameLeaf(qIGameAtom* a_pParent = nullptr) : m_pAtomParent(a_pParent) {}

private:
    qIGameAtom* m_pAtomParent;                          // not owned
};

// Transform change bits told to the signals' callbacks.
struct qSGameTransformBits
{
    static constexpr unsigned int Position = 0x07;
    static constexpr unsigned int Rotation = 0x38;
    static constexpr unsigned int Both = 0x3F;
};

// Not reflected. The base keeps no transform: the setters ignore their value.
class qIGameTransformable
{
public:
    virtual ~qIGameTransformable() = default;
    virtual qCAxisFreedom GetPosFreedom() const { return qCAxisFreedom::All; }
    virtual qCAxisFreedom GetRotFreedom() const { return qCAxisFreedom::All; }
    virtual void SetInitialPos(qCVec3 const&) {}
    virtual qCVec3 GetInitialPos() const { return qCVec3::Null; }
    virtual void SetInitialRot(qCQuaternion const&) {}
    virtual qCQuaternion GetInitialRot() const { return qCQuaternion::Identity; }
    virtual void OnInitialTransformChanged(unsigned int a_uBits) const { m_oInitialTransformChanged.Call(a_uBits); }
    virtual void SetPos(qCVec3 const&) {}
    virtual qCVec3 GetPos() const { return GetInitialPos(); }
    virtual void SetRot(qCQuaternion const&) {}
    virtual qCQuaternion GetRot() const { return GetInitialRot(); }
    virtual void OnCurrentTransformChanged(unsigned int a_uBits) const { m_oCurrentTransformChanged.Call(a_uBits); }

    // The bits are signalled even when the setter ignored the value.
    void SetInitialPosition(qCVec3 const& a_v);
    void SetInitialRotation(qCQuaternion const& a_q);

    qCTCallSignal1<unsigned int> m_oInitialTransformChanged;
    qCTCallSignal1<unsigned int> m_oCurrentTransformChanged;
};

// Editor access interfaces registered by class id only; nothing implements them.
class qIUniqueNameAccess : public qIAccess
{
    qDECLARE_CLASS(qIUniqueNameAccess, qIAccess, 2635714)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
};

class qIValuesDisplayAccess : public qIAccess
{
    qDECLARE_CLASS(qIValuesDisplayAccess, qIAccess, 57096)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
};
