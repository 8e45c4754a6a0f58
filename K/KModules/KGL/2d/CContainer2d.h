// A 2D container (13, 19): one screen of a menu, a named node holding a
// scene of buttons and a scene of other nodes, moving the selection between
// its buttons in list order. Container order: the buttons, then the others.
#pragma once

#include <cstdint>

#include "K/KModules/KGL/2d/IKNode2d.h"

// Declares a 2D node whose contents lie in two scenes it holds by pointer, while it is itself
// named, drawn, scaled, measured and stored like other nodes. No field records the selection:
// GetSelectedButton answers that, and PreviousButton and NextButton change it, with the loop byte
// deciding whether a walk may pass the end of the list. Both scene pointers start null and are
// filled by Load or by whoever builds the container, before nodes are added.
class CScene2d;
class IKButton2d;

class CContainer2d : public IKNode2d
{
public:
    static constexpr unsigned c_uClassID = 19;
    static constexpr unsigned c_uIdent = KMakeIdent(13, c_uClassID);

    ~CContainer2d() override;
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        // The base class is asked too, so a container also answers to the ident of every class it
        // derives from.
        return a_uIdent == c_uIdent || IKNode2d::IsKindOfClass(a_uIdent);
    }
    void Destroy() override { FreeMemory(); }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    char const* GetName() const override { return m_szName; }
    void* FreeMemory() override;
    void RecursiveNodeReach(unsigned char a_u8Code, void* a_pData) override;
    void GetBoundingBox(CBox2D& a_rBox) const override;
    void Scale(CVector2 const& a_rFactor) override;
    void Render(IKTime* a_pTime) override;

    virtual void SetName(char const* a_szName);
    virtual bool SelectButton(unsigned a_uIndex);
    virtual unsigned AddNode(IKNode2d* a_pNode);
    virtual IKNode2d* RemoveNode(IKNode2d* a_pNode);
    virtual IKNode2d* RemoveButton(unsigned a_uIndex);
    virtual IKNode2d* RemoveNonButton(unsigned a_uIndex);
    virtual bool ButtonGoDown(IKButton2d* a_pButton);
    virtual bool ButtonGoUp(IKButton2d* a_pButton);
    virtual bool NonButtonGoDown(IKNode2d* a_pNode);
    virtual bool NonButtonGoUp(IKNode2d* a_pNode);
    virtual void EnableButtonLoop() { m_u8ButtonLoop = 1; }
    virtual void DisableButtonLoop() { m_u8ButtonLoop = 0; }
    virtual bool PreviousButton();
    virtual bool NextButton();
    virtual bool HideButtons();
    virtual bool HideNonButtons();
    virtual bool HideAll();
    virtual bool ShowButtons();
    virtual bool ShowNonButtons();
    virtual bool ShowAll();

    bool RenderContainer(IKTime* a_pTime);  // false when hidden
    bool IsButtonLoop() const { return m_u8ButtonLoop != 0; }
    IKNode2d* GetButton(unsigned a_uIndex) const;
    IKNode2d* GetNonButton(unsigned a_uIndex) const;
    // Counts only nodes of the given kind, so the index is not the one the plain overload takes.
    IKNode2d* GetNonButton(unsigned a_uIndex, unsigned char a_u8Kind) const;
    unsigned Count() const { return ButtonsCount() + NonButtonCount(); }
    unsigned ButtonsCount() const;
    unsigned NonButtonCount() const;
    unsigned NonButtonCount(unsigned char a_u8Kind) const;
    IKNode2d* GetFirstObject() const;
    IKNode2d* GetLastObject() const;
    IKNode2d* GetNextObject(IKNode2d* a_pNode) const;
    IKNode2d* GetPreviousObject(IKNode2d* a_pNode) const;
    // With no button selected the result is null and the index, if asked for, is -1.
    IKButton2d* GetSelectedButton(int* a_pIndex = nullptr) const;

    char* m_szName = nullptr;  // owned; null when none
    CScene2d* m_pButtons = nullptr;
    // The stored form holds the buttons' scene first and this one second; swapping them in Load or
    // Save breaks existing data.
    CScene2d* m_pOthers = nullptr;
    uint8_t m_u8ButtonLoop = 0;

private:
    // The selection moved one way (next, or previous mirrored).
    bool MoveSelection(bool a_bForward);
};
