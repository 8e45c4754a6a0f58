// The menu manager (13, 17): the 2D manager's holder of the menu containers
// (the nodes of its container scene) and of the message box.
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"

// Holds pointers to a scene of menu containers and to a message box, plus one flag that decides
// whether the menus are drawn. Containers are added, found and removed through the scene, so their
// order and indexes are the scene's own.
class CContainer2d;
class CFlashMessageBox2d;
class CScene2d;
class IKNode2d;
class IKTime;

class CMenuManager : public IKSerializable
{
public:
    static constexpr unsigned c_uClassID = 17;
    static constexpr unsigned c_uIdent = KMakeIdent(13, c_uClassID);
    // Load checks the message box against this ident, so it must match the class of the box.
    static constexpr unsigned c_uMessageBoxIdent = KMakeIdent(13, 52);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    // Turns the menus off and no more; the scene and the box are not deleted and stay referenced.
    void Destroy() override { m_u8Enabled = 0; }
    unsigned GetClassType() const override { return 13; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    virtual bool Render(IKTime* a_pTime);

    void Enable() { m_u8Enabled = 1; }
    void Disable() { m_u8Enabled = 0; }
    // Any nonzero byte from a file counts as enabled.
    bool IsEnabled() const { return m_u8Enabled != 0; }
    void RecursiveNodeReach(unsigned char a_u8Code, void* a_pData);
    IKNode2d* GetContainer(unsigned a_uIndex) const;
    IKNode2d* GetContainer(char const* a_szName) const;
    // Returns the new index, or CScene2d::c_uNone without a container scene.
    unsigned AddContainer(CContainer2d* a_pContainer);
    IKNode2d* RemoveContainer(CContainer2d* a_pContainer);
    IKNode2d* RemoveContainer(unsigned a_uIndex);
    // The message box's own operations; nothing (false) without one.
    void ShowMessageBox();
    void HideMessageBox();
    bool IsMessageBoxShown() const;
    CFlashMessageBox2d* GetMessageBox() const { return m_pMessageBox; }

    // Null until loaded or assigned.
    CScene2d* m_pContainers = nullptr;
    CFlashMessageBox2d* m_pMessageBox = nullptr;
    uint8_t m_u8Enabled = 0;
};
