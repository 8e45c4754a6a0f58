// The game level as game objects see it so far: the object that loaded it,
// if any, and whether that object lets the level's objects show.
#pragma once

class qCGameObject;

class qCGameLevel
{
public:
    virtual ~qCGameLevel() = default;

    // True for a top-level level, else the visibility of the object that loaded it.
    bool IsVisibleFromParentGo() const;

    qCGameObject* m_pParentGo = nullptr;    // not owned
};
