// UI style objects: game objects of a UI level that publish one named 2D
// element style (text, split picture, game button) to the style manager
// while they are registered. The style takes the object's name at
// registration and keeps it; the object draws nothing and has no position.
#pragma once

#include "Common/Engine/qGameObject.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Ui/q2dElementStyle.h"
#include "Common/Ui/q2dScrollPanelDesc.h"
#include "Common/Ui/qUISplitPicture.h"

class qIUIStyleGo : public qIImmaterialGo
{
    qDECLARE_CLASS(qIUIStyleGo, qIImmaterialGo, 256120660)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    ~qIUIStyleGo() override = 0;                           // abstract; a registered style leaves the manager
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;  // the game object, then the edition parameters
    void OnGameRegister() override;
    void OnGameUnregister() override;
    virtual qI2dElementStyle* GetStyle() const { return m_pStyle; }

    qISerializable* Ui_GetStyle() const { return m_pStyle; }
    void Ui_SetStyle(qISerializable*) {}                   // edited in place

    qC2dElementEditionParam m_oEditionParam;
    qI2dElementStyle* m_pStyle = nullptr;                  // the concrete class's member

protected:
    bool _SerializeWithStyle(qISerializer& a_roSerializer);
    void _LeaveManager();                                  // for the concrete destructors

private:
    bool m_bStylePublished = false;
};

class qCUITextStyleGo : public qIUIStyleGo
{
    qDECLARE_CLASS(qCUITextStyleGo, qIUIStyleGo, 256120663)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qCUITextStyleGo() { m_pStyle = &m_oStyle; }
    ~qCUITextStyleGo() override { _LeaveManager(); }
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override { return _SerializeWithStyle(a_roSerializer); }

    qCTextStyle m_oStyle;
};

class qCUISplitPictureStyleGo : public qIUIStyleGo
{
    qDECLARE_CLASS(qCUISplitPictureStyleGo, qIUIStyleGo, 256120667)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qCUISplitPictureStyleGo() { m_pStyle = &m_oStyle; }
    ~qCUISplitPictureStyleGo() override { _LeaveManager(); }
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override { return _SerializeWithStyle(a_roSerializer); }

    qCUISplitPictureStyle m_oStyle;
};

class qCUISplitScrollBarStyleGo : public qIUIStyleGo
{
    qDECLARE_CLASS(qCUISplitScrollBarStyleGo, qIUIStyleGo, 262184936)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qCUISplitScrollBarStyleGo() { m_pStyle = &m_oStyle; }
    ~qCUISplitScrollBarStyleGo() override { _LeaveManager(); }
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override { return _SerializeWithStyle(a_roSerializer); }

    qCUISplitScrollBarStyle m_oStyle;
};

class qCUIGameButtonStyleGo : public qIUIStyleGo
{
    qDECLARE_CLASS(qCUIGameButtonStyleGo, qIUIStyleGo, 256146698)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qCUIGameButtonStyleGo() { m_pStyle = &m_oStyle; }
    ~qCUIGameButtonStyleGo() override { _LeaveManager(); }
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override { return _SerializeWithStyle(a_roSerializer); }

    qCUIGameButtonStyle m_oStyle;
};
