// The game's collectables and the stage module: a diamond helmet, a video
// that can be unlocked, a shopping area (each a game object of the stages'
// lists) and the game's module, kept in the base's module lists. Only their
// game-object records here; their own data comes with their own classes.
#pragma once

#include "Corlan2/K/KR5GameManager/KR5GameManagerTypes.h"
#include "K/KCore/CKGameModule.h"
#include "K/KCore/IKGameObject.h"

class IKVideo;

class CKR5DiamondHelmet : public IKGameObject
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 232;
    static constexpr unsigned c_uIdent = R5Ident::c_uDiamondHelmet;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGameObject::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }

    uint32_t m_uNameTextId = 0xFFFFFFFF;
};

class CKR5Video : public IKGameObject
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 231;
    static constexpr unsigned c_uIdent = R5Ident::c_uVideo;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGameObject::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }

    IKVideo* m_pVideo = nullptr;
    uint32_t m_uTitleTextId = 0xFFFFFFFF;
};

class CKR5ShoppingArea : public IKGameObject
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 38;
    static constexpr unsigned c_uIdent = R5Ident::c_uShoppingArea;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGameObject::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
};

class CKR5GameModule : public CKGameModule
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 228;
    static constexpr unsigned c_uIdent = R5Ident::c_uGameModule;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CKGameModule::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
};
